// The real kestrim-bidder against the real practice site, with a notification service on a
// bus of the test's own: five minutes' worth of check ahead of the bid (here a minute, by the
// setting) finds the password refused and says so while there is time; the bid itself signs in
// and is the high bid; a rival's late bid takes the auction; a few seconds after the end the
// bidder reads the result and tells it on its status line (the notification carries the status
// line's text) and in history.txt.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bid_rows.h"
#include "e2e_fixture.h"
#include "private_bus.h"
#include "site_credentials.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kResultTankardItem = "1000000401";
constexpr const char* kResultTankardTitle = "Pewter tankard with lid";
constexpr int kTankardLead = 5;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string SiteTimeText(const SiteTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

TEST_F(EndToEnd, bidder_warns_of_a_refused_password_ahead_and_tells_the_result_after_the_end) {
  testing::PrivateBus bus;
  ASSERT_EQ(bus.StartBus(), "");
  ASSERT_EQ(bus.StartMockNotifications(), "");

  // Ends 130 s after the site starts: the bid fires at 123 s, its check a minute before. The
  // first sign-in (the check's) is refused, the bid's own is not; a rival outbids us a second
  // before the end.
  nlohmann::json scenario = nlohmann::json::parse(
      Scenario({{.item = kResultTankardItem, .title = kResultTankardTitle, .endsIn = 130}}));
  scenario["auctions"][0]["late_bid"] = {{"max", "40.00"}, {"seconds_before_end", 1}};
  scenario["faults"] =
      nlohmann::json::array({{{"fault", "refuse_sign_in"}, {"request", "sign_in"}, {"count", 1}}});
  StartSite(scenario.dump());
  WriteCredentials(Folder(), Site().Variables());
  const SiteTime end = Site().EndTime(kResultTankardItem);
  std::ofstream(Folder() / "bid.txt", std::ios::binary) << BidListText(
      {VerifiedRow(kResultTankardItem, kResultTankardTitle, 25, 50, end, kTankardLead),
       LongBlankRow(), LongBlankRow(), LongBlankRow(), LongBlankRow()});

  std::map<std::string, std::string> variables = Site().Variables();
  variables["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
  variables["KESTRIM_PRE_BID_CHECK_SECONDS"] = "60";
  const pid_t bidder = m_processes.Start({BidderProgram().string()}, Folder(), variables,
                                         Folder() / "kestrim-bidder.out");
  const auto window = WaitForMainWindow(bidder, kWindowTimeout);
  ASSERT_TRUE(window) << "the bidder's window never appeared";

  const std::string result = std::string("LOST ITEM ") + kResultTankardItem + " - SOLD AT $26.00";
  ASSERT_TRUE(WaitFor(
      [&] { return ReadFile("history.txt").value_or("").find(result) != std::string::npos; }, 240s))
      << "no result in history.txt:\n"
      << ReadFile("history.txt").value_or("(none)");
  KeepScreenshot(*window, "final_result");

  // The notifications: the check's warning (critical, with the fire instant on the PC's
  // clock), the bid's outcome, then the result, each with the status line's exact text.
  const auto received = bus.ListNotifications();
  ASSERT_TRUE(received.has_value());
  std::vector<std::string> told;
  for (const auto& notification : *received) {
    if (notification.summary.starts_with("WARNING:")) continue;  // no wake alarm here
    told.push_back(notification.summary);
  }
  ASSERT_EQ(told.size(), 3U) << ::testing::PrintToString(told);
  EXPECT_TRUE(told[0].starts_with(
      "EBAY REFUSED THE STORED USER ID OR PASSWORD - CORRECT THEM IN KESTRIM PW BEFORE "))
      << told[0];
  EXPECT_EQ(told[1], std::string("SUCCESSFUL BID ON ITEM ") + kResultTankardItem);
  EXPECT_EQ(told[2], result);
  for (const auto& notification : *received) {
    // The trouble stays until dismissed; outcome and result are ordinary notifications.
    if (notification.summary == told[0]) {
      EXPECT_EQ(notification.urgency, 2);
    } else if (notification.summary == result) {
      EXPECT_EQ(notification.urgency, 1);
    }
  }

  // history.txt: the attempt with the auction's end, then the result naming the item again.
  const std::vector<std::string> lines = Lines(ReadFile("history.txt").value_or(""));
  ASSERT_EQ(lines.size(), 2U);
  const std::string endField = "\tend=" + SiteTimeText(end);
  EXPECT_NE(lines[0].find("\toutcome=SUCCESSFUL BID ON ITEM " + std::string(kResultTankardItem) +
                          endField + "\t"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1], std::string("item=") + kResultTankardItem + endField + "\tresult=" + result);

  // At the site: the check's item page and refused sign-in, the bid's four requests, and the
  // result's item page after the end.
  const std::vector<LoggedRequest> requests = Site().Requests();
  const auto signIns = RequestsOf(requests, "sign_in");
  ASSERT_EQ(signIns.size(), 2U);
  EXPECT_EQ(signIns[0].outcome, "sign_in_refused");
  EXPECT_EQ(signIns[1].outcome, "signed_in");
  const auto confirmations = RequestsOf(requests, "confirm", kResultTankardItem);
  ASSERT_EQ(confirmations.size(), 1U);
  EXPECT_EQ(confirmations[0].outcome, "high_bidder");
  EXPECT_GE(RequestsOf(requests, "item_view", kResultTankardItem).size(), 2U);

  ASSERT_TRUE(PressKeys(*window, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
}

}  // namespace
}  // namespace kestrim::e2e
