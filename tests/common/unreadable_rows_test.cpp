// Rows and files the bid list reader cannot take: they are never bid on and never lost. An
// unreadable row goes back byte for byte on every rewrite; a file that is no list is copied
// aside before it is replaced; CR alone and LF alone end lines as CR LF does.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/bid_list_file.h"
#include "file_test_helpers.h"
#include "scratch_dir.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace unreadable_rows_test {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::InScratchDir;
using testing::ScratchDir;
using namespace std::string_literals;

const std::string kWatchLine =
    "2222222222Old pocket watch                        V^40^0^2026^7^30^20^0^0^15^";
const std::string kClockLine =
    "3333333333Walnut mantel clock                     V^25^50^2026^8^1^12^0^0^5^";

const std::string kTelescopeLine =
    "1234567890Vintage brass telescope with tripod     V^25^5^2026^12^24^18^30^0^15^";

// The row an edit puts in: read from its line by the reader under test.
BidSlot Telescope() { return BidListFile::ParseLine(kTelescopeLine, kClassicBidList); }

// The lines as a file: each ended by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

class UnreadableRows : public InScratchDir {
 protected:
  fs::path ListPath() const { return m_scratch.File(kClassicBidList.fileName); }
  void WriteList(const std::string& contents) const { ScratchDir::WriteFile(ListPath(), contents); }
  std::string List() const { return ScratchDir::ReadFile(ListPath()); }
  BidListRewrite PutTelescopeIn(std::size_t row, BlankRowForm form = BlankRowForm::Long) const {
    return BidListFile::Modify(m_scratch.Folder(), form,
                               [row](BidSlots& rows) { rows[row] = Telescope(); });
  }
};

TEST_F(UnreadableRows, carriage_returns_and_line_feeds_alone_end_lines) {
  struct Case {
    const char* what;
    std::string contents;
  };
  const Case cases[] = {
      {.what = "CR LF", .contents = kWatchLine + "\r\n" + kClockLine + "\r\n"},
      {.what = "CR only", .contents = kWatchLine + "\r" + kClockLine + "\r"},
      {.what = "LF only", .contents = kWatchLine + "\n" + kClockLine + "\n"},
      {.what = "mixed, no last end", .contents = kWatchLine + "\r" + kClockLine},
  };
  for (const Case& c : cases) {
    WriteList(c.contents);
    const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
    ASSERT_TRUE(slots.has_value()) << c.what;
    EXPECT_EQ((*slots)[0].itemNumber, "2222222222") << c.what;
    EXPECT_EQ((*slots)[1].itemNumber, "3333333333") << c.what;
    EXPECT_EQ((*slots)[1].leadTime, 5) << c.what;
    EXPECT_EQ((*slots)[2], BidSlot{}) << c.what;
    // A row added beside them keeps both: the rewrite is the same whatever ended the lines.
    ASSERT_TRUE(PutTelescopeIn(2, BlankRowForm::Short)) << c.what;
    EXPECT_EQ(List(),
              Lines({kWatchLine, kClockLine,
                     BidListFile::FormatLine(Telescope(), BlankRowForm::Short, kClassicBidList),
                     std::string(10, ' '), std::string(10, ' ')}))
        << c.what;
  }
}

// Whatever an edit puts in the place of an unreadable row, the row goes back as it was, in
// either blank form, and the rows around it are edited as asked.
TEST_F(UnreadableRows, every_rewrite_puts_an_unreadable_row_back_byte_for_byte) {
  const std::string item = "1234567890Vintage brass telescope with tripod     V";
  const std::string damaged[] = {
      item + "^99999999999999999999^5^2026^12^24^18^30^0^15^",
      item + "^-5^-3^",
      item + "^25^5^2026^12^24^18^30^0^-7^",
      item + "^25^5^2026^12^24^18^30^0^99999999999^",
      item + "^25^5^2026^12^24^18^30^0^100^",
      std::string(10, '\0') + item.substr(10) + "^25^5^2026^12^24^18^30^0^15^",
      "garbage \x01\xff\x7f bytes",
  };
  for (const std::string& line : damaged) {
    for (const BlankRowForm form : {BlankRowForm::Long, BlankRowForm::Short}) {
      WriteList(Lines({kWatchLine, line, kClockLine}));
      const BidListRewrite rewrite =
          BidListFile::Modify(m_scratch.Folder(), form, [](BidSlots& rows) {
            EXPECT_TRUE(rows[1].IsBlank());
            EXPECT_TRUE(rows[1].IsUnreadable());
            rows[0] = BidSlot{};  // as the bidder does after its attempt
            rows[1] = Telescope();
            rows[3] = Telescope();
          });
      ASSERT_TRUE(rewrite.saved) << line;
      EXPECT_FALSE(rewrite.keptCopy.has_value()) << line;
      const std::string blank = BidListFile::FormatLine(BidSlot{}, form, kClassicBidList);
      EXPECT_EQ(List(), Lines({blank, line, kClockLine,
                               BidListFile::FormatLine(Telescope(), form, kClassicBidList), blank}))
          << line;
      // And again: the row reads as it did, and stays.
      ASSERT_TRUE(PutTelescopeIn(1));
      EXPECT_NE(List().find(Lines({"", line})), std::string::npos) << line;
    }
  }
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{"bid.txt"});
}

TEST_F(UnreadableRows, rows_that_cannot_be_read_are_named_by_row_and_file) {
  WriteList(Lines({kWatchLine, "V^-5^-3^", kClockLine, "", "x^1^"}));
  const std::optional<BidSlots> slots = BidListFile::Read(m_scratch.Folder());
  ASSERT_TRUE(slots.has_value());
  EXPECT_EQ(UnreadableRowMessage(2, kClassicBidList),
            "ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS");
  EXPECT_EQ(UnreadableRowsMessage(*slots, kClassicBidList),
            "ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS; "
            "ROW 5 OF bid.txt CANNOT BE READ - KEPT AS IT IS");
}

// A file that is no list (binary garbage, more than five rows, a row too long to keep) is left
// alone while nothing changes, and copied aside, owner-only, before a change replaces it.
TEST_F(UnreadableRows, a_file_that_is_no_list_is_copied_aside_before_it_is_replaced) {
  const std::string blank(10, ' ');
  const std::string longBlank = std::string(100, ' ') + "^";
  const std::string tooLong = "1234567890" + std::string(5000, 'x');
  const std::string telescope =
      BidListFile::FormatLine(Telescope(), BlankRowForm::Long, kClassicBidList);
  struct Case {
    const char* what;
    std::string contents;
    std::string rewritten;  // after the telescope was put in row 3
  };
  const Case cases[] = {
      {.what = "binary garbage",
       .contents = "\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\n\x03\0>\0\x01\0\0\0"s,
       .rewritten = Lines({"\x7f"
                           "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0"s,
                           "\x03\0>\0\x01\0\0\0"s, telescope, longBlank, longBlank})},
      {.what = "notes after the fifth row",
       .contents = Lines({kWatchLine, blank, blank, blank, blank, "remember the pen"}),
       .rewritten = Lines({kWatchLine, longBlank, telescope, longBlank, longBlank})},
      {.what = "a row too long to keep",
       .contents = Lines({kWatchLine, tooLong}),
       .rewritten = Lines({kWatchLine, longBlank, telescope, longBlank, longBlank})},
  };
  for (const Case& c : cases) {
    fs::remove_all(m_scratch.Path());
    fs::create_directories(m_scratch.Path());
    WriteList(c.contents);

    const BidListRewrite unchanged =
        BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Long, [](BidSlots&) {});
    EXPECT_TRUE(unchanged.saved) << c.what;
    EXPECT_FALSE(unchanged.keptCopy.has_value()) << c.what;
    EXPECT_EQ(List(), c.contents) << c.what << ": rewritten without a change";

    const BidListRewrite changed = PutTelescopeIn(2);
    ASSERT_TRUE(changed.saved) << c.what;
    ASSERT_TRUE(changed.keptCopy.has_value()) << c.what;
    EXPECT_EQ(*changed.keptCopy, m_scratch.File("bid.txt.unreadable-1")) << c.what;
    EXPECT_EQ(ScratchDir::ReadFile(*changed.keptCopy), c.contents) << c.what;
    struct stat info {};
    ASSERT_EQ(::stat(changed.keptCopy->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << c.what;
    EXPECT_EQ(List(), c.rewritten) << c.what;
    EXPECT_EQ(KeptCopyMessage(*changed.keptCopy, kClassicBidList),
              "bid.txt COULD NOT BE READ AS A BID LIST - A COPY IS KEPT AS " +
                  changed.keptCopy->string());

    // The next copy takes the next name; the first stays as it was.
    WriteList(c.contents);
    const BidListRewrite again = PutTelescopeIn(3);
    ASSERT_TRUE(again.keptCopy.has_value()) << c.what;
    EXPECT_EQ(*again.keptCopy, m_scratch.File("bid.txt.unreadable-2")) << c.what;
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("bid.txt.unreadable-1")), c.contents);
  }
}

// An edit over the only row, which cannot be read, changes nothing: nothing is written.
TEST_F(UnreadableRows, an_edit_over_the_only_unreadable_row_writes_nothing) {
  WriteList("V^-5^-3^\r\n");
  const BidListRewrite rewrite = PutTelescopeIn(0);
  EXPECT_TRUE(rewrite.saved);
  EXPECT_FALSE(rewrite.keptCopy.has_value());
  EXPECT_EQ(List(), "V^-5^-3^\r\n");
  EXPECT_EQ(FolderEntries(m_scratch.Path()), std::vector<std::string>{"bid.txt"});
}

}  // namespace unreadable_rows_test
}  // namespace kestrim
