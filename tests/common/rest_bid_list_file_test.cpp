// The REST folders' bid list, bid-rest.txt: the classic rows with a 12-character item column.
// Its lines as read and written, its golden files, and that a program using it leaves bid.txt
// alone while a classic one still writes bid.txt byte for byte as before.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/bid_list_file.h"
#include "file_test_helpers.h"
#include "scratch_dir.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_bid_list_file_test {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ReadGolden;
using testing::ScratchDir;

// Padded to the full 40-character description column, so lines can be built by plain concatenation
// and the flag lands in the right place.
const std::string kDescription = "Vintage brass telescope with tripod     ";
// Nine values between ten carets: dollars, cents, year, month, day, hour, minute, second and lead
// time. They are written without leading zeros.
const std::string kNumbers = "^25^5^2026^12^24^18^30^0^15^";

// Must stay in step with kDescription and kNumbers: item column + kDescription + "V" + kNumbers is
// expected to parse to exactly this slot and to be written from it.
BidSlot Row(const std::string& item) {
  return BidSlot{.itemNumber = item,
                 .statusFlag = 'V',
                 .description = kDescription,
                 .maxBidDollars = 25,
                 .maxBidCents = 5,
                 .end = DateTime(2026, 12, 24, 18, 30, 0),
                 .leadTime = 15};
}

// The item fills all twelve columns, so its line has no padding between item and description.
BidSlot TestItem() {
  return BidSlot{.itemNumber = "110000000001",
                 .statusFlag = 'V',
                 .description = "***THIS IS A TEST***THIS IS A TEST******",
                 .maxBidDollars = 1,
                 .maxBidCents = 0,
                 .end = DateTime(2029, 9, 9, 9, 9, 9),
                 .leadTime = 15};
}

// A blank row of a REST list.
BidSlot Blank() { return BlankSlot(kRestBidList); }

// The rows of both REST golden files: a twelve-digit item, a ten-digit one, three blanks.
BidSlots GoldenSlots() {
  // A blank stands between the two items, so a reader that skipped blank rows would move the
  // second item up and fail the comparison.
  return BidSlots{TestItem(), Blank(), Row("1000000001"), Blank(), Blank()};
}

class RestBidListFile : public testing::InScratchDir {
 protected:
  // Set before each test body runs, so every m_scratch.Folder() in these tests works on the REST
  // list.
  RestBidListFile() { m_scratch.SetProtocol(SiteProtocolKind::Rest); }
};

TEST_F(RestBidListFile, format_follows_the_folders_protocol) {
  EXPECT_EQ(BidListFormatOf(SiteProtocolKind::Classic).fileName, std::string("bid.txt"));
  EXPECT_EQ(BidListFormatOf(SiteProtocolKind::Classic).itemWidth, 10u);
  EXPECT_EQ(BidListFormatOf(SiteProtocolKind::Rest).fileName, std::string("bid-rest.txt"));
  EXPECT_EQ(BidListFormatOf(SiteProtocolKind::Rest).itemWidth, 12u);
  // The folder itself, not just the protocol value, must lead to the REST name; the tests below
  // rely on this.
  EXPECT_EQ(BidListFile::FileName(m_scratch.Folder()), std::string("bid-rest.txt"));
  EXPECT_EQ(BlankItemNumber(m_scratch.Folder().ListFormat()), std::string(12, ' '));
  EXPECT_EQ(BlankSlot(m_scratch.Folder().ListFormat()).itemNumber, std::string(12, ' '));
}

TEST_F(RestBidListFile, lines_read_as_rows_or_blank) {
  // Counting from 0, the item takes columns 0 to 11, the description 12 to 51, the flag 52, and
  // the first caret stands at 53. A classic row has that caret at 51.
  const std::string twelve = "110000000001" + kDescription + "V";
  const std::string ten = "1000000001  " + kDescription + "V";
  // A space as the flag still makes a readable row; it is neither blank nor unreadable.
  BidSlot unverified = Row("110000000001");
  unverified.statusFlag = ' ';
  struct Case {
    const char* what;
    std::string line;
    BidSlot expected = Blank();
    bool unreadable = false;  // then the slot holds the line, blank otherwise
  };
  // Twelve spaces in the item column make a row blank whatever follows. The faulty items are all
  // twelve characters wide, as in "11000000\n001" (8 + 1 + 3), so the columns after them line up
  // and only the item's content can cause the rejection. An item has ten or twelve digits, so
  // eleven are refused. 31 April and cents 100 are well-formed numbers that fail on their range.
  const Case cases[] = {
      {.what = "twelve digits", .line = twelve + kNumbers, .expected = Row("110000000001")},
      {.what = "ten digits, padding dropped",
       .line = ten + kNumbers,
       .expected = Row("1000000001")},
      {.what = "leading spaces in fields",
       .line = twelve + "^ 25^  5^2026^12^24^18^30^0^ 15^",
       .expected = Row("110000000001")},
      {.what = "text after the tenth caret",
       .line = twelve + kNumbers + "more^7^",
       .expected = Row("110000000001")},
      {.what = "flag not set",
       .line = "110000000001" + kDescription + " " + kNumbers,
       .expected = unverified},
      {.what = "empty", .line = "", .expected = Blank()},
      {.what = "short blank", .line = std::string(12, ' '), .expected = Blank()},
      {.what = "long blank", .line = std::string(102, ' ') + "^", .expected = Blank()},
      {.what = "twelve spaces then anything",
       .line = std::string(12, ' ') + "V^1^2^3^",
       .expected = Blank()},
      // A bid.txt line has its first caret two columns early: it is no REST row.
      {.what = "classic row",
       .line = "1234567890" + kDescription + "V" + kNumbers,
       .unreadable = true},
      {.what = "cut off in the numbers", .line = twelve + "^25^5^2026^12^24^", .unreadable = true},
      {.what = "letter in a number",
       .line = twelve + "^2x5^5^2026^12^24^18^30^0^15^",
       .unreadable = true},
      {.what = "31 April", .line = twelve + "^25^5^2026^4^31^18^30^0^15^", .unreadable = true},
      {.what = "cents 100", .line = twelve + "^25^100^2026^12^24^18^30^0^15^", .unreadable = true},
      {.what = "line feed in the item",
       .line = "11000000\n001" + kDescription + "V" + kNumbers,
       .unreadable = true},
      {.what = "carriage return as the flag",
       .line = "110000000001" + kDescription + "\r" + kNumbers,
       .unreadable = true},
      {.what = "eleven digits",
       .line = "11000000000 " + kDescription + "V" + kNumbers,
       .unreadable = true},
      {.what = "a blank inside the item",
       .line = "10000 00001 " + kDescription + "V" + kNumbers,
       .unreadable = true},
  };
  for (const Case& c : cases) {
    BidSlot expected = c.expected;
    // An unreadable row is expected to be a blank slot that carries its raw line unchanged, so the
    // text is not lost.
    if (c.unreadable) expected.unreadableLine = c.line;
    EXPECT_EQ(BidListFile::ParseLine(c.line, kRestBidList), expected) << c.what;
  }
}

TEST_F(RestBidListFile, rows_are_written_with_a_twelve_character_item_column) {
  // Thirteen digits, one more than the column holds: the last is cut so that the columns behind it
  // do not shift.
  BidSlot broken = Row("1234567890123");  // too long
  // Carriage return and line feed each become one space, giving "Short  title" with 12 characters,
  // and 28 more spaces fill the column to 40. A break left in would split the row into two lines.
  broken.description = "Short\r\ntitle";
  struct Case {
    const char* what;
    BidSlot slot;
    BlankRowForm form;
    std::string line;
  };
  // The form matters for blank rows only; a row with an item is written in full under either. A
  // long blank is 102 spaces and a caret, a short one just the twelve spaces of the item column.
  const Case cases[] = {
      {.what = "twelve digits",
       .slot = Row("110000000001"),
       .form = BlankRowForm::Long,
       .line = "110000000001" + kDescription + "V" + kNumbers},
      {.what = "ten digits padded",
       .slot = Row("1000000001"),
       .form = BlankRowForm::Short,
       .line = "1000000001  " + kDescription + "V" + kNumbers},
      {.what = "too long an item is cut, a line break is a blank",
       .slot = broken,
       .form = BlankRowForm::Long,
       .line = "123456789012Short  title" + std::string(28, ' ') + "V" + kNumbers},
      {.what = "long blank",
       .slot = Blank(),
       .form = BlankRowForm::Long,
       .line = std::string(102, ' ') + "^"},
      {.what = "short blank",
       .slot = Blank(),
       .form = BlankRowForm::Short,
       .line = std::string(12, ' ')},
      // Made while the classic format was in use: blank all the same.
      {.what = "ten-space blank",
       .slot = BidSlot{.itemNumber = std::string(10, ' ')},
       .form = BlankRowForm::Short,
       .line = std::string(12, ' ')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BidListFile::FormatLine(c.slot, c.form, kRestBidList), c.line) << c.what;
  }
}

TEST_F(RestBidListFile, written_file_matches_the_golden_file_of_each_blank_form_and_reads_back) {
  struct Case {
    BlankRowForm form;
    const char* golden;
  };
  const Case cases[] = {
      {.form = BlankRowForm::Long, .golden = "bid_rest_long_blanks.txt"},
      {.form = BlankRowForm::Short, .golden = "bid_rest_short_blanks.txt"},
  };
  for (const Case& c : cases) {
    // ASSERT, because after a failed write the comparisons below would look at no file or at the
    // previous case's.
    ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), c.form)) << c.golden;
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt")), ReadGolden(c.golden))
        << c.golden;
    const std::optional<BidSlots> read = BidListFile::Read(m_scratch.Folder());
    ASSERT_TRUE(read.has_value()) << c.golden;
    // Both forms must read back to the same slots: the blank form is a matter of the file and
    // leaves no trace in the rows.
    EXPECT_EQ(*read, GoldenSlots()) << c.golden;
  }
}

TEST_F(RestBidListFile, live_row_has_its_flag_two_columns_further_on) {
  // The numbers of TestItem(), so the cases differ only in the item and the flag.
  const std::string numbers = "^1^0^2029^9^9^9^9^9^15^";
  struct Case {
    const char* what;
    std::string line;
    bool live;
  };
  // The flag is expected at column 52. In the classic row the V is at 50, the first caret at 51
  // and the 1 of the dollars at 52, so it does not count as live.
  const Case cases[] = {
      {.what = "twelve digits",
       .line = "110000000001" + kDescription + "V" + numbers,
       .live = true},
      {.what = "ten digits", .line = "1000000001  " + kDescription + "V" + numbers, .live = true},
      {.what = "flag a space",
       .line = "110000000001" + kDescription + " " + numbers,
       .live = false},
      {.what = "classic row", .line = "1234567890" + kDescription + "V" + numbers, .live = false},
      {.what = "letter among the first nine",
       .line = "1100a0000001" + kDescription + "V" + numbers,
       .live = false},
  };
  for (const Case& c : cases) {
    // The file holds this case's single row and no others, so the result depends on that row
    // alone.
    ScratchDir::WriteFile(m_scratch.File("bid-rest.txt"), c.line + "\r\n");
    EXPECT_EQ(BidListFile::HasLiveRow(m_scratch.Folder()), c.live) << c.what;
  }
}

// Contents alone would miss a rewrite with the same bytes. A new file renamed over the old one
// shows in the inode, a rewrite in place in the modification time.
struct FileState {
  std::string contents;
  ino_t inode = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& file) {
  struct stat info {};
  // A missing file gives the default state, so two missing files compare equal; callers make sure
  // the file exists first.
  if (::stat(file.c_str(), &info) != 0) return {};
  // The seconds are widened before the multiplication, which would overflow a 32-bit time value.
  return {.contents = ScratchDir::ReadFile(file),
          .inode = info.st_ino,
          .modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                        info.st_mtim.tv_nsec};
}

TEST_F(RestBidListFile, never_touches_bid_txt) {
  // Without a bid.txt: none is made.
  EXPECT_EQ(BidListFile::Read(m_scratch.Folder()), BlankSlots(kRestBidList));
  EXPECT_FALSE(BidListFile::HasLiveRow(m_scratch.Folder()));
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Long));
  // Row 0 gets a default slot rather than Blank(), and the write must still succeed.
  ASSERT_TRUE(BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Short,
                                  [](BidSlots& rows) { rows[0] = {}; }));
  EXPECT_TRUE(BidListFile::Exists(m_scratch.Folder()));
  // A default stamp stands for a missing file, so the written list must have a different one.
  EXPECT_NE(BidListFile::Stamp(m_scratch.Folder()), BidListFileStamp{});
  // The exact listing also shows that writing and modifying leave no temporary or lock file
  // behind.
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{"bid-rest.txt"});

  // With one, and its leftover temporary file: both stay as they are.
  ScratchDir::WriteFile(m_scratch.File("bid.txt"), ReadGolden("bid_long_blanks.txt"));
  // Cleaning up after the REST list must not sweep away another list's temporary file.
  ScratchDir::WriteFile(m_scratch.File("bid.txt.Ab12Cd"), "left over");
  // Taken after both files are in place, so any later difference comes from the REST calls below.
  const FileState classic = StateOf(m_scratch.File("bid.txt"));
  ASSERT_TRUE(BidListFile::Read(m_scratch.Folder()).has_value());
  // Row 2 still counts as live: the change above emptied only row 0.
  EXPECT_TRUE(BidListFile::HasLiveRow(m_scratch.Folder()));
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), GoldenSlots(), BlankRowForm::Short));
  // Copies the twelve-digit item into the last row, so this modification really alters the REST
  // file.
  ASSERT_TRUE(BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Long,
                                  [](BidSlots& rows) { rows[4] = rows[0]; }));
  EXPECT_EQ(StateOf(m_scratch.File("bid.txt")), classic);
  // The hyphen sorts before the dot, so bid-rest.txt comes first.
  EXPECT_EQ(FolderEntries(m_scratch.Path()),
            (std::vector<std::string>{"bid-rest.txt", "bid.txt", "bid.txt.Ab12Cd"}));
  // And without its own file the REST list is not the classic one.
  fs::remove(m_scratch.File("bid-rest.txt"));
  // bid.txt still exists here, so falling back to it would give a stamp that is not the default.
  EXPECT_EQ(BidListFile::Stamp(m_scratch.Folder()), BidListFileStamp{});
  EXPECT_FALSE(BidListFile::Exists(m_scratch.Folder()));
}

// Without the fixture, which would switch the scratch folder to REST: here scratch.Folder() is the
// classic view and restFolder the REST view of the same path.
TEST(ClassicBidListAfterRest, is_written_byte_for_byte_as_before) {
  const ScratchDir scratch;
  const DataFolder restFolder(scratch.Path(), SiteProtocolKind::Rest);
  ASSERT_EQ(BidListFile::FileName(restFolder), std::string("bid-rest.txt"));
  ASSERT_EQ(BidListFile::FileName(scratch.Folder()), std::string("bid.txt"));
  ScratchDir::WriteFile(scratch.File("bid-rest.txt"), ReadGolden("bid_rest_long_blanks.txt"));
  const FileState rest = StateOf(scratch.File("bid-rest.txt"));
  BidSlot telescope = Row("1234567890");
  BidSlot testItem = TestItem();
  // The classic item column is ten wide, so the twelve-digit number of TestItem() would not fit.
  testItem.itemNumber = "9999999999";
  // Default slots, not Blank(): the classic list must read its blanks back equal to these, while a
  // REST blank has twelve spaces.
  const BidSlots slots{testItem, BidSlot{}, telescope, BidSlot{}, BidSlot{}};
  // std::pair deduces a plain character pointer for each name, so both pairs have the same type
  // and can share one list.
  for (const auto& [form, golden] : {std::pair{BlankRowForm::Long, "bid_long_blanks.txt"},
                                     std::pair{BlankRowForm::Short, "bid_short_blanks.txt"}}) {
    ASSERT_TRUE(BidListFile::Write(scratch.Folder(), slots, form)) << golden;
    EXPECT_EQ(ScratchDir::ReadFile(scratch.File("bid.txt")), ReadGolden(golden)) << golden;
    EXPECT_EQ(BidListFile::Read(scratch.Folder()), slots) << golden;
    // Guards against the REST width leaking in: a classic item must not come back padded to
    // twelve.
    EXPECT_EQ(BidListFile::Read(scratch.Folder()).value()[0].itemNumber.size(), 10u) << golden;
  }
  // The reverse of the test above: classic writes and reads leave the REST file's bytes, inode and
  // time alone.
  EXPECT_EQ(StateOf(scratch.File("bid-rest.txt")), rest);
}

}  // namespace rest_bid_list_file_test
}  // namespace kestrim
