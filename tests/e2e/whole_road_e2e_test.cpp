// The road of a bid through the four real programs against the real practice site, driven by
// the keyboard as a person would: KESTRIM MENU -> PASSWORD -> KESTRIM PW (user ID, password,
// UPDATE PASSWORD INFORMATION) -> back in KESTRIM MENU -> BID ENTRY -> two auctions and the test
// item -> UPDATE BID INFORMATION -> BIDDER -> each bid placed at its lead time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "bid_entry_keys.h"
#include "bid_rows.h"
#include "e2e_fixture.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Won: nobody else bids. Lost: a rival holds a higher maximum. They end far enough after the
// start for the road up to the bidder (about half a minute), and apart enough for the bidder to
// come back from the first bid before the second one is due.
constexpr const char* kLampItem = "1000000301";
constexpr const char* kLampTitle = "Brass desk lamp";
constexpr const char* kGlobeItem = "1000000302";
constexpr const char* kGlobeTitle = "Library globe on stand";
constexpr int kWholeRoadLeadTime = 6;

class WholeRoad : public EndToEnd {
 protected:
  struct Shown {
    pid_t pid = 0;
    WindowId window = 0;
  };

  // `from` ends after handing over, and `to` shows its window as the only program of the suite
  // that runs.
  std::optional<Shown> HandOver(pid_t from, const fs::path& to) {
    EXPECT_EQ(m_processes.WaitForExit(from, 15s), 0) << "no hand-over to " << to.filename();
    return Opened(to);
  }

  std::optional<Shown> Opened(const fs::path& program) {
    const auto pid = m_processes.WaitForRunning(program, 15s);
    if (!pid) {
      ADD_FAILURE() << program.filename() << " was not started";
      return std::nullopt;
    }
    const auto window = WaitForMainWindow(*pid, kWindowTimeout);
    if (!window) {
      ADD_FAILURE() << program.filename() << " showed no window";
      return std::nullopt;
    }
    EXPECT_THAT(RunningSuitePrograms(), ElementsAre(program.filename().string()));
    return Shown{*pid, *window};
  }
};

TEST_F(WholeRoad, one_bid_goes_from_the_launcher_through_every_program_to_its_outcome) {
  StartSite(Scenario(
      {{.item = kLampItem, .title = kLampTitle, .endsIn = 70},
       {.item = kGlobeItem, .title = kGlobeTitle, .endsIn = 90, .competitorMax = "60.00"}}));

  // KESTRIM MENU: the focus is on BIDDER; Tab, Tab reaches PASSWORD.
  const pid_t firstMenu = StartProgram(MenuProgram());
  const auto menu = Opened(MenuProgram());
  ASSERT_TRUE(menu);
  KeepScreenshot(menu->window, "1_menu");
  ASSERT_TRUE(PressKeys(menu->window, {"Tab", "Tab", "Return"}));

  // KESTRIM PW: the focus is in the user-ID field; Tab to the password, Tab to UPDATE PASSWORD
  // INFORMATION (neither button is the default, so Enter must reach it with the focus).
  const auto password = HandOver(firstMenu, PasswordProgram());
  ASSERT_TRUE(password);
  ASSERT_TRUE(TypeText(password->window, kUser));
  ASSERT_TRUE(PressKeys(password->window, {"Tab"}));
  ASSERT_TRUE(TypeText(password->window, kPassword));
  KeepScreenshot(password->window, "2_password_typed");
  ASSERT_TRUE(PressKeys(password->window, {"Tab", "Return"}));

  // Back in KESTRIM MENU, with wor.txt written: BID ENTRY, one Tab from BIDDER.
  const auto menuAgain = HandOver(password->pid, MenuProgram());
  ASSERT_TRUE(menuAgain);
  const auto credentials = ReadFile("wor.txt");
  ASSERT_TRUE(credentials) << "no wor.txt";
  EXPECT_EQ(credentials->size(), 60u);
  EXPECT_EQ(fs::status(Folder() / "wor.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  KeepScreenshot(menuAgain->window, "3_menu_again");
  ASSERT_TRUE(PressKeys(menuAgain->window, {"Tab", "Return"}));

  // KESTRIM BID ENTRY: two auctions and the test item, Enter for UPDATE BID INFORMATION.
  const auto bidEntry = HandOver(menuAgain->pid, BidEntryProgram());
  ASSERT_TRUE(bidEntry);
  ASSERT_TRUE(TypeBidRows(bidEntry->window,
                          {{kLampItem, "40.00"}, {kGlobeItem, "45"}, {kTestItem, "2.00"}},
                          std::to_string(kWholeRoadLeadTime)));
  ASSERT_TRUE(PressKeys(bidEntry->window, {"Return"}));
  const std::string saved = BidListText(
      {VerifiedRow(kLampItem, kLampTitle, 40, 0, Site().EndTime(kLampItem), kWholeRoadLeadTime),
       VerifiedRow(kGlobeItem, kGlobeTitle, 45, 0, Site().EndTime(kGlobeItem), kWholeRoadLeadTime),
       TestItemRow(2, 0, kWholeRoadLeadTime), LongBlankRow(), LongBlankRow()});
  WaitFor([&] { return ReadFile("bid.txt") == saved; }, 30s);
  ASSERT_EQ(ReadFile("bid.txt"), saved);
  KeepScreenshot(bidEntry->window, "4_bid_entry_saved");
  // From the lead time, past the five descriptions, to BIDDER.
  ASSERT_TRUE(PressKeys(bidEntry->window, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Return"}));

  // KESTRIM BIDDER: each row leaves bid.txt with its outcome.
  const auto bidder = HandOver(bidEntry->pid, BidderProgram());
  ASSERT_TRUE(bidder);
  KeepScreenshot(bidder->window, "5_bidder_counting_down");
  for (int left = 2; left >= 0; --left) {
    ASSERT_TRUE(
        WaitFor([&] { return ListedRows(ReadFile("bid.txt").value_or("x")) <= left; }, 150s))
        << "bid.txt still lists more than " << left << " item(s):\n"
        << ReadFile("bid.txt").value_or("(none)");
    KeepScreenshot(bidder->window, "6_bidder_outcome_" + std::to_string(3 - left));
  }
  EXPECT_EQ(ReadFile("bid.txt"), BidListText({ShortBlankRow(), ShortBlankRow(), ShortBlankRow(),
                                              ShortBlankRow(), ShortBlankRow()}));

  const std::vector<LoggedRequest> requests = Site().Requests();
  // Each start of the launcher checked the version.
  EXPECT_EQ(RequestsOf(requests, "version").size(), 2u);
  // The credentials were checked once, over HTTPS, and the password is not in the log.
  const auto checks = RequestsOf(requests, "credentials_check");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].scheme, "https");
  EXPECT_EQ(checks[0].outcome, "credentials_ok");
  EXPECT_EQ(QueryValue(checks[0].query, "userid"), kUser);
  EXPECT_EQ(QueryValue(checks[0].query, "pass"), "***");
  // Each item was looked up once before the bids (after its end the bidder reads each
  // auction's page again for its result).
  const auto firstBid = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.request == "sign_in_page";
  });
  const std::vector<LoggedRequest> beforeBids(requests.begin(), firstBid);
  EXPECT_EQ(RequestsOf(beforeBids, "item_view", kLampItem).size(), 1u);
  EXPECT_EQ(RequestsOf(beforeBids, "item_view", kGlobeItem).size(), 1u);
  EXPECT_EQ(RequestsOf(beforeBids, "item_view", kTestItem).size(), 1u);
  EXPECT_EQ(RequestsOf(requests, "item_view", kTestItem).size(), 1u);
  // The two auctions were bid on in the order of their end, four requests each; the test item
  // sends none.
  EXPECT_THAT(
      PlacementSteps(requests),
      ElementsAre("sign_in_page", "sign_in", std::string("bid_form ") + kLampItem,
                  std::string("confirm ") + kLampItem, "sign_in_page", "sign_in",
                  std::string("bid_form ") + kGlobeItem, std::string("confirm ") + kGlobeItem));
  for (const LoggedRequest& signIn : RequestsOf(requests, "sign_in")) {
    EXPECT_EQ(signIn.scheme, "https");
    EXPECT_EQ(signIn.outcome, "signed_in");
  }
  struct Expected {
    const char* item;
    const char* outcome;
  };
  for (const Expected& expected : {Expected{.item = kLampItem, .outcome = "high_bidder"},
                                   Expected{.item = kGlobeItem, .outcome = "outbid"}}) {
    for (const char* kind : {"bid_form", "confirm"}) {
      const auto found = RequestsOf(requests, kind, expected.item);
      ASSERT_EQ(found.size(), 1u) << kind << " " << expected.item;
      EXPECT_TRUE(found[0].session) << kind << " " << expected.item << " without the session";
    }
    EXPECT_EQ(RequestsOf(requests, "confirm", expected.item)[0].outcome, expected.outcome);
  }

  // Nothing is left to bid on, so closing the bidder shows no restart prompt.
  ASSERT_TRUE(PressKeys(bidder->window, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(bidder->pid, 10s), 0);
  EXPECT_THAT(RunningSuitePrograms(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kestrim::e2e
