// Loading the bid list and choosing the auction that ends first.

#include "bidder/bid_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_site_clock.h"
#include "recording_power_services.h"
#include "scratch_dir.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::FakeSiteClock;

// 2026-06-15 12:00:10 site time (PDT, UTC-7 as the fake is told).
const auto kStartUtc = sys_days{year{2026} / June / 15} + hours{19} + minutes{0} + seconds{10};

// Builds a row that stays live unless a test spoils one field: flag 'V', lead time 15 and a
// maximum bid that is `dollars` plus 5 cents. With `dollars` 0 the 5 cents remain, so a test can
// show that the dollars alone decide.
BidSlot Row(const std::string& item, DateTime end, int dollars = 10, char flag = 'V') {
  BidSlot slot;
  slot.itemNumber = item;
  slot.statusFlag = flag;
  slot.description = std::string(40, ' ');
  slot.maxBidDollars = dollars;
  slot.maxBidCents = 5;
  slot.end = end;
  slot.leadTime = 15;
  return slot;
}

// Member order matters: `m_siteClock` is built on `m_pc`, and `m_list` on the scratch folder, the
// site clock and the power services, so `m_list` must stay last.
class BidListTest : public testing::InScratchDir {
 protected:
  // The ASSERT ends just this helper, not the calling test, which would go on with the old file
  // after a failed write.
  void WriteRows(const BidSlots& rows) {
    ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));
  }
  // Tests call this several times and expect the same instant each time, so the time must not
  // advance by itself between building the rows and loading them.
  DateTime SiteNow() { return m_siteClock.SiteNow(); }

  ManualPcClock m_pc{kStartUtc};
  FakeSiteClock m_siteClock{m_pc, hours{-7}};
  RecordingPowerServices m_power = [] {
    RecordingPowerServices lan;
    lan.connectionFlags = kConnectionLan;
    return lan;
  }();
  BidList m_list{m_scratch.Folder(), m_siteClock, m_power};
};

TEST_F(BidListTest, earliest_end_is_chosen_with_the_tie_rules) {
  struct Case {
    const char* name;
    // The array holds exactly one offset per row of the list.
    int offsets[5];  // seconds from now to each row's end; 0 = blank row
    int expectedIndex;
  };
  // Indexes count from 0, row names from 1. A tie goes to the lower row (ends 300, 300, 900 on
  // rows 2, 4, 5 give index 1), unless the last live row shares it (300, 300 on rows 2 and 5 give
  // index 4).
  const Case cases[] = {
      {.name = "rows 2 and 4 tie, row 5 later: row 2",
       .offsets = {0, 300, 0, 300, 900},
       .expectedIndex = 1},
      {.name = "rows 2 and 5 tie: the last live row wins",
       .offsets = {0, 300, 0, 0, 300},
       .expectedIndex = 4},
      {.name = "single live row", .offsets = {0, 0, 600, 0, 0}, .expectedIndex = 2},
      {.name = "earliest in the middle", .offsets = {900, 800, 100, 700, 600}, .expectedIndex = 2},
  };
  // One `m_list` serves all cases, so each load must also clear away the rows of the case before.
  for (const Case& c : cases) {
    BidSlots rows;
    for (int i = 0; i < 5; ++i) {
      if (c.offsets[i] != 0) {
        // Adding 10 keeps the suffix at two digits: the items run from 1234567810 to 1234567814,
        // ten digits each and different per row, so the number checked below identifies the row.
        rows[i] = Row("12345678" + std::to_string(10 + i), SiteNow() + DateTimeSpan(c.offsets[i]));
      }
    }
    WriteRows(rows);
    ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded) << c.name;
    EXPECT_TRUE(m_list.SelectNextSlot()) << c.name;
    EXPECT_EQ(m_list.Chosen().index, c.expectedIndex) << c.name;
    EXPECT_EQ(m_list.ChosenRow().itemNumber, rows[c.expectedIndex].itemNumber) << c.name;
  }
}

TEST_F(BidListTest, rows_without_flag_or_already_ended_are_blanked_in_memory_only) {
  BidSlots rows;
  // Ends in 600 s, so the missing flag is the one reason left to blank it.
  rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(600), 10, ' ');
  rows[1] = Row("2222222222", SiteNow() - DateTimeSpan(1));  // one second before now
  rows[2] = Row("3333333333", SiteNow());                    // ends right now: still live
  WriteRows(rows);
  const std::string before = testing::ScratchDir::ReadFile(m_scratch.File("bid.txt"));
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_TRUE(m_list.Slots()[0].IsBlank());
  EXPECT_TRUE(m_list.Slots()[1].IsBlank());
  EXPECT_FALSE(m_list.Slots()[2].IsBlank());
  EXPECT_EQ(m_list.Slots()[2].timeLeft.TotalSeconds(), 0);
  ASSERT_TRUE(m_list.SelectNextSlot());
  EXPECT_EQ(m_list.Chosen().index, 2);
  // Compared byte by byte: a load that wrote its blanked rows back would delete entries from the
  // file.
  EXPECT_EQ(testing::ScratchDir::ReadFile(m_scratch.File("bid.txt")), before);
}

TEST_F(BidListTest, minutes_left_are_whole_minutes) {
  BidSlots rows;
  // 359 s left: the minutes drop the 59 s and give 5.0, not 5.98 or 6, while `timeLeft` keeps all
  // 359.
  rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(5 * 60 + 59));
  WriteRows(rows);
  // Set after `m_list` was built and different from the fixture's LAN value, so the flags checked
  // below must have been fetched later than construction.
  m_power.connectionFlags = kConnectionModem;
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  ASSERT_TRUE(m_list.SelectNextSlot());
  EXPECT_EQ(m_list.Chosen().minutesLeft, 5.0);
  EXPECT_EQ(m_list.ChosenRow().timeLeft.TotalSeconds(), 359);
  EXPECT_EQ(m_list.Chosen().leadTime, 15);
  EXPECT_EQ(m_list.ConnectionFlags(), kConnectionModem);
}

// The end time is compared first and the amount afterwards: row 4 ends at 100 s, before row 1 at
// 900 s, and its 0 dollars then make the answer false with no fallback to row 1. `Chosen()` still
// points at row 4, so callers must heed the returned value.
TEST_F(BidListTest, zero_dollar_row_ending_first_means_no_choice_but_is_held) {
  BidSlots rows;
  rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(900));
  rows[3] = Row("4444444444", SiteNow() + DateTimeSpan(100), 0);
  WriteRows(rows);
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_FALSE(m_list.SelectNextSlot());
  EXPECT_EQ(m_list.Chosen().index, 3);
}

// An empty list is a successful load; it is the selection that reports nothing to do.
TEST_F(BidListTest, five_blank_rows_choose_nothing) {
  WriteRows(BidSlots{});
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_FALSE(m_list.SelectNextSlot());
}

TEST_F(BidListTest, test_item_ends_45_seconds_after_load_or_at_second_20_of_next_minute) {
  struct Case {
    int siteMinute, siteSecond;
    DateTime expectedEnd;
  };
  // Site date 2026-06-15, hour 12.
  const Case cases[] = {
      {.siteMinute = 0, .siteSecond = 10, .expectedEnd = DateTime(2026, 6, 15, 12, 0, 55)},
      {.siteMinute = 0, .siteSecond = 15, .expectedEnd = DateTime(2026, 6, 15, 12, 1, 0)},
      {.siteMinute = 0, .siteSecond = 30, .expectedEnd = DateTime(2026, 6, 15, 12, 1, 20)},
      {.siteMinute = 59, .siteSecond = 30, .expectedEnd = DateTime(2026, 6, 15, 13, 0, 20)},
      {.siteMinute = 59, .siteSecond = 15, .expectedEnd = DateTime(2026, 6, 15, 13, 0, 0)},
  };
  for (const Case& c : cases) {
    m_pc.Set(sys_days{year{2026} / June / 15} + hours{19} + minutes{c.siteMinute} +
             seconds{c.siteSecond});
    m_siteClock.Resync();
    BidSlots rows;
    // The stored end lies years ahead, so the expected end can come from the load alone. The 1
    // dollar is needed because a zero-dollar row would make the selection return false.
    rows[1] = Row("9999999999", DateTime(2029, 9, 9, 9, 9, 9), 1);
    WriteRows(rows);
    ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
    ASSERT_TRUE(m_list.SelectNextSlot());
    const LiveSlot& slot = m_list.Slots()[1];
    EXPECT_EQ(slot.EndTime(), c.expectedEnd) << c.siteMinute << ":" << c.siteSecond;
    EXPECT_EQ(m_list.ChosenRow().timeLeft, c.expectedEnd - SiteNow());
  }
}

// The rows are read before the clock is asked, so they are already held when the load reports the
// failure.
TEST_F(BidListTest, clock_failure_stops_the_load_after_reading_rows) {
  BidSlots rows;
  rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(900));
  WriteRows(rows);
  m_siteClock.failing = true;
  EXPECT_EQ(m_list.LoadBidList(), LoadResult::ClockFailed);
  EXPECT_EQ(m_list.Slots()[0].itemNumber, "1111111111");
}

TEST_F(BidListTest, unreadable_bid_list_keeps_the_slots_held_and_is_flagged) {
  BidSlots rows;
  rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(900));
  WriteRows(rows);
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_FALSE(m_list.LastReadFailed());
  // A folder in place of the file cannot be opened for reading, also by root.
  std::filesystem::remove(m_scratch.File("bid.txt"));
  std::filesystem::create_directory(m_scratch.File("bid.txt"));
  // Still `Loaded`: the result does not reveal the failed read, so a caller has to ask
  // `LastReadFailed()` as well.
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_TRUE(m_list.LastReadFailed());
  EXPECT_EQ(m_list.Slots()[0].itemNumber, "1111111111");
}

// The row on disk at the time of the rewrite decides: the attempted row goes only while it is
// still the one the load read; whatever else is in the file stays.
TEST_F(BidListTest, attempted_row_is_blanked_only_while_still_as_loaded) {
  struct Case {
    const char* name;
    int newDollars;  // the other program's change to row 1 after the load; 0: none
    bool rowGone;
  };
  const Case cases[] = {
      {.name = "unchanged", .newDollars = 0, .rowGone = true},
      {.name = "same item, new maximum bid", .newDollars = 99, .rowGone = false},
  };
  for (const Case& c : cases) {
    BidSlots rows;
    rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(900));
    // Blank in memory but present on disk, so a rewrite made from the held slots would lose it.
    rows[2] = Row("3333333333", SiteNow() - DateTimeSpan(60));  // ended: blanked in memory only
    WriteRows(rows);
    ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded) << c.name;
    ASSERT_TRUE(m_list.SelectNextSlot()) << c.name;
    BidSlots onDisk = rows;
    if (c.newDollars != 0) onDisk[0].maxBidDollars = c.newDollars;
    onDisk[4] = Row("5555555555", SiteNow() + DateTimeSpan(300));  // added after the load
    WriteRows(onDisk);
    // True in both cases: it does not tell whether the row left the file.
    EXPECT_TRUE(m_list.BlankAttemptedRow()) << c.name;
    // The held copy goes even when the file keeps the changed row, which comes back with the next
    // load.
    EXPECT_TRUE(m_list.Slots()[0].IsBlank()) << c.name;
    EXPECT_EQ(m_list.ChosenRow().itemNumber, std::string(10, ' ')) << c.name;
    BidSlots expected = onDisk;
    if (c.rowGone) expected[0] = BidSlot{};
    EXPECT_EQ(BidListFile::Read(m_scratch.Folder()), expected) << c.name;
    // Checks the raw form that parsing hides: a blanked row is ten spaces and a line end, 12
    // bytes; for a kept row the 10 digits are enough.
    EXPECT_EQ(
        testing::ScratchDir::ReadFile(m_scratch.File("bid.txt")).substr(0, c.rowGone ? 12 : 10),
        c.rowGone ? std::string(10, ' ') + "\r\n" : "1111111111")
        << c.name;
  }
}

TEST_F(BidListTest, list_changed_since_the_load_is_noticed_until_the_next_load) {
  BidSlots rows;
  rows[0] = Row("1111111111", SiteNow() + DateTimeSpan(900));
  WriteRows(rows);
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_FALSE(m_list.ListChanged());
  ASSERT_TRUE(BidListFile::Read(m_scratch.Folder())
                  .has_value());  // another program reading changes nothing
  EXPECT_FALSE(m_list.ListChanged());
  // Saving counts as a change even with equal contents, so the check cannot be replaced by
  // comparing rows without altering this result.
  WriteRows(rows);  // the same rows, saved again
  EXPECT_TRUE(m_list.ListChanged());
  ASSERT_EQ(m_list.LoadBidList(), LoadResult::Loaded);
  EXPECT_FALSE(m_list.ListChanged());
}

}  // namespace
}  // namespace kestrim::bidder
