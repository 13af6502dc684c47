// The real kestrim-bid-entry against the real practice site: items typed with the keyboard in
// the window's tab order, Enter for UPDATE BID INFORMATION, and bid.txt holding the verified
// rows byte for byte.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bid_entry_keys.h"
#include "bid_rows.h"
#include "e2e_fixture.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSlopeItem = "1000000201";
constexpr const char* kSlopeTitle = "Oak writing slope with brass corners";
constexpr const char* kTankardItem = "1000000202";
constexpr const char* kTankardTitle = "Pewter tankard pair";

TEST_F(EndToEnd, bid_entry_saves_items_typed_in_tab_order_as_verified_rows) {
  StartSite(Scenario({{.item = kSlopeItem, .title = kSlopeTitle, .endsIn = 120},
                      {.item = kTankardItem, .title = kTankardTitle, .endsIn = 150}}));
  const pid_t bidEntry = StartProgram(BidEntryProgram());
  const auto window = WaitForMainWindow(bidEntry, kWindowTimeout);
  ASSERT_TRUE(window) << "the bid-entry window never appeared";

  ASSERT_TRUE(TypeBidRows(
      *window, {{kSlopeItem, "25.50"}, {kTankardItem, "1,250.00"}, {kTestItem, "1"}}, "7"));
  KeepScreenshot(*window, "typed");
  ASSERT_TRUE(PressKeys(*window, {"Return"}));

  const std::string expected = BidListText(
      {VerifiedRow(kSlopeItem, kSlopeTitle, 25, 50, Site().EndTime(kSlopeItem), 7),
       VerifiedRow(kTankardItem, kTankardTitle, 1250, 0, Site().EndTime(kTankardItem), 7),
       TestItemRow(1, 0, 7), LongBlankRow(), LongBlankRow()});
  WaitFor([&] { return ReadFile("bid.txt") == expected; }, 30s);
  EXPECT_EQ(ReadFile("bid.txt"), expected);
  KeepScreenshot(*window, "saved");

  // Each item was looked up once; the site does not know the test item.
  const std::vector<LoggedRequest> requests = Site().Requests();
  for (const char* item : {kSlopeItem, kTankardItem}) {
    const auto views = RequestsOf(requests, "item_view", item);
    ASSERT_EQ(views.size(), 1u) << item;
    EXPECT_EQ(views[0].outcome, "item_page");
  }
  const auto testViews = RequestsOf(requests, "item_view", kTestItem);
  ASSERT_EQ(testViews.size(), 1u);
  EXPECT_EQ(testViews[0].outcome, "invalid_item");

  // Closing the window while verified rows wait for the bidder shows the reminder; Escape
  // answers Cancel, so the program ends without starting the bidder.
  ASSERT_TRUE(PressKeys(*window, {"Escape"}));
  const auto reminder = WaitForTitledWindow(bidEntry, "KESTRIM BID ENTRY", 10s);
  ASSERT_TRUE(reminder) << "no closing reminder";
  KeepScreenshot(*reminder, "closing_reminder");
  ASSERT_TRUE(PressKeys(*reminder, {"Escape"}));
  EXPECT_EQ(m_processes.WaitForExit(bidEntry, 10s), 0);
  EXPECT_TRUE(m_processes.Running(BidderProgram()).empty());
}

}  // namespace
}  // namespace kestrim::e2e
