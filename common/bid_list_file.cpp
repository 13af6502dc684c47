#include "common/bid_list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "common/bid_field_rules.h"
#include "common/data_file_open.h"
#include "common/locked_data_file.h"
#include "common/unreadable_copy.h"

namespace kestrim {
namespace {

// Columns of a row line, counted from 0, in bid.txt (bid-rest.txt: all after the item + 2):
//   1234567890Vintage brass telescope with tripod     V^25^50^2026^12^24^18^30^0^15^
//   0         10                                      50
// The description begins where the item column ends.
constexpr std::size_t kDescriptionWidth = 40;
constexpr int kNumberFields = 9;
constexpr std::size_t kLiveItemDigits = 9;  // a live row needs digits here, not in all ten
// A long blank row: the item and description columns, the flag and the nine numbers' room.
constexpr std::size_t kLongBlankExtra = 90;

std::size_t DescriptionColumn(const BidListFormat& format) { return format.itemWidth; }
std::size_t FlagColumn(const BidListFormat& format) { return format.itemWidth + kDescriptionWidth; }
std::size_t FirstCaretColumn(const BidListFormat& format) { return FlagColumn(format) + 1; }

// No line our writers produce is longer than 103 bytes. Of a longer line only this much is
// kept; the rest is skipped up to its line end, so a huge line still counts as one row and
// costs no memory.
constexpr std::size_t kKeptLineBytes = 4096;

// A line of which only the first kKeptLineBytes were kept: its row cannot be written back whole.
bool IsTooLong(const std::string& line) { return line.size() > kKeptLineBytes; }

// The first five lines of the open file, each without its line end: CR LF as written, LF
// alone or CR alone as other editors leave them. A last line without a line end counts.
struct FileLines {
  std::vector<std::string> lines;
  // A line was longer than kKeptLineBytes, or something other than blanks and line ends
  // follows the fifth line: a rewrite could not keep all that the file holds.
  bool cut = false;
};

// The file's lines, read to its end (the bytes past the fifth line are only looked at).
// std::nullopt when the file cannot be read.
std::optional<FileLines> ReadLines(int fd) {
  FileLines file;
  std::vector<std::string>& lines = file.lines;
  std::string current;
  bool inLine = false;
  bool afterCr = false;  // the last byte was a CR: an LF right after it ends no second line
  const auto endLine = [&] {
    if (lines.size() < kBidRows) lines.push_back(std::move(current));
    current.clear();
    inLine = false;
  };
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      const bool lf = c == '\n';
      if (lf && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (lf || afterCr) {
        endLine();
      } else if (lines.size() >= kBidRows) {
        if (c != ' ') file.cut = true;
      } else {
        inLine = true;
        // One byte more than is kept marks the line as too long (IsTooLong).
        if (current.size() <= kKeptLineBytes) current.push_back(c);
        if (current.size() > kKeptLineBytes) file.cut = true;
      }
    }
    // Past the rows, the first thing that is not a blank is enough to know.
    if (file.cut && lines.size() >= kBidRows) break;
  }
  if (inLine) endLine();
  return file;
}

// The file's lines under a shared lock; std::nullopt when it cannot be opened or read, and then
// `notRegular`, when given, tells whether the name is there as no regular file.
std::optional<FileLines> ReadLockedLines(const std::filesystem::path& path,
                                         bool* notRegular = nullptr) {
  const LockedDataFile file = OpenLockedDataFile(path, DataFileLock::Shared);
  if (notRegular != nullptr) *notRegular = file.notRegular;
  if (!file.fd) return std::nullopt;
  return ReadLines(file.fd.Get());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number field: optional leading spaces, then at least one digit and nothing else, within
// the range of a 32-bit integer. "  25" gives 25; "", " ", "2x5", "-5", "5 " give nothing.
std::optional<int> ParseNumberField(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : field.substr(first)) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(value);
}

// Exactly `width` characters: cut or padded with spaces on the right. Line breaks become
// spaces, so one row always stays one line.
std::string FixedWidth(const std::string& text, std::size_t width) {
  std::string result = text.substr(0, width);
  result.resize(width, ' ');
  std::replace_if(
      result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return result;
}

// Decimal digits of the absolute value: no sign, no leading zeros ("5" for cents of 5).
std::string Digits(int value) {
  const std::int64_t wide = value;
  return std::to_string(wide < 0 ? -wide : wide);
}

bool IsLiveLine(const std::string& line, const BidListFormat& format) {
  return line.size() > FlagColumn(format) && line[FlagColumn(format)] == 'V' &&
         std::all_of(line.begin(), line.begin() + kLiveItemDigits, IsDigit);
}

}  // namespace

BidSlot BlankSlot(const BidListFormat& format) {
  BidSlot slot;
  slot.itemNumber = BlankItemNumber(format);
  return slot;
}

BidSlots BlankSlots(const BidListFormat& format) {
  BidSlots slots;
  slots.fill(BlankSlot(format));
  return slots;
}

// A line whose item column is all spaces (or that is empty) is a blank row; nothing after the
// item column is looked at. Any other line is a row only when it holds one whole: an item
// number by the field rules (IsItemNumber: no blank, NUL or other control byte in it), a "^"
// right after the flag (column 51 in bid.txt, 53 in bid-rest.txt), then nine fields each ended
// by "^" and holding optional spaces and digits only, a maximum bid and a lead time by the field
// rules and an end time that exists on the calendar, and no line break before that first "^".
// Anything else (a cut-off line, letters in a number, a date such as 31 April, a lead time of
// 100) was not written by this suite, and guessing its numbers could place a bid the user never
// asked for: it reads as an unreadable row, never bid on, kept as it is for the user to mend.
// The fields are taken from the fixed columns, so a "^" inside the description cannot shift
// them. What follows the tenth "^" is not looked at.
BidSlot BidListFile::ParseLine(const std::string& line, const BidListFormat& format) {
  const std::string_view text(line);
  const std::size_t firstCaret = FirstCaretColumn(format);
  if (text.substr(0, format.itemWidth).find_first_not_of(' ') == std::string_view::npos) {
    return BlankSlot(format);
  }
  BidSlot unreadable = BlankSlot(format);
  unreadable.unreadableLine = line;
  if (text.size() <= firstCaret || text[firstCaret] != '^') return unreadable;
  // A line break in the item, description or flag cannot be written back as it was (the writer
  // keeps each row on one line), so the row would change under a rewrite.
  if (text.substr(0, firstCaret).find_first_of("\r\n") != std::string_view::npos) {
    return unreadable;
  }
  std::string item = line.substr(0, format.itemWidth);
  if (format.dropsItemPadding) item.erase(item.find_last_not_of(' ') + 1);
  if (!IsItemNumber(item, format)) return unreadable;

  std::array<int, kNumberFields> numbers{};
  std::size_t start = firstCaret + 1;
  for (int& number : numbers) {
    const std::size_t caret = text.find('^', start);
    if (caret == std::string_view::npos) return unreadable;
    const std::optional<int> value = ParseNumberField(text.substr(start, caret - start));
    if (!value) return unreadable;
    number = *value;
    start = caret + 1;
  }

  BidSlot slot;
  slot.itemNumber = std::move(item);
  slot.description = line.substr(DescriptionColumn(format), kDescriptionWidth);
  slot.statusFlag = line[FlagColumn(format)];
  slot.maxBidDollars = numbers[0];
  slot.maxBidCents = numbers[1];
  slot.end = DateTime(numbers[2], numbers[3], numbers[4], numbers[5], numbers[6], numbers[7]);
  slot.leadTime = numbers[8];
  if (!IsMaxBid(slot.maxBidDollars, slot.maxBidCents) || !IsLeadTime(slot.leadTime) ||
      !slot.EndTime().IsValid()) {
    return unreadable;
  }
  return slot;
}

std::string BidListFile::FormatLine(const BidSlot& slot, BlankRowForm blankForm,
                                    const BidListFormat& format) {
  if (slot.unreadableLine) {
    // As read, but for line breaks, which no line as read holds: one row stays one line.
    std::string line = *slot.unreadableLine;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
  }
  if (slot.IsBlank()) {
    return blankForm == BlankRowForm::Long
               ? std::string(format.itemWidth + kLongBlankExtra, ' ') + "^"
               : BlankItemNumber(format);
  }
  const char flag = slot.statusFlag == '\r' || slot.statusFlag == '\n' ? ' ' : slot.statusFlag;
  std::string line = FixedWidth(slot.itemNumber, format.itemWidth) +
                     FixedWidth(slot.description, kDescriptionWidth) + flag + "^";
  const DateTime& end = slot.end;
  for (const int number : {slot.maxBidDollars, slot.maxBidCents, end.Year(), end.Month(), end.Day(),
                           end.Hour(), end.Minute(), end.Second(), slot.leadTime}) {
    line += Digits(number) + "^";
  }
  return line;
}

std::string UnreadableListMessage(const BidListFormat& format, bool notRegular) {
  return notRegular ? NotRegularFileMessage(format.fileName) : kUnreadableBidListMessage;
}

std::string UnreadableRowMessage(int row, const BidListFormat& format) {
  return "ROW " + std::to_string(row) + " OF " + format.fileName +
         " CANNOT BE READ - KEPT AS IT IS";
}

std::string UnreadableRowsMessage(const BidSlots& slots, const BidListFormat& format) {
  std::string message;
  for (std::size_t row = 0; row < slots.size(); ++row) {
    if (!slots[row].IsUnreadable()) continue;
    if (!message.empty()) message += "; ";
    message += UnreadableRowMessage(static_cast<int>(row) + 1, format);
  }
  return message;
}

std::string KeptCopyMessage(const std::filesystem::path& copy, const BidListFormat& format) {
  return std::string(format.fileName) + " COULD NOT BE READ AS A BID LIST - A COPY IS KEPT AS " +
         copy.string();
}

namespace {

BidSlots ParseLines(const std::vector<std::string>& lines, const BidListFormat& format) {
  BidSlots slots = BlankSlots(format);  // rows without a line stay blank
  for (std::size_t row = 0; row < lines.size(); ++row)
    slots[row] = BidListFile::ParseLine(lines[row], format);
  return slots;
}

// Whether a rewrite could not keep all the file holds, so that a copy must be kept first: it
// was cut (FileLines::cut), or it has lines and none of them is a row or a blank row.
bool IsNoList(const FileLines& file, const BidSlots& slots) {
  if (file.cut) return true;
  const auto present = slots.begin() + static_cast<std::ptrdiff_t>(file.lines.size());
  return !file.lines.empty() && std::all_of(slots.begin(), present, [](const BidSlot& slot) {
    return slot.IsUnreadable();
  });
}

// Replaces the file that `file` holds locked exclusively.
bool WriteLocked(const std::filesystem::path& path, const LockedDataFile& file,
                 const BidSlots& slots, BlankRowForm blankForm, const BidListFormat& format) {
  std::string contents;
  for (const BidSlot& slot : slots) {
    contents += BidListFile::FormatLine(slot, blankForm, format) + "\r\n";
  }
  return ReplaceLockedDataFile(path, file, contents);
}

}  // namespace

std::optional<BidSlots> BidListFile::Read(const DataFolder& folder, std::string* failure) {
  bool notRegular = false;
  const auto file = ReadLockedLines(PathIn(folder), &notRegular);
  if (!file) {
    if (failure != nullptr) *failure = UnreadableListMessage(folder.ListFormat(), notRegular);
    return std::nullopt;
  }
  return ParseLines(file->lines, folder.ListFormat());
}

bool BidListFile::Write(const DataFolder& folder, const BidSlots& slots, BlankRowForm blankForm) {
  const std::filesystem::path path = PathIn(folder);
  const LockedDataFile file = OpenLockedDataFile(path, DataFileLock::Exclusive);
  return file.fd && WriteLocked(path, file, slots, blankForm, folder.ListFormat());
}

BidListRewrite BidListFile::Modify(const DataFolder& folder, BlankRowForm blankForm,
                                   const std::function<void(BidSlots&)>& edit) {
  const std::filesystem::path path = PathIn(folder);
  const LockedDataFile file = OpenLockedDataFile(path, DataFileLock::Exclusive);
  if (!file.fd) return {};
  const auto read = ReadLines(file.fd.Get());
  if (!read) return {};
  const BidListFormat& format = folder.ListFormat();
  const BidSlots before = ParseLines(read->lines, format);
  BidSlots slots = before;
  edit(slots);
  // An unreadable row is no one's to replace: its line goes back as it was.
  for (std::size_t row = 0; row < slots.size(); ++row) {
    if (before[row].IsUnreadable()) slots[row] = before[row];
  }
  BidListRewrite rewrite;
  if (IsNoList(*read, before)) {
    if (slots == before) return {.saved = true};  // nothing to write, nothing to risk
    rewrite.keptCopy = KeepUnreadableCopy(path, file.fd.Get());
    if (!rewrite.keptCopy) return {};
    for (std::size_t row = 0; row < read->lines.size(); ++row) {
      if (IsTooLong(read->lines[row])) slots[row] = BlankSlot(format);
    }
  }
  rewrite.saved = WriteLocked(path, file, slots, blankForm, format);
  return rewrite;
}

BidListFileStamp BidListFile::Stamp(const DataFolder& folder) {
  struct stat info {};
  if (::stat(PathIn(folder).c_str(), &info) != 0) return {};
  return {.device = static_cast<std::uint64_t>(info.st_dev),
          .inode = static_cast<std::uint64_t>(info.st_ino),
          .size = static_cast<std::int64_t>(info.st_size),
          .modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                        info.st_mtim.tv_nsec};
}

bool BidListFile::Exists(const DataFolder& folder) {
  std::error_code error;
  return std::filesystem::exists(PathIn(folder), error);
}

bool BidListFile::HasLiveRow(const DataFolder& folder) {
  const auto file = ReadLockedLines(PathIn(folder));
  return file && std::any_of(file->lines.begin(), file->lines.end(), [&](const std::string& line) {
           return IsLiveLine(line, folder.ListFormat());
         });
}

}  // namespace kestrim
