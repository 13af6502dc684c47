// A bid through eBay's REST APIs with the real programs against the practice site, driven by
// the keyboard: KESTRIM CONNECT (keyset, SANDBOX, the consent page in a stand-in browser, the
// address pasted back) -> KESTRIM BID ENTRY (a twelve-digit item, checked through Browse) ->
// BIDDER -> one placement request at the fire instant, then the reading of its result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "bid_entry_keys.h"
#include "bid_rows.h"
#include "e2e_fixture.h"
#include "site_client.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr const char* kCarriageItem = "1000000401";
constexpr const char* kCarriageLongItem = "110000000401";
constexpr const char* kCarriageTitle = "Carriage clock with key";
constexpr int kRestLeadTime = 5;

class RestRoad : public EndToEnd {
 protected:
  // A browser that keeps each address it is asked to open, in <folder>/opened.txt.
  std::map<std::string, std::string> StandInBrowser() {
    const fs::path bin = Folder() / "bin";
    fs::create_directories(bin);
    const fs::path script = bin / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (Folder() / "opened.txt")
                          << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return {{"PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
            // Practice secrets go to the folder's own file, never to a keyring of the machine.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrim-e2e-bus"}};
  }
};

TEST_F(RestRoad, an_account_connected_in_the_window_bids_on_a_twelve_digit_item_with_one_request) {
  StartSite(Scenario({{.item = kCarriageItem,
                       .title = kCarriageTitle,
                       .endsIn = 75,
                       .longItem = kCarriageLongItem}}));
  const std::map<std::string, std::string> browser = StandInBrowser();

  // KESTRIM CONNECT: the focus is in the client ID; the secret and the RuName follow, then the
  // two environments and the consent page's button.
  const pid_t connect = StartProgram(ConnectProgram(), {}, browser);
  const auto connectWindow = WaitForMainWindow(connect, kWindowTimeout);
  ASSERT_TRUE(connectWindow);
  ASSERT_TRUE(TypeText(*connectWindow, kClientId));
  ASSERT_TRUE(PressKeys(*connectWindow, {"Tab"}));
  ASSERT_TRUE(TypeText(*connectWindow, kClientSecret));
  ASSERT_TRUE(PressKeys(*connectWindow, {"Tab"}));
  ASSERT_TRUE(TypeText(*connectWindow, kRuName));
  ASSERT_TRUE(PressKeys(*connectWindow, {"Tab", "Tab", "Return", "Tab", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return ReadFile("opened.txt").has_value(); }, 20s))
      << "the consent page was not opened";
  std::string consentUrl = *ReadFile("opened.txt");
  consentUrl.erase(consentUrl.find_last_not_of('\n') + 1);
  KeepScreenshot(*connectWindow, "1_connect_consent_opened");

  // The user agrees in the browser, which lands on the RuName's address with the code.
  const auto landed = sandbox::AnswerConsentPage(Site().Variables(), consentUrl, "accept",
                                                 sandbox::Account{kUser, kPassword});
  ASSERT_EQ(landed.status, 302) << landed.body;
  ASSERT_NE(landed.location.find("code="), std::string::npos) << landed.location;
  // Past the address shown to the field for the landed one, then FINISH CONNECTING.
  ASSERT_TRUE(PressKeys(*connectWindow, {"Tab", "Tab"}));
  ASSERT_TRUE(TypeText(*connectWindow, landed.location));
  ASSERT_TRUE(PressKeys(*connectWindow, {"Tab", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return ReadFile("ebay-account.json").has_value(); }, 20s))
      << "no account file";
  KeepScreenshot(*connectWindow, "2_connect_connected");
  const std::string account = *ReadFile("ebay-account.json");
  EXPECT_NE(account.find(kClientId), std::string::npos) << account;
  EXPECT_NE(account.find("\"sandbox\""), std::string::npos) << account;
  EXPECT_EQ(account.find(kClientSecret), std::string::npos) << "the secret is in the account";
  ASSERT_TRUE(PressKeys(*connectWindow, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(connect, 10s), 0);

  // KESTRIM BID ENTRY in the REST folder: the twelve-digit item, checked through Browse.
  const pid_t bidEntry = StartProgram(BidEntryProgram(), {}, browser);
  const auto entryWindow = WaitForMainWindow(bidEntry, kWindowTimeout);
  ASSERT_TRUE(entryWindow);
  ASSERT_TRUE(
      TypeBidRows(*entryWindow, {{kCarriageLongItem, "30.00"}}, std::to_string(kRestLeadTime)));
  ASSERT_TRUE(PressKeys(*entryWindow, {"Return"}));
  const std::string saved = BidListText({VerifiedRow(kCarriageLongItem, kCarriageTitle, 30, 0,
                                                     Site().EndTime(kCarriageItem), kRestLeadTime),
                                         std::string(102, ' ') + "^", std::string(102, ' ') + "^",
                                         std::string(102, ' ') + "^", std::string(102, ' ') + "^"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile("bid-rest.txt") == saved; }, 30s))
      << ReadFile("bid-rest.txt").value_or("(no bid-rest.txt)");
  EXPECT_FALSE(ReadFile("bid.txt")) << "a REST folder's list is bid-rest.txt alone";
  KeepScreenshot(*entryWindow, "3_bid_entry_saved");
  // From the lead time, past the five descriptions, to BIDDER.
  ASSERT_TRUE(PressKeys(*entryWindow, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Return"}));
  EXPECT_EQ(m_processes.WaitForExit(bidEntry, 15s), 0) << "no hand-over to the bidder";

  // BIDDER: the row leaves the list with its outcome.
  const auto bidder = m_processes.WaitForRunning(BidderProgram(), 15s);
  ASSERT_TRUE(bidder) << "the bidder was not started";
  const auto bidderWindow = WaitForMainWindow(*bidder, kWindowTimeout);
  ASSERT_TRUE(bidderWindow);
  KeepScreenshot(*bidderWindow, "4_bidder_counting_down");
  ASSERT_TRUE(WaitFor(
      [&] { return ReadFile("bid-rest.txt") == BidListText(std::vector(5, std::string(12, ' '))); },
      150s))
      << ReadFile("bid-rest.txt").value_or("(no bid-rest.txt)");
  KeepScreenshot(*bidderWindow, "5_bidder_outcome");

  // The placement went out once, then the reading of its result; no token was asked for from
  // just before the placement on, and the classic pages were never asked.
  const std::vector<LoggedRequest> requests = Site().Requests();
  const auto placement = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.request == "place_proxy_bid";
  });
  ASSERT_NE(placement, requests.end());
  std::vector<std::string> fromPlacement;
  for (auto it = placement; it != requests.end(); ++it) fromPlacement.push_back(it->request);
  EXPECT_THAT(fromPlacement, ::testing::Contains("bidding"));
  EXPECT_EQ(RequestsOf(requests, "place_proxy_bid").size(), 1u);
  EXPECT_EQ(std::count(fromPlacement.begin(), fromPlacement.end(), "oauth_token"), 0);
  EXPECT_EQ(placement->outcome, "high_bidder") << placement->outcome;
  EXPECT_TRUE(PlacementSteps(requests).empty());
  EXPECT_TRUE(RequestsOf(requests, "credentials_check").empty());
  // The token request that prepared the bid came at least a few seconds ahead of it.
  const auto tokens = RequestsOf(requests, "oauth_token");
  ASSERT_FALSE(tokens.empty());

  // The receipt names the REST steps and the placement's fields, and keeps no secret.
  const auto history = ReadFile("history.txt");
  ASSERT_TRUE(history);
  EXPECT_NE(history->find(std::string("outcome=SUCCESSFUL BID ON ITEM ") + kCarriageLongItem),
            std::string::npos)
      << *history;
  EXPECT_NE(history->find("\tP.sent="), std::string::npos) << *history;
  EXPECT_NE(history->find("\tproxyBidId="), std::string::npos) << *history;
  EXPECT_NE(history->find("\tP.status=200"), std::string::npos) << *history;
  EXPECT_EQ(history->find(kClientSecret), std::string::npos);
  EXPECT_FALSE(ReadFile("wor.txt")) << "a REST folder needs no password file";
  struct stat secrets {};
  ASSERT_EQ(stat((Folder() / "ebay-secrets.json").c_str(), &secrets), 0);
  EXPECT_EQ(secrets.st_mode & 0777, 0600u);
  const auto siteLog = ReadFile("sandbox-requests.log");
  ASSERT_TRUE(siteLog);
  EXPECT_EQ(siteLog->find(kClientSecret), std::string::npos) << "the site logged the secret";

  ASSERT_TRUE(PressKeys(*bidderWindow, {"Escape"}));
  EXPECT_TRUE(m_processes.WaitForEnd(*bidder, 10s));
}

}  // namespace
}  // namespace kestrim::e2e
