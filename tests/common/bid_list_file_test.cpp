/*
 * Holds the five-row bid list file to its format and its locking. Single rows go through
 * FormatLine and ParseLine, whole lists through Write, Read and Modify in a scratch folder, with
 * GoldenSlots and two golden files as the shared yardstick. The locking tests play the other
 * program: they lock bid.txt, start the call on a second thread, wait until it is blocked, may put
 * a new list in place, and release the lock before collecting the result. A result asked for while
 * the lock is still held would never come.
 */
#include "common/bid_list_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "file_test_helpers.h"
#include "list_stand_ins.h"
#include "scratch_dir.h"

namespace kestrim {
namespace {

namespace fs = std::filesystem;
using testing::CheckStandIn;
using testing::FileInode;
using testing::FolderEntries;
using testing::InScratchDir;
using testing::IsStandIn;
using testing::kListStandIns;
using testing::ListStandInCase;
using testing::MakeStandIn;
using testing::ReadGolden;
using testing::RunWithFileSizeLimit;
using testing::ScratchDir;
using testing::WaitUntilSomeoneWaitsForLock;

// The test item that the bidder recognises, as the bid-entry program saves it.
BidSlot TestItem() {
  return BidSlot{.itemNumber = "9999999999",
                 .statusFlag = 'V',
                 .description = "***THIS IS A TEST***THIS IS A TEST******",
                 .maxBidDollars = 1,
                 .maxBidCents = 0,
                 .end = DateTime(2029, 9, 9, 9, 9, 9),
                 .leadTime = 15};
}

// The description is padded to its full 40 columns, because the reader keeps trailing blanks and
// the tests compare whole slots. The bid is 25.05, held as 25 and 5, and is written as 25^5
// without a leading zero.
BidSlot Telescope() {
  return BidSlot{.itemNumber = "1234567890",
                 .statusFlag = 'V',
                 .description = "Vintage brass telescope with tripod     ",
                 .maxBidDollars = 25,
                 .maxBidCents = 5,
                 .end = DateTime(2026, 12, 24, 18, 30, 0),
                 .leadTime = 15};
}

// Rows 1 and 3 hold items, rows 2, 4 and 5 are blank: the contents of both golden files.
BidSlots GoldenSlots() {
  return BidSlots{TestItem(), BidSlot{}, Telescope(), BidSlot{}, BidSlot{}};
}

// Layout of a classic row, counting columns from 0: item number in 0 to 9, description in 10 to
// 49, flag in 50, then a caret and nine numbers that each end with a caret: dollars, cents, year,
// month, day, hour, minute, second and lead time.
const char* const kTestItemLine =
    "9999999999***THIS IS A TEST***THIS IS A TEST******V^1^0^2029^9^9^9^9^9^15^";
const char* const kTelescopeLine =
    "1234567890Vintage brass telescope with tripod     V^25^5^2026^12^24^18^30^0^15^";

class BidListFileTest : public InScratchDir {};

TEST_F(BidListFileTest, test_item_line_is_written_byte_for_byte) {
  const std::string line = BidListFile::FormatLine(TestItem(), BlankRowForm::Long, kClassicBidList);
  EXPECT_EQ(line, kTestItemLine);
  ASSERT_GT(line.size(), 51u);
  // 10 columns of item number and 40 of description come before the flag.
  EXPECT_EQ(line[50], 'V');
  EXPECT_EQ(line[51], '^');
}

TEST_F(BidListFileTest, written_file_matches_the_golden_file_of_each_blank_form) {
  struct Case {
    BlankRowForm form;
    const char* golden;
  };
  const Case cases[] = {
      {.form = BlankRowForm::Long, .golden = "bid_long_blanks.txt"},
      {.form = BlankRowForm::Short, .golden = "bid_short_blanks.txt"},
  };
  for (const Case& c : cases) {
    // The second case writes over the list of the first, so the file is also shown to be replaced
    // whole, with no long blanks left behind.
    ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), c.form)) << c.golden;
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kClassicBidList.fileName)), ReadGolden(c.golden))
        << c.golden;
  }
}

// A reader need not know which form a writer chose: 100 blanks and a caret, or ten blanks, both
// give a default BidSlot.
TEST_F(BidListFileTest, both_blank_row_forms_read_as_the_same_slots) {
  for (const char* golden : {"bid_long_blanks.txt", "bid_short_blanks.txt"}) {
    ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), ReadGolden(golden));
    const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
    ASSERT_TRUE(slots.has_value()) << golden;
    EXPECT_EQ(*slots, GoldenSlots()) << golden;
  }
}

TEST_F(BidListFileTest, rows_keep_their_places_and_numbers_through_write_and_read) {
  for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
    ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), form));
    const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
    ASSERT_TRUE(slots.has_value());
    EXPECT_TRUE((*slots)[1].IsBlank());
    EXPECT_EQ((*slots)[2].itemNumber, "1234567890");
    EXPECT_EQ((*slots)[2].maxBidCents, 5);
    EXPECT_EQ((*slots)[2].leadTime, 15);
    EXPECT_TRUE((*slots)[3].IsBlank());
    EXPECT_TRUE((*slots)[4].IsBlank());
    EXPECT_EQ((*slots)[0].EndTime(), DateTime(2029, 9, 9, 9, 9, 9));
  }
}

TEST_F(BidListFileTest, numbers_are_written_as_digits_of_the_absolute_value) {
  struct Case {
    int dollars, cents;
    const char* numbers;  // the line from column 51 on
  };
  // Signs are dropped: -7 and -3 come out as 7 and 3. The reader refuses a minus sign, so a
  // negative value written as it stands would make the row unreadable.
  const Case cases[] = {
      {.dollars = 12, .cents = 5, .numbers = "^12^5^2026^12^24^18^30^0^15^"},
      {.dollars = 0, .cents = 0, .numbers = "^0^0^2026^12^24^18^30^0^15^"},
      {.dollars = 1000000, .cents = 99, .numbers = "^1000000^99^2026^12^24^18^30^0^15^"},
      {.dollars = -7, .cents = -3, .numbers = "^7^3^2026^12^24^18^30^0^15^"},
  };
  for (const Case& c : cases) {
    BidSlot slot = Telescope();
    slot.maxBidDollars = c.dollars;
    slot.maxBidCents = c.cents;
    const std::string line = BidListFile::FormatLine(slot, BlankRowForm::Short, kClassicBidList);
    EXPECT_EQ(line.substr(51), c.numbers) << c.dollars << "." << c.cents;
  }
}

TEST_F(BidListFileTest, writer_keeps_columns_fixed_whatever_the_slot_holds) {
  BidSlot slot = Telescope();
  slot.description = "Short\r\ntitle";  // too short, and with a line break
  slot.itemNumber = "12345678901234";   // too long
  const std::string line = BidListFile::FormatLine(slot, BlankRowForm::Long, kClassicBidList);
  // Fourteen digits are cut to the first ten. The CR and LF become one blank each, giving the 12
  // characters of "Short  title", and 28 more blanks fill the field to 40.
  EXPECT_EQ(line.substr(0, 51), "1234567890Short  title" + std::string(28, ' ') + "V");
  EXPECT_EQ(line[51], '^');
  // A line break inside a row would split it in two and push the rows after it down.
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
}

TEST_F(BidListFileTest, blank_slots_are_written_in_the_requested_form) {
  EXPECT_EQ(BidListFile::FormatLine(BidSlot{}, BlankRowForm::Long, kClassicBidList),
            std::string(100, ' ') + "^");
  EXPECT_EQ(BidListFile::FormatLine(BidSlot{}, BlankRowForm::Short, kClassicBidList),
            std::string(10, ' '));
}

// A blank line is a blank slot; any other line that is not a whole row by the field rules is
// an unreadable slot that holds the line as it is, so that a rewrite puts it back.
TEST_F(BidListFileTest, lines_that_do_not_hold_a_whole_row_are_kept_as_unreadable) {
  // Columns 0 to 50 of a good row, so the cases that use it whole go wrong in the numbers alone.
  const std::string item = "1234567890Vintage brass telescope with tripod     V";
  struct Case {
    const char* what;
    std::string line;
    bool blank = false;
  };
  // Ten blanks at the start make a row blank, whatever follows them. A line with anything else
  // there must pass whole: nine numbers, each closed by its caret and without sign or trailing
  // blank, a real date (2027 has no 29 February), cents and lead time below 100, and an item
  // number of ten digits. The NULs are added by count or as a character, since a literal would end
  // at them.
  const Case cases[] = {
      {.what = "empty", .line = "", .blank = true},
      {.what = "short blank", .line = std::string(10, ' '), .blank = true},
      {.what = "long blank", .line = std::string(100, ' ') + "^", .blank = true},
      {.what = "shorter than ten spaces", .line = "     ", .blank = true},
      {.what = "ten spaces then anything",
       .line = std::string(10, ' ') + "V^1^2^3^",
       .blank = true},
      {.what = "item number only", .line = "1234567890"},
      {.what = "cut off in the numbers", .line = item + "^25^5^2026^12^24^"},
      {.what = "ninth number without its caret", .line = item + "^25^5^2026^12^24^18^30^0^15"},
      {.what = "letter in a number", .line = item + "^2x5^5^2026^12^24^18^30^0^15^"},
      {.what = "sign", .line = item + "^-25^5^2026^12^24^18^30^0^15^"},
      {.what = "empty field", .line = item + "^25^^2026^12^24^18^30^0^15^"},
      {.what = "blank field", .line = item + "^25^ ^2026^12^24^18^30^0^15^"},
      {.what = "space after digits", .line = item + "^25 ^5^2026^12^24^18^30^0^15^"},
      {.what = "NUL in a number", .line = item + "^2" + '\0' + "5^5^2026^12^24^18^30^0^15^"},
      {.what = "non-UTF-8 in a number", .line = item + "^25\xff^5^2026^12^24^18^30^0^15^"},
      {.what = "too big for 32 bits", .line = item + "^2147483648^5^2026^12^24^18^30^0^15^"},
      {.what = "month 13", .line = item + "^25^5^2026^13^24^18^30^0^15^"},
      {.what = "31 April", .line = item + "^25^5^2026^4^31^18^30^0^15^"},
      {.what = "29 February 2027", .line = item + "^25^5^2027^2^29^18^30^0^15^"},
      {.what = "hour 24", .line = item + "^25^5^2026^12^24^24^0^0^15^"},
      {.what = "second 60", .line = item + "^25^5^2026^12^24^18^30^60^15^"},
      {.what = "year 0", .line = item + "^25^5^0^12^24^18^30^0^15^"},
      {.what = "cents 100", .line = item + "^25^100^2026^12^24^18^30^0^15^"},
      {.what = "lead time 100", .line = item + "^25^5^2026^12^24^18^30^0^100^"},
      {.what = "lead time -7", .line = item + "^25^5^2026^12^24^18^30^0^-7^"},
      {.what = "lead time 99999999999", .line = item + "^25^5^2026^12^24^18^30^0^99999999999^"},
      {.what = "dollars of twenty digits",
       .line = item + "^99999999999999999999^5^2026^12^24^18^30^0^15^"},
      {.what = "negative cents", .line = item.substr(0, 50) + "V^-5^-3^"},
      {.what = "ten NULs as the item number",
       .line = std::string(10, '\0') + item.substr(10) + "^25^5^2026^12^24^18^30^0^15^"},
      {.what = "a control byte in the item number",
       .line = "12345\x01"
               "7890" +
               item.substr(10) + "^25^5^2026^12^24^18^30^0^15^"},
      {.what = "letters in the item number",
       .line = "12345abcde" + item.substr(10) + "^25^5^2026^12^24^18^30^0^15^"},
      {.what = "nine digits and a blank as the item number",
       .line = "123456789 " + item.substr(10) + "^25^5^2026^12^24^18^30^0^15^"},
      {.what = "carriage return in the item number",
       .line = "1234567\r90Vintage brass telescope with tripod     V^25^5^2026^12^24^18^30^0^15^"},
      {.what = "carriage return in the description",
       .line = "1234567890Vintage brass\rtelescope with tripod     V^25^5^2026^12^24^18^30^0^15^"},
      {.what = "line feed in the description",
       .line = "1234567890Vintage brass\ntelescope with tripod     V^25^5^2026^12^24^18^30^0^15^"},
      {.what = "carriage return as the flag",
       .line = "1234567890Vintage brass telescope with tripod     \r^25^5^2026^12^24^18^30^0^15^"},
      {.what = "no caret at column 51",
       .line =
           "1234567890Description one short                      V^25^5^2026^12^24^18^30^0^15^"},
  };
  for (const Case& c : cases) {
    const BidSlot slot = BidListFile::ParseLine(c.line, kClassicBidList);
    // A default slot is the blank one. For the other cases the whole line is expected in
    // unreadableLine and no other field is set, so values that did parse before the bad one are
    // not kept.
    BidSlot expected;
    if (!c.blank) expected.unreadableLine = c.line;
    EXPECT_EQ(slot, expected) << c.what;
    // IsBlank holds for an unreadable slot too, so it alone does not tell a free row; IsUnreadable
    // has to be asked as well.
    EXPECT_TRUE(slot.IsBlank()) << c.what << ": no program bids on it";
    // The blank form plays no part for an unreadable slot: even under Short the line comes back as
    // it was. Lines with a CR or LF inside are left out of this check.
    if (!c.blank && c.line.find_first_of("\r\n") == std::string::npos) {
      EXPECT_EQ(BidListFile::FormatLine(slot, BlankRowForm::Short, kClassicBidList), c.line)
          << c.what;
    }
  }
}

TEST_F(BidListFileTest, tolerated_variations_of_a_row_line) {
  struct Case {
    const char* what;
    std::string line;
    BidSlot expected;
  };
  // Fields up to the flag are taken by column, so carets in the description do not upset the
  // numbers.
  BidSlot withCaret = Telescope();
  withCaret.description = "Brass ^ telescope ^^ with tripod        ";
  BidSlot withRawBytes = Telescope();
  // 5 characters, a NUL and 34 blanks make the 40 columns; the NUL is added by count since a
  // literal would stop at it.
  withRawBytes.description = "Caf\xe9 " + std::string(1, '\0') + std::string(34, ' ');
  BidSlot unverified = Telescope();
  // Without V the row still reads as an item; HasLiveRow, tested further down, does not count such
  // a row.
  unverified.statusFlag = ' ';
  const std::string rest = "^25^5^2026^12^24^18^30^0^15^";
  // Blanks are allowed before a number but not after it, as "space after digits" among the
  // unreadable lines shows. What follows the tenth caret, the one that closes the lead time, is
  // ignored.
  const Case cases[] = {
      {.what = "as written", .line = kTelescopeLine, .expected = Telescope()},
      {.what = "leading spaces in fields",
       .line =
           "1234567890Vintage brass telescope with tripod     V^ 25^  5^2026^12^24^18^30^0^ 15^",
       .expected = Telescope()},
      {.what = "text after the tenth caret",
       .line = std::string(kTelescopeLine) + "trailing words^7^",
       .expected = Telescope()},
      {.what = "carets in the description",
       .line = "1234567890" + withCaret.description + "V" + rest,
       .expected = withCaret},
      {.what = "NUL and non-UTF-8 bytes in the description",
       .line = "1234567890" + withRawBytes.description + "V" + rest,
       .expected = withRawBytes},
      {.what = "flag not set",
       .line = "1234567890Vintage brass telescope with tripod      " + rest,
       .expected = unverified},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BidListFile::ParseLine(c.line, kClassicBidList), c.expected) << c.what;
  }
}

TEST_F(BidListFileTest, missing_file_is_created_empty_and_reads_five_blank_rows) {
  ASSERT_FALSE(BidListFile::Exists(m_scratch.Folder()));
  // Reading has a side effect: a missing list is made, zero bytes long, and its five rows read as
  // blank.
  const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
  ASSERT_TRUE(slots.has_value());
  EXPECT_EQ(*slots, BidSlots{});
  EXPECT_TRUE(BidListFile::Exists(m_scratch.Folder()));
  EXPECT_EQ(fs::file_size(m_scratch.File(kClassicBidList.fileName)), 0u);
}

TEST_F(BidListFileTest, short_or_oddly_ended_files_fill_the_missing_rows_blank) {
  struct Case {
    const char* what;
    std::string contents;
    int itemRows;  // rows 1..itemRows hold the telescope, the rest are blank
  };
  const std::string line = kTelescopeLine;
  // Either line ending will do, the last line may lack one, and a sixth line is ignored: six
  // telescopes give five rows.
  const Case cases[] = {
      {.what = "empty", .contents = "", .itemRows = 0},
      {.what = "two lines", .contents = line + "\r\n" + line + "\r\n", .itemRows = 2},
      {.what = "last line without its end", .contents = line + "\r\n" + line, .itemRows = 2},
      {.what = "line feeds only",
       .contents = line + "\n" + line + "\n" + line + "\n",
       .itemRows = 3},
      {.what = "more than five lines",
       .contents = line + "\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n" +
                   line + "\r\n",
       .itemRows = 5},
  };
  for (const Case& c : cases) {
    ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), c.contents);
    const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
    ASSERT_TRUE(slots.has_value()) << c.what;
    for (int row = 0; row < kBidRows; ++row) {
      const BidSlot expected = row < c.itemRows ? Telescope() : BidSlot{};
      EXPECT_EQ((*slots)[static_cast<std::size_t>(row)], expected) << c.what << ", row " << row;
    }
  }
}

TEST_F(BidListFileTest, a_huge_line_is_one_unreadable_row) {
  // 3 MiB of digits, and 1 MiB after ten blanks, far longer than a row. The rest of each must be
  // skipped up to its line end, otherwise the telescope would not be found in row 3.
  const std::string huge(std::size_t{3} << 20, '7');
  const std::string hugeBlank = std::string(10, ' ') + std::string(std::size_t{1} << 20, 'x');
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName),
                        huge + "\r\n" + hugeBlank + "\r\n" + kTelescopeLine + "\r\n");
  const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
  ASSERT_TRUE(slots.has_value());
  EXPECT_TRUE((*slots)[0].IsUnreadable());
  EXPECT_TRUE((*slots)[0].IsBlank());
  EXPECT_LT((*slots)[0].unreadableLine->size(), std::size_t{8192}) << "the line is not held whole";
  EXPECT_EQ((*slots)[1], BidSlot{});
  EXPECT_EQ((*slots)[2], Telescope());
}

TEST_F(BidListFileTest, live_row_needs_nine_digits_and_the_flag_in_one_of_five_lines) {
  const std::string description(40, 'd');
  const std::string numbers = "^1^0^2029^9^9^9^9^9^15^";
  const std::string blank = std::string(10, ' ');
  struct Case {
    const char* what;
    std::string contents;
    bool live;
  };
  // This check is looser than ParseLine: it looks at the first nine characters and at the flag in
  // column 50. 123456789x therefore counts as live here, though ParseLine calls such a row
  // unreadable. Blank rows before the item do not stop the search, but it ends with the fifth
  // line.
  const Case cases[] = {
      {.what = "ten digits, flag V",
       .contents = "1234567890" + description + "V" + numbers,
       .live = true},
      {.what = "nine digits and any tenth character",
       .contents = "123456789x" + description + "V" + numbers,
       .live = true},
      {.what = "letter among the first nine",
       .contents = "1234a67890" + description + "V" + numbers,
       .live = false},
      {.what = "flag a space",
       .contents = "1234567890" + description + " " + numbers,
       .live = false},
      {.what = "line too short for the flag", .contents = "1234567890", .live = false},
      {.what = "live row in line five",
       .contents = blank + "\r\n" + blank + "\r\n" + blank + "\r\n" + blank + "\r\n" +
                   "1234567890" + description + "V" + numbers + "\r\n",
       .live = true},
      {.what = "live row only in line six",
       .contents = blank + "\r\n" + blank + "\r\n" + blank + "\r\n" + blank + "\r\n" + blank +
                   "\r\n" + "1234567890" + description + "V" + numbers + "\r\n",
       .live = false},
      {.what = "empty file", .contents = "", .live = false},
  };
  for (const Case& c : cases) {
    ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), c.contents);
    EXPECT_EQ(BidListFile::HasLiveRow(m_scratch.Folder()), c.live) << c.what;
  }
}

TEST_F(BidListFileTest, live_row_check_creates_a_missing_file) {
  // Like Read, the check makes a missing list, so calling it is not without effect on the folder.
  EXPECT_FALSE(BidListFile::HasLiveRow(m_scratch.Folder()));
  EXPECT_TRUE(BidListFile::Exists(m_scratch.Folder()));
}

TEST_F(BidListFileTest, write_that_runs_out_of_space_leaves_the_old_file_intact) {
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName),
                        ReadGolden("bid_short_blanks.txt"));
  BidSlots changed = GoldenSlots();
  changed[1] = Telescope();
  // The first row takes 74 characters and a line end, 76 bytes, and the telescope in row 2 takes
  // 81 more, so the limit of 100 bytes falls inside the second row.
  const int written = RunWithFileSizeLimit(
      100, [&] { return BidListFile::Write(m_scratch.Folder(), changed, BlankRowForm::Long); });
  EXPECT_EQ(written, 0) << "the write must fail and say so";
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kClassicBidList.fileName)),
            ReadGolden("bid_short_blanks.txt"));
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{kClassicBidList.fileName});
}

TEST_F(BidListFileTest, failed_write_where_there_was_no_file_leaves_none) {
  const int written = RunWithFileSizeLimit(100, [&] {
    return BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long);
  });
  EXPECT_EQ(written, 0);
  // Read would have made an empty list in this folder; a Write that fails makes none and leaves no
  // temporary file.
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{});
}

TEST_F(BidListFileTest, a_folder_named_bid_txt_cannot_be_read_or_replaced) {
  fs::create_directory(m_scratch.File(kClassicBidList.fileName));
  // The file inside shows that the folder is neither emptied nor removed to make room for the
  // list.
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName) / "keep", "kept");
  EXPECT_FALSE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  EXPECT_FALSE(BidListFile::Read(m_scratch.Folder()).has_value());
  EXPECT_FALSE(BidListFile::HasLiveRow(m_scratch.Folder()));
  // Exists tells that something has the name, not that it can be read as a list.
  EXPECT_TRUE(BidListFile::Exists(m_scratch.Folder()));
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kClassicBidList.fileName) / "keep"), "kept");
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{kClassicBidList.fileName});
}

// A list that is no regular file is named as such in either format, one that cannot be read
// otherwise gets the general words; nothing is written or made in its place, and no call waits
// for it (a link to nothing is not taken for a file that another process has just created).
TEST_F(BidListFileTest, a_list_that_cannot_be_read_is_told_why_and_left_as_it_is) {
  for (const ListStandInCase& c : kListStandIns) {
    ScratchDir scratch;
    scratch.SetProtocol(c.protocol);
    const fs::path list = BidListFile::PathIn(scratch.Folder());
    MakeStandIn(list, c.standIn);
    // Each call has to refuse: the lambda returns words for the first that does not, and an empty
    // string if they all did. Read must also give the reason that the case expects.
    const std::string wrong = CheckStandIn(scratch.Path(), c.standIn, [&]() -> std::string {
      std::string failure;
      if (BidListFile::Read(scratch.Folder(), &failure)) return "read as a list";
      if (failure != c.told) return "told \"" + failure + "\"";
      if (BidListFile::Write(scratch.Folder(), GoldenSlots(), BlankRowForm::Long)) return "written";
      if (BidListFile::Modify(scratch.Folder(), BlankRowForm::Long, [](BidSlots&) {})) {
        return "modified";
      }
      if (BidListFile::HasLiveRow(scratch.Folder())) return "has a live row";
      return "";
    });
    EXPECT_EQ(wrong, "") << c.name;
    EXPECT_TRUE(IsStandIn(list, c.standIn)) << c.name;
    EXPECT_EQ(FolderEntries(scratch.Path()), std::vector<std::string>{list.filename()}) << c.name;
  }
  // A list that is read, the one a missing list is made into included, leaves the words alone.
  std::string failure = "as it was";
  // The text is left alone on success, so callers must go by the result and not by whether the
  // text is empty.
  EXPECT_TRUE(BidListFile::Read(m_scratch.Folder(), &failure));
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), kTelescopeLine);
  EXPECT_EQ(BidListFile::Read(m_scratch.Folder(), &failure)->at(0), Telescope());
  EXPECT_EQ(failure, "as it was");
}

TEST_F(BidListFileTest, replacement_keeps_the_permission_bits_of_the_old_file) {
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), "");
  // Write puts a new file in the place of the old one, so the old permission bits have to be
  // carried over.
  fs::permissions(m_scratch.File(kClassicBidList.fileName), fs::perms(0640));
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  EXPECT_EQ(fs::status(m_scratch.File(kClassicBidList.fileName)).permissions(), fs::perms(0640));
}

// The lock tests hold a lock on bid.txt themselves, as another program would, and wait (with
// a generous deadline) until the kernel lists the call under test as waiting for it.

TEST_F(BidListFileTest, reader_waits_while_a_writer_holds_the_file) {
  // WaitUntilSomeoneWaitsForLock depends on the kernel's list of locks; without it the test could
  // not tell a waiting reader from a slow one.
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "the kernel lists no locks here";
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName),
                        ReadGolden("bid_short_blanks.txt"));
  const int fd = ::open(m_scratch.File(kClassicBidList.fileName).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file, not to the process, so this descriptor blocks the one
  // that Read opens on another thread just as a second program would.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Half of a new list, written in place, as a writer without atomic replacement would leave it.
  const std::string newList = ReadGolden("bid_long_blanks.txt");
  ASSERT_EQ(::ftruncate(fd, 0), 0);
  // The first row takes 76 bytes, so 150 ends inside the blank second row and the telescope of row
  // 3 is still missing. A reader that did not wait would get a wrong list.
  ASSERT_EQ(::write(fd, newList.data(), 150), 150);

  // launch::async gives the call its own thread. A deferred call would start only at get(), and
  // nothing would be waiting for the lock until then.
  auto reader =
      std::async(std::launch::async, [this] { return BidListFile::Read(m_scratch.Folder()); });
  const bool waited =
      WaitUntilSomeoneWaitsForLock(FileInode(m_scratch.File(kClassicBidList.fileName)));
  // No ASSERT from here until the lock is released: the reader would wait for ever.
  EXPECT_EQ(::write(fd, newList.data() + 150, newList.size() - 150),
            static_cast<ssize_t>(newList.size() - 150));
  ::close(fd);  // releases the lock
  const std::optional<BidSlots> slots = reader.get();

  EXPECT_TRUE(waited) << "the reader never waited for the lock";
  ASSERT_TRUE(slots.has_value());
  EXPECT_EQ(*slots, GoldenSlots());
}

TEST_F(BidListFileTest, writer_waits_while_a_reader_holds_the_file) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "the kernel lists no locks here";
  const std::string oldList = ReadGolden("bid_short_blanks.txt");
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), oldList);
  const int fd = ::open(m_scratch.File(kClassicBidList.fileName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A shared lock lets other shared locks in, so a writer that waits here must be asking for an
  // exclusive one.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);

  auto writer = std::async(std::launch::async, [this] {
    return BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long);
  });
  const bool waited =
      WaitUntilSomeoneWaitsForLock(FileInode(m_scratch.File(kClassicBidList.fileName)));
  // Taken while the writer still waits: the old list must be there in full, neither cut short nor
  // replaced.
  const std::string whileReading = ScratchDir::ReadFile(m_scratch.File(kClassicBidList.fileName));
  ::close(fd);
  const bool written = writer.get();

  EXPECT_TRUE(waited) << "the writer never waited for the lock";
  EXPECT_EQ(whileReading, oldList);
  EXPECT_TRUE(written);
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kClassicBidList.fileName)),
            ReadGolden("bid_long_blanks.txt"));
}

TEST_F(BidListFileTest, reader_waiting_on_a_replaced_file_reads_the_new_one) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "the kernel lists no locks here";
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), "");
  const int fd = ::open(m_scratch.File(kClassicBidList.fileName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const ino_t oldInode = FileInode(m_scratch.File(kClassicBidList.fileName));

  auto reader =
      std::async(std::launch::async, [this] { return BidListFile::Read(m_scratch.Folder()); });
  const bool waited = WaitUntilSomeoneWaitsForLock(oldInode);
  ScratchDir::WriteFile(m_scratch.File("new-list"), ReadGolden("bid_long_blanks.txt"));
  // The reader has the old, empty file open. Once it gets the lock it must notice that the name
  // now leads to another file and start again there; if it read on, it would return five blank
  // rows. The rename therefore comes before the lock is released.
  fs::rename(m_scratch.File("new-list"), m_scratch.File(kClassicBidList.fileName));
  ::close(fd);
  const std::optional<BidSlots> slots = reader.get();

  EXPECT_TRUE(waited) << "the reader never waited for the lock";
  ASSERT_TRUE(slots.has_value());
  EXPECT_EQ(*slots, GoldenSlots());
}

// Modify: the read and the write of one edit fall under one exclusive lock.

TEST_F(BidListFileTest, modify_edits_the_rows_on_disk_and_writes_the_requested_blank_form) {
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  BidSlots seen;
  ASSERT_TRUE(BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Short, [&](BidSlots& rows) {
    seen = rows;
    rows[2] = BidSlot{};
  }));
  EXPECT_EQ(seen, GoldenSlots());
  const std::string shortBlank = std::string(10, ' ') + "\r\n";
  // Untouched blank rows change form too: the whole list is written in the form asked for, not
  // just the edited row.
  EXPECT_EQ(
      ScratchDir::ReadFile(m_scratch.File(kClassicBidList.fileName)),
      std::string(kTestItemLine) + "\r\n" + shortBlank + shortBlank + shortBlank + shortBlank);
}

TEST_F(BidListFileTest, modify_of_an_unreadable_file_edits_and_writes_nothing) {
  fs::create_directory(m_scratch.File(kClassicBidList.fileName));
  // Without rows to read the edit must not run, or it would work on rows that are not the list's
  // and could save them over it.
  bool edited = false;
  EXPECT_FALSE(BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Short,
                                   [&](BidSlots&) { edited = true; }));
  EXPECT_FALSE(edited);
  EXPECT_TRUE(fs::is_directory(m_scratch.File(kClassicBidList.fileName)));
}

// Another program is halfway through its own write (holds the lock) when Modify starts: Modify
// waits, then edits the rows that program wrote, so both changes are in the file.
TEST_F(BidListFileTest, modify_waiting_for_another_writer_edits_what_that_writer_wrote) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "the kernel lists no locks here";
  BidSlots before;
  before[0] = TestItem();
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), before, BlankRowForm::Long));
  const int fd = ::open(m_scratch.File(kClassicBidList.fileName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  auto modifier = std::async(std::launch::async, [this] {
    return BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Short,
                               [](BidSlots& rows) { rows[0] = BidSlot{}; });
  });
  const bool waited =
      WaitUntilSomeoneWaitsForLock(FileInode(m_scratch.File(kClassicBidList.fileName)));
  // The other program's write: the old row and a new one, renamed over the name.
  BidSlots added = before;
  // Row 4 is the other writer's change, row 1 is Modify's. Had Modify read the list before it
  // waited, it would write back its stale rows and row 4 would be lost.
  added[3] = Telescope();
  std::string contents;
  // Built by hand with FormatLine, because Write would wait for the lock that this test holds.
  for (const BidSlot& row : added)
    contents += BidListFile::FormatLine(row, BlankRowForm::Long, kClassicBidList) + "\r\n";
  ScratchDir::WriteFile(m_scratch.File("other-writer"), contents);
  fs::rename(m_scratch.File("other-writer"), m_scratch.File(kClassicBidList.fileName));
  ::close(fd);
  const bool modified = modifier.get().saved;

  EXPECT_TRUE(waited) << "Modify never waited for the lock";
  EXPECT_TRUE(modified);
  const std::optional<BidSlots> after = BidListFile::Read(m_scratch.Folder());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, (BidSlots{BidSlot{}, BidSlot{}, BidSlot{}, Telescope(), BidSlot{}}));
}

// Two writers that each add one to a number of row 1 many times: with the read and the write
// apart, increments of one would be written over by the other.
TEST_F(BidListFileTest, concurrent_modifications_are_never_lost) {
  BidSlots start;
  start[0] = Telescope();
  start[0].maxBidDollars = 0;
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), start, BlankRowForm::Long));
  constexpr int kEach = 60;
  // Counts the edits that Modify reported as saved. Checked against 120, as the number in the file
  // is, it tells a refused edit from one that was saved and then overwritten.
  const auto increment = [this] {
    int done = 0;
    for (int i = 0; i < kEach; ++i) {
      done += BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Long,
                                  [](BidSlots& rows) { ++rows[0].maxBidDollars; })
                  ? 1
                  : 0;
    }
    return done;
  };
  auto first = std::async(std::launch::async, increment);
  auto second = std::async(std::launch::async, increment);
  EXPECT_EQ(first.get() + second.get(), 2 * kEach);
  const std::optional<BidSlots> after = BidListFile::Read(m_scratch.Folder());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ((*after)[0].maxBidDollars, 2 * kEach);
}

// A reader that finds the file replaced after each wait opens and locks it again, for as long
// as writers keep finishing within a few seconds, not for a fixed number of tries.
TEST_F(BidListFileTest, reader_follows_a_long_run_of_replacements) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "the kernel lists no locks here";
  ScratchDir::WriteFile(m_scratch.File(kClassicBidList.fileName), "");
  // held is the lock on whichever file has the name at the moment; it passes from file to file in
  // the loop.
  int held = ::open(m_scratch.File(kClassicBidList.fileName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto reader =
      std::async(std::launch::async, [this] { return BidListFile::Read(m_scratch.Folder()); });
  constexpr int kReplacements = 120;
  int replaced = 0;
  for (; replaced < kReplacements; ++replaced) {
    // A result this early means that the reader gave up or read one of the empty files; the loop
    // ends so that the lock is still released below.
    if (reader.wait_for(std::chrono::seconds{0}) == std::future_status::ready) break;
    // The inode is looked up afresh each time, so this waits until the reader has caught up with
    // the newest file.
    if (!WaitUntilSomeoneWaitsForLock(FileInode(m_scratch.File(kClassicBidList.fileName)))) break;
    // The next writer: a new file, locked before it takes the name, as our writers do.
    ScratchDir::WriteFile(m_scratch.File("next"), "");
    const int next = ::open(m_scratch.File("next").c_str(), O_RDONLY | O_CLOEXEC);
    // Leaves the loop and not the test: returning with the lock held would block in the future's
    // destructor, which waits for the reader.
    if (next < 0 || ::flock(next, LOCK_EX) != 0) break;
    // Rename first, then close: when the reader is let in, the name already leads to the next
    // file, which is locked. In the other order it could read the empty file as the list.
    fs::rename(m_scratch.File("next"), m_scratch.File(kClassicBidList.fileName));
    ::close(held);
    held = next;
  }
  // The last replacement holds the list and is not locked.
  ScratchDir::WriteFile(m_scratch.File("last"), ReadGolden("bid_long_blanks.txt"));
  fs::rename(m_scratch.File("last"), m_scratch.File(kClassicBidList.fileName));
  ::close(held);
  const std::optional<BidSlots> slots = reader.get();
  EXPECT_EQ(replaced, kReplacements);
  ASSERT_TRUE(slots.has_value()) << "the reader gave up after " << replaced << " replacements";
  EXPECT_EQ(*slots, GoldenSlots());
}

TEST_F(BidListFileTest, reads_under_looping_writers_are_whole_and_never_give_up) {
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  std::atomic<bool> stop = false;
  // Both writers store the same rows and differ in the blank form, so a read must equal
  // GoldenSlots whichever of them wrote last.
  const auto writer = [this, &stop](BlankRowForm form) {
    while (!stop) BidListFile::Write(m_scratch.Folder(), GoldenSlots(), form);
  };
  auto longWriter = std::async(std::launch::async, writer, BlankRowForm::Long);
  auto shortWriter = std::async(std::launch::async, writer, BlankRowForm::Short);
  int failed = 0, torn = 0;
  // A read that keeps losing the race to the writers follows them for up to five seconds, so on
  // a loaded machine 300 reads could take many minutes: the reads also stop after 20 s.
  const auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds{20};
  for (int read = 0; read < 300 && std::chrono::steady_clock::now() < readUntil; ++read) {
    const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
    if (!slots)
      ++failed;
    else if (*slots != GoldenSlots())
      ++torn;
  }
  // Set before get(), which would otherwise wait for ever on a loop that has no other end.
  stop = true;
  longWriter.get();
  shortWriter.get();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
}

TEST_F(BidListFileTest, stamp_changes_with_every_write_and_edit_but_not_with_a_read) {
  EXPECT_EQ(BidListFile::Stamp(m_scratch.Folder()), BidListFileStamp{});  // no file yet
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  const BidListFileStamp written = BidListFile::Stamp(m_scratch.Folder());
  EXPECT_NE(written, BidListFileStamp{});
  // Neither Read nor HasLiveRow may change the stamp, or a program that compares stamps would take
  // its own reading for a change.
  ASSERT_TRUE(BidListFile::Read(m_scratch.Folder()).has_value());
  EXPECT_TRUE(BidListFile::HasLiveRow(m_scratch.Folder()));
  EXPECT_EQ(BidListFile::Stamp(m_scratch.Folder()), written);
  // The same bytes again: the stamp has to show that the file was replaced, not that its contents
  // differ.
  ASSERT_TRUE(
      BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));  // same contents
  const BidListFileStamp rewritten = BidListFile::Stamp(m_scratch.Folder());
  EXPECT_NE(rewritten, written);
  {
    // The braces close the stream, and so write the byte out, before the stamp is taken again.
    std::ofstream editor(m_scratch.File(kClassicBidList.fileName),
                         std::ios::app | std::ios::binary);
    editor << "x";  // an editor writing in place keeps the inode
  }
  // The same inode after an edit in place shows that the stamp cannot rest on the inode alone.
  EXPECT_EQ(FileInode(m_scratch.File(kClassicBidList.fileName)), rewritten.inode);
  EXPECT_NE(BidListFile::Stamp(m_scratch.Folder()), rewritten);
}

TEST_F(BidListFileTest, write_removes_only_our_own_leftover_temporary_files) {
  // A leftover is bid.txt, a point and six letters or digits, so the first two go. The others
  // stay: five characters, a hyphen among six, seven characters, another file's name, and a name
  // with something before it.
  for (const char* name : {"bid.txt.Ab12Cd", "bid.txt.000000", "bid.txt.Ab12C", "bid.txt.Ab12C-",
                           "bid.txt.Ab12Cde", "wor.txt.Ab12Cd", "xbid.txt.Ab12Cd"}) {
    ScratchDir::WriteFile(m_scratch.File(name), "left over");
  }
  // This name and the link's have the right shape, but a folder and a symbolic link are not taken
  // for leftovers. The link points to a file that is removed, and stays behind all the same.
  fs::create_directory(m_scratch.File("bid.txt.Zz99Zz"));
  fs::create_symlink("bid.txt.Ab12Cd", m_scratch.File("bid.txt.Link00"));
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  EXPECT_EQ(FolderEntries(m_scratch.Path()),
            (std::vector<std::string>{"bid.txt", "bid.txt.Ab12C", "bid.txt.Ab12C-",
                                      "bid.txt.Ab12Cde", "bid.txt.Link00", "bid.txt.Zz99Zz",
                                      "wor.txt.Ab12Cd", "xbid.txt.Ab12Cd"}));
}

}  // namespace
}  // namespace kestrim
