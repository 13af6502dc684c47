// The real kestrim-bidder against the real practice site, started in a folder that already
// holds bid.txt and wor.txt: it bids on a listed auction and on the test item, each at its lead
// time, and blanks each row once its outcome is shown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bid_rows.h"
#include "common/credential_file.h"
#include "common/settings.h"
#include "common/site_zone_rule.h"
#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "site_credentials.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr const char* kClockItem = "1000000101";
constexpr const char* kClockTitle = "Walnut mantel clock";
constexpr int kLeadTime = 5;

TEST_F(EndToEnd, bidder_bids_on_a_listed_auction_and_the_test_item_and_blanks_their_rows) {
  StartSite(Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = 60}}));
  WriteCredentials(Folder(), Site().Variables());
  std::ofstream(Folder() / "bid.txt", std::ios::binary) << BidListText(
      {VerifiedRow(kClockItem, kClockTitle, 25, 50, Site().EndTime(kClockItem), kLeadTime),
       TestItemRow(1, 0, kLeadTime), LongBlankRow(), LongBlankRow(), LongBlankRow()});

  const pid_t bidder = StartProgram(BidderProgram());
  const auto window = WaitForMainWindow(bidder, kWindowTimeout);
  ASSERT_TRUE(window) << "the bidder's window never appeared";
  KeepScreenshot(*window, "counting_down");

  // One row leaves bid.txt with each outcome; the status line shows it until the next one.
  for (int left = 1; left >= 0; --left) {
    ASSERT_TRUE(
        WaitFor([&] { return ListedRows(ReadFile("bid.txt").value_or("x")) <= left; }, 150s))
        << "bid.txt still lists more than " << left << " item(s):\n"
        << ReadFile("bid.txt").value_or("(none)");
    KeepScreenshot(*window, left == 1 ? "first_outcome" : "last_outcome");
  }
  EXPECT_EQ(ReadFile("bid.txt"), BidListText({ShortBlankRow(), ShortBlankRow(), ShortBlankRow(),
                                              ShortBlankRow(), ShortBlankRow()}));

  // The test item sends nothing; the clock's bid is the four requests of one placement.
  const std::vector<LoggedRequest> requests = Site().Requests();
  EXPECT_THAT(PlacementSteps(requests),
              ElementsAre("sign_in_page", "sign_in", std::string("bid_form ") + kClockItem,
                          std::string("confirm ") + kClockItem));
  for (const LoggedRequest& signIn : RequestsOf(requests, "sign_in")) {
    EXPECT_EQ(signIn.scheme, "https");
    EXPECT_EQ(signIn.outcome, "signed_in");
    EXPECT_EQ(QueryValue(signIn.query, "pass"), "***") << "a password in the log";
  }
  const auto confirmations = RequestsOf(requests, "confirm", kClockItem);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_TRUE(confirmations[0].query.starts_with("uiid=")) << confirmations[0].query;
  EXPECT_TRUE(confirmations[0].session) << "the confirmation came without the session cookie";
  EXPECT_EQ(confirmations[0].outcome, "high_bidder");

  // Nothing is left to bid on, so closing the window shows no restart prompt.
  ASSERT_TRUE(PressKeys(*window, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
}

// With the site's clock a fraction of a second ahead of the PC's, the bid still leaves at the
// start of the site second it was planned for, not at a tick of the PC's second. A functional
// check with a generous bound; the precise figure is site_offset_precision_bench's.
TEST_F(EndToEnd, bidder_bids_at_the_planned_site_instant_with_a_fractional_clock_offset) {
  constexpr std::chrono::milliseconds kOffset{600};
  StartSite(Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = 40}},
                     static_cast<int>(kOffset.count())));
  WriteCredentials(Folder(), Site().Variables());
  std::ofstream(Folder() / "bid.txt", std::ios::binary) << BidListText(
      {VerifiedRow(kClockItem, kClockTitle, 25, 50, Site().EndTime(kClockItem), kLeadTime),
       LongBlankRow(), LongBlankRow(), LongBlankRow(), LongBlankRow()});

  const pid_t bidder = StartProgram(BidderProgram());
  const auto window = WaitForMainWindow(bidder, kWindowTimeout);
  ASSERT_TRUE(window) << "the bidder's window never appeared";
  ASSERT_TRUE(WaitFor([&] { return ListedRows(ReadFile("bid.txt").value_or("x")) == 0; }, 150s))
      << "the row was never bid on:\n"
      << ReadFile("bid.txt").value_or("(none)");

  const auto signInPages = RequestsOf(Site().Requests(), "sign_in_page");
  ASSERT_EQ(signInPages.size(), 1u);
  const auto planned =
      PcInstantOf(Site().EndTime(kClockItem), kOffset) - std::chrono::seconds{kLeadTime + 2};
  const auto arrived = ParseLogStamp(signInPages[0].time);
  EXPECT_LE(std::chrono::abs(arrived - planned), 50ms)
      << "the first request reached the site "
      << std::chrono::duration<double, std::milli>(arrived - planned).count()
      << " ms after its planned instant";

  ASSERT_TRUE(PressKeys(*window, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
}

// A second bidder in a folder where one is running waits a few seconds for it to end, then
// says that one is running and ends with status 1, the list as it was.
TEST_F(EndToEnd, second_bidder_in_the_folder_is_refused_and_the_first_goes_on) {
  StartSite(Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = 3600}}));
  WriteCredentials(Folder(), Site().Variables());
  std::ofstream(Folder() / "bid.txt", std::ios::binary) << BidListText(
      {VerifiedRow(kClockItem, kClockTitle, 25, 50, Site().EndTime(kClockItem), kLeadTime),
       LongBlankRow(), LongBlankRow(), LongBlankRow(), LongBlankRow()});
  const std::optional<std::string> listBefore = ReadFile("bid.txt");

  const pid_t first = StartProgram(BidderProgram());
  ASSERT_TRUE(WaitForMainWindow(first, kWindowTimeout))
      << "the first bidder's window never appeared";
  const pid_t second = StartProgram(BidderProgram());
  const auto box = WaitForTitledWindow(second, "KESTRIM BIDDER", kWindowTimeout + 5s);
  ASSERT_TRUE(box) << "the second bidder showed nothing";
  KeepScreenshot(*box, "second_bidder_refused");
  ASSERT_TRUE(PressKeys(*box, {"Return"}));
  EXPECT_EQ(m_processes.WaitForExit(second, 20s), 1);
  EXPECT_EQ(m_processes.ExitStatus(first), std::nullopt) << "the first bidder ended";
  EXPECT_EQ(ReadFile("bid.txt"), listBefore);
}

}  // namespace
}  // namespace kestrim::e2e
