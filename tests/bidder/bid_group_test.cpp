// Bid groups in simulated time, through the real scheduler, reports and history: the rows of a
// group are bid on in end order until the group has its wins, the rest are not bid on and say
// why; a restart remembers the wins; an earlier result not known in time follows the group's
// setting; a group file that cannot be read places no bid it may rule out.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bidder/attempt_history.h"
#include "bidder/bid_groups.h"
#include "check_pages.h"
#include "common/bid_group_file.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::CheckingHarness;
using testing::EndedItemPage;
using testing::LiveItemPage;
using testing::SchedulerRunner;
using testing::ScratchDir;
using testing::ScriptedWebClient;
using testing::TextLines;

const std::vector<std::string> kItems = {"1000000001", "1000000002", "1000000003"};

// The item an address of the item page or of a placement names.
std::string ItemOf(const std::string& url) {
  const std::size_t at = url.find("item=");
  if (at == std::string::npos) return "";
  const std::size_t end = url.find_first_not_of("0123456789", at + 5);
  return url.substr(at + 5, end == std::string::npos ? end : end - at - 5);
}

// A harness with the items of `items` (kItems: three) in the list, ending 120, 210, 300 s from now
// (lead time 15 s), grouped as `group` (no group: ungrouped), and a site whose item pages show
// each auction ended 3 s after its end, won by `winners` (item -> winner; "" nobody, absent:
// the page never shows the end).
struct GroupHarness {
  explicit GroupHarness(const std::map<std::string, std::string>& winners,
                        std::optional<BidGroup> group = BidGroup{.name = "cameras",
                                                                 .items = kItems},
                        const std::vector<std::string>& items = kItems,
                        SiteProtocolKind protocol = SiteProtocolKind::Classic)
      : last(items.back()) {
    h.scratch.SetProtocol(protocol);
    BidSlots rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
      rows[i] = h.Row(items[i], 120 + 90 * static_cast<std::int64_t>(i));
      ends[items[i]] = rows[i].EndTime();
    }
    h.WriteRows(rows);
    if (group) {
      EXPECT_TRUE(BidGroupFile::Modify(h.scratch.Folder(), items,
                                       [&](BidGroups& groups) { groups.groups = {*group}; }));
    }
    h.checkWeb.Script([this, winners](ScriptedWebClient& pages) {
      pages.ServeBy([this, winners](const std::string& url) -> std::optional<std::string> {
        const std::string item = ItemOf(url);
        const DateTime end = ends.at(item);
        const auto winner = winners.find(item);
        if (winner == winners.end() || h.siteClock.SiteNow() < end + DateTimeSpan(3)) {
          return LiveItemPage(item, end);
        }
        return EndedItemPage(item, end, winner->second, "12.50");
      });
    });
  }

  // Runs the bidder until a minute after the last end, or until it has stopped with nothing
  // owed.
  void RunToTheEnd(SchedulerRunner& runner) {
    const DateTime until = ends.at(last) + DateTimeSpan(60);
    runner.RunUntil([&] { return h.siteClock.SiteNow() >= until || !runner.NextDue(); },
                    minutes{10});
    h.WaitForChecks();  // a read that started must not outlive the pages it reads
  }

  // The items a bid was placed on, in order.
  std::vector<std::string> BidOn() const {
    std::vector<std::string> items;
    for (const std::string& url : h.fakeWeb.Urls()) {
      if (url.find("uiid=") != std::string::npos) items.push_back(ItemOf(url));
    }
    return items;
  }
  std::vector<std::string> History() const {
    return TextLines(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName)));
  }
  // The history's lines with `text`.
  std::vector<std::string> HistoryWith(const std::string& text) const {
    std::vector<std::string> lines;
    for (const std::string& line : History()) {
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  bool Shown(const std::string& text) const {
    const std::vector<std::string> shown = t.Shown();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }

  CheckingHarness t;
  testing::BidderHarness& h = t.h;
  std::map<std::string, DateTime> ends;
  std::string last;  // the item that ends last
};

TEST(BidGroup, rows_are_bid_on_in_end_order_until_the_group_has_its_wins) {
  struct Case {
    const char* name;
    int wins;
    std::map<std::string, std::string> winners;
    std::vector<std::string> bidOn;
    std::vector<std::string> notBid;  // the outcomes of the rows not bid on
    const char* told = nullptr;       // also told, when not null
  };
  const Case cases[] = {
      {.name = "won first: no bid on the rest",
       .wins = 1,
       .winners = {{"1000000001", "buyer"}},
       .bidOn = {"1000000001"},
       .notBid = {"ITEM 1000000002 NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 1000000001",
                  "ITEM 1000000003 NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 1000000001"}},
      {.name = "lost first: the second is bid on and won",
       .wins = 1,
       .winners = {{"1000000001", "rival"}, {"1000000002", "buyer"}},
       .bidOn = {"1000000001", "1000000002"},
       .notBid = {"ITEM 1000000003 NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 1000000002"}},
      {.name = "no sale and no result page count for nothing",
       .wins = 1,
       .winners = {{"1000000001", ""}},
       .bidOn = kItems,
       .notBid = {}},
      {.name = "two wins of three",
       .wins = 2,
       .winners = {{"1000000001", "buyer"}, {"1000000002", "buyer"}},
       .bidOn = {"1000000001", "1000000002"},
       .notBid = {"ITEM 1000000003 NOT BID ON - GROUP cameras ALREADY WON WITH 2 ITEMS"}},
      {.name = "sold to a masked winner that may be us: not known, the setting bids",
       .wins = 1,
       .winners = {{"1000000001", "b***r"}, {"1000000002", "rival"}},
       .bidOn = kItems,
       .notBid = {},
       .told = "RESULT OF ITEM 1000000001 NOT KNOWN - BIDDING ON ITEM 1000000002 OF GROUP cameras: "
               "BOTH MAY BE WON"},
      {.name = "two wanted, one won of the first two: the third is bid on",
       .wins = 2,
       .winners = {{"1000000001", "rival"}, {"1000000002", "buyer"}},
       .bidOn = kItems,
       .notBid = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupHarness g(c.winners, BidGroup{.name = "cameras", .wins = c.wins, .items = kItems});
    {
      SchedulerRunner runner(g.h);
      g.RunToTheEnd(runner);
    }
    EXPECT_EQ(g.BidOn(), c.bidOn);
    const std::vector<std::string> lines = g.HistoryWith(" NOT BID ON - ");
    ASSERT_EQ(lines.size(), c.notBid.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string item = c.notBid[i].substr(5, 10);
      const DateTime planned = g.ends.at(item) - DateTimeSpan(17);
      EXPECT_EQ(lines[i] + "\n", NotBidHistoryLine(item, planned, "cameras", c.notBid[i]));
      EXPECT_TRUE(g.Shown(c.notBid[i])) << c.notBid[i];
    }
    if (c.told != nullptr) {
      EXPECT_TRUE(g.Shown(c.told)) << c.told;
    }
    // A row not bid on goes from the list as after an attempt, and owes no result check.
    const std::optional<BidSlots> rows = BidListFile::Read(g.h.scratch.Folder());
    ASSERT_TRUE(rows.has_value());
    for (const BidSlot& row : *rows) EXPECT_TRUE(row.IsBlank()) << row.itemNumber;
  }
}

// A REST folder's list: twelve-digit items in bid-rest.txt, their group in groups-rest.txt.
TEST(BidGroup, rest_folder_groups_its_twelve_digit_rows_beside_its_own_list) {
  const std::vector<std::string> items = {"110000000001", "110000000002"};
  GroupHarness g(std::map<std::string, std::string>{{items[0], "buyer"}},
                 BidGroup{.name = "cameras", .items = items}, items, SiteProtocolKind::Rest);
  {
    SchedulerRunner runner(g.h);
    g.RunToTheEnd(runner);
  }
  EXPECT_EQ(g.BidOn(), std::vector<std::string>{items[0]});
  EXPECT_EQ(g.HistoryWith(" NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 110000000001").size(),
            1U);
  EXPECT_TRUE(std::filesystem::exists(g.h.scratch.File("groups-rest.txt")));
  EXPECT_FALSE(std::filesystem::exists(g.h.scratch.File("groups.txt")));
  EXPECT_FALSE(std::filesystem::exists(g.h.scratch.File("bid.txt")));
}

// The bidder is closed between the first end and the second: started again it knows the win,
// whether the first run read the result or left it owed in the history.
TEST(BidGroup, restart_between_two_ends_remembers_the_win) {
  for (const bool resultReadBefore : {true, false}) {
    SCOPED_TRACE(resultReadBefore ? "result read before the restart" : "result owed at restart");
    GroupHarness g(std::map<std::string, std::string>{{"1000000001", "buyer"}});
    {
      SchedulerRunner first(g.h);
      const DateTime until = g.ends.at(kItems[0]) + DateTimeSpan(resultReadBefore ? 10 : 1);
      ASSERT_TRUE(first.RunUntil([&] { return g.h.siteClock.SiteNow() >= until; }, minutes{5}));
      g.h.WaitForChecks();
    }
    ASSERT_EQ(g.HistoryWith("result=WON ITEM 1000000001").size(), resultReadBefore ? 1U : 0U);
    {
      SchedulerRunner second(g.h);
      g.RunToTheEnd(second);
    }
    EXPECT_EQ(g.BidOn(), std::vector<std::string>{"1000000001"});
    EXPECT_EQ(g.HistoryWith("result=WON ITEM 1000000001").size(), 1U);
    EXPECT_EQ(g.HistoryWith(" NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 1000000001").size(),
              2U);
  }
}

// The first auction's page never shows its end before the second bid: read again every few
// seconds while there is time, then the group's setting decides.
TEST(BidGroup, result_not_known_in_time_follows_the_group_setting) {
  struct Case {
    const char* name;
    UnknownResult ifUnknown;
    std::vector<std::string> bidOn;
    const char* told;  // for the second row
  };
  const Case cases[] = {
      {.name = "bid, and say both may be won",
       .ifUnknown = UnknownResult::Bid,
       .bidOn = kItems,
       .told = "RESULT OF ITEM 1000000001 NOT KNOWN - BIDDING ON ITEM 1000000002 OF GROUP "
               "cameras: BOTH MAY BE WON"},
      {.name = "skip",
       .ifUnknown = UnknownResult::Skip,
       .bidOn = {"1000000001"},
       .told = "ITEM 1000000002 NOT BID ON - RESULT OF ITEM 1000000001 OF GROUP cameras NOT KNOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupHarness g({}, BidGroup{.name = "cameras", .ifUnknown = c.ifUnknown, .items = kItems});
    {
      SchedulerRunner runner(g.h);
      g.RunToTheEnd(runner);
    }
    EXPECT_EQ(g.BidOn(), c.bidOn);
    EXPECT_TRUE(g.Shown(c.told));
    EXPECT_EQ(g.HistoryWith(c.told).size(), c.ifUnknown == UnknownResult::Skip ? 1U : 0U);
    // Read 5 s after the end, then every 5 s until 20 s before the second bid (which fires 73 s
    // after the first end): ten reads, where the regular times give three.
    int readsBeforeSecondBid = 0;
    const auto firstEndUtc = sys_days{year{2026} / June / 15} + hours{19} + seconds{120};
    for (const auto& request : g.h.checkWeb.Requests()) {
      if (ItemOf(request.url) == kItems[0] && request.at <= firstEndUtc + seconds{53}) {
        ++readsBeforeSecondBid;
      }
    }
    EXPECT_EQ(readsBeforeSecondBid, 10);
  }
}

// A group file the bidder cannot read places no bid it may rule out, and the rows stay in the
// list for the user to see.
TEST(BidGroup, damaged_group_file_places_no_bid_it_may_rule_out) {
  struct Case {
    const char* name;
    const char* text;                // of the group file; null: a folder in its place
    std::vector<std::string> bidOn;  // the site shows every auction lost
    std::vector<std::string> kept;   // rows still in the list at the end
    const char* told;
  };
  const Case cases[] = {
      {.name = "a damaged line that names its items: those are not bid on",
       .text = "group=cameras\twins=x\tif-unknown=bid\titems=1000000002,1000000003\n",
       .bidOn = {"1000000001"},
       .kept = {"1000000002", "1000000003"},
       .told = "ITEM 1000000002 NOT BID ON - ITS GROUP IN groups.txt CANNOT BE READ"},
      {.name = "a line that names nothing readable: no row is bid on",
       .text = "\x01\x02garbage\n",
       .bidOn = {},
       .kept = kItems,
       .told = "ITEM 1000000001 NOT BID ON - groups.txt CANNOT BE READ"},
      {.name = "a file that cannot be read: no row is bid on",
       .text = nullptr,
       .bidOn = {},
       .kept = kItems,
       .told = "ITEM 1000000003 NOT BID ON - groups.txt CANNOT BE READ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupHarness g({{"1000000001", "rival"}, {"1000000002", "rival"}}, std::nullopt);
    const std::filesystem::path file = BidGroupFile::PathIn(g.h.scratch.Folder());
    if (c.text != nullptr) {
      ScratchDir::WriteFile(file, c.text);
    } else {
      std::filesystem::create_directory(file);
    }
    {
      SchedulerRunner runner(g.h);
      g.RunToTheEnd(runner);
    }
    EXPECT_EQ(g.BidOn(), c.bidOn);
    EXPECT_TRUE(g.Shown(c.told));
    const std::optional<BidSlots> rows = BidListFile::Read(g.h.scratch.Folder());
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(ListedItems(*rows), c.kept);
    if (c.text != nullptr) {
      EXPECT_EQ(ScratchDir::ReadFile(file), c.text);  // kept as it was
    }
  }
}

TEST(BidGroup, rows_that_end_too_close_together_are_warned_of_at_the_load_and_the_group_shown) {
  const BidGroups groups{{BidGroup{.name = "cameras", .items = kItems}}};
  const DateTime end(2026, 6, 15, 12, 0, 0);
  // With lead time 15 s the result is known in time for rows 47 s apart or more.
  const std::vector<GroupedBid> bids = {{kItems[0], end, 15},
                                        {kItems[1], end + DateTimeSpan(46), 15},
                                        {kItems[2], end + DateTimeSpan(46 + 47), 15},
                                        {"1000000009", end + DateTimeSpan(1), 15}};
  EXPECT_EQ(GroupTimingWarnings(groups, bids),
            std::vector<std::string>{"GROUP cameras CANNOT WORK: ITEM 1000000002 ENDS TOO SOON "
                                     "AFTER ITEM 1000000001"});

  // The bidder tells it once, as trouble ahead of a bid.
  GroupHarness g({});
  BidSlots rows = *BidListFile::Read(g.h.scratch.Folder());
  rows[1] = g.h.Row(kItems[1], 150);
  g.h.WriteRows(rows);
  SchedulerRunner runner(g.h);
  runner.RunFor(seconds{5});
  const std::string warning =
      "GROUP cameras CANNOT WORK: ITEM 1000000002 ENDS TOO SOON AFTER ITEM 1000000001";
  ASSERT_FALSE(g.t.notifier.shown.empty());
  EXPECT_EQ(g.t.notifier.shown.front().text, warning);
  EXPECT_EQ(g.t.notifier.shown.size(), 1U);
  // The window names the group of the next bid.
  EXPECT_EQ(runner.Display().currentItem, kItems[0]);
  EXPECT_EQ(runner.Display().group, "GROUP cameras");
}

}  // namespace
}  // namespace kestrim::bidder
