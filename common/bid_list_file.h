#pragma once
// The bid list: the five rows that the bid-entry program writes and the bidder reads and
// rewrites. One line per row, CR LF, in the data folder. Two formats, one per site
// protocol (common/site_protocol.h), alike but for the width of the item column:
//
// bid.txt (classic folders), a row with an item:
//
//   1234567890Vintage brass telescope with tripod     V^25^50^2026^12^24^18^30^0^15^
//   |item(10)||description, space-padded to 40 chars  |flag, then nine numbers each + "^":
//   dollars, cents, end year, month, day, hour, minute, second (site time), lead time.
//
// Blank rows: 100 spaces and "^" (bid-entry program) or 10 spaces (bidder).
//
// bid-rest.txt (REST folders): eBay's item numbers have 12 digits today, so the item column is
// 12 wide and everything after it moves right by two. An item is left-aligned in its column:
// a 10-digit one (eBay's numbers before the change) is followed by two blanks, which are no
// part of the number and are dropped when the row is read.
//
//   110000000001Vintage brass telescope with tripod     V^25^50^2026^12^24^18^30^0^15^
//   1000000001  Vintage brass telescope with tripod     V^25^50^2026^12^24^18^30^0^15^
//   |item(12)  ||description (40)                       |flag (column 52), nine numbers
//
// Blank rows: 102 spaces and "^" (bid-entry program) or 12 spaces (bidder).
//
// Reading, locking, merging and replacing follow the same rules in both formats, and each
// program touches only the file of its folder's format: a REST folder's programs never open
// bid.txt.
//
// Lines end with CR LF as written; a reader also takes LF alone and CR alone as line ends. A
// row that is neither blank nor readable by the field rules (common/bid_field_rules.h), such as
//   1234567890Vintage brass telescope with tripod     V^25^50^2026^12^24^18^30^0^100^
// is no bid to any program and is kept: every rewrite puts its bytes back as they were, and the
// programs tell the user its row (UnreadableRowMessage). A file that is no list at all (binary
// garbage, more than five rows, a row of over 4 KiB) is never replaced before a copy of it is
// kept beside it (common/unreadable_copy.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/bid_list_format.h"
#include "common/data_folder.h"
#include "common/money_text.h"
#include "common/site_protocol.h"
#include "platform/date_time.h"

namespace kestrim {

struct BidSlot {
  // The item column as read: exactly 10 characters in bid.txt; in bid-rest.txt without the
  // blanks that pad a 10-digit item. BlankItemNumber(format) in a blank slot of the list it
  // belongs to (BlankSlot); spaces in any number in a slot made without one.
  std::string itemNumber = BlankItemNumber(kClassicBidList);
  char statusFlag = ' ';                           // 'V' when verified on the auction site
  std::string description = std::string(40, ' ');  // exactly 40 characters
  int maxBidDollars = 0;
  int maxBidCents = 0;
  DateTime end;      // site time; a real calendar time in every row that is not blank
  int leadTime = 0;  // seconds before the end at which the bid goes out
  // A row that could not be read: the line as it stands in the file (without its line end).
  // Such a slot is blank in every other field, so no program bids on it or shows it as an
  // item, and it is written back as this line.
  std::optional<std::string> unreadableLine;

  // Spaces only: the blank item of either format (also true of an unreadable row).
  bool IsBlank() const { return itemNumber.find_first_not_of(' ') == std::string::npos; }
  bool IsUnreadable() const { return unreadableLine.has_value(); }
  const DateTime& EndTime() const { return end; }
  Money MaxBid() const { return {maxBidDollars, maxBidCents}; }
  bool operator==(const BidSlot&) const = default;
};

// A blank slot of `format`: its item is BlankItemNumber(format).
BidSlot BlankSlot(const BidListFormat& format);

inline constexpr int kBidRows = 5;

// The test item: lets a user try the whole chain without a real auction. The bid-entry
// program verifies it through the site's invalid-item page, the bidder gives it an end time
// 45 seconds after its load and places its bid without any traffic.
inline constexpr const char* kTestItemNumber = "9999999999";
using BidSlots = std::array<BidSlot, kBidRows>;

// Five blank slots of `format`.
BidSlots BlankSlots(const BidListFormat& format);

enum class BlankRowForm {
  Long,   // 100 spaces and "^" (bid-rest.txt: 102): written by the bid-entry program
  Short,  // 10 spaces (bid-rest.txt: 12): written by the bidder
};

// What identifies one version of the bid list file without reading it: a writer replaces the file
// (new inode) and an editor that writes in place changes its size or time. All zero when absent.
struct BidListFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const BidListFileStamp&) const = default;
};

// What a rewrite did. Converts to whether the file now holds the rows.
struct BidListRewrite {
  bool saved = false;
  // Set when the file was no list and a copy of it was kept before it was replaced.
  std::optional<std::filesystem::path> keptCopy;
  explicit operator bool() const { return saved; }
};

// A bid list that could not be read as a file (no permission, an error of the disk ...): the
// words of every program for it.
inline constexpr const char* kUnreadableBidListMessage = "UNABLE TO READ BID LIST";
// The words for a failed read of a list in `format`: "bid.txt IS NOT A REGULAR FILE"
// (bid-rest.txt in a REST folder) when the name is there and is no regular file (a FIFO, a
// folder, a device, a link that leads nowhere), else kUnreadableBidListMessage.
std::string UnreadableListMessage(const BidListFormat& format, bool notRegular);

// "ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS" (bid-rest.txt in a REST folder); `row` 1-5.
std::string UnreadableRowMessage(int row, const BidListFormat& format);
// One UnreadableRowMessage per unreadable row of `slots`, joined by "; "; empty when none.
std::string UnreadableRowsMessage(const BidSlots& slots, const BidListFormat& format);
// "bid.txt COULD NOT BE READ AS A BID LIST - A COPY IS KEPT AS /folder/bid.txt.unreadable-1".
std::string KeptCopyMessage(const std::filesystem::path& copy, const BidListFormat& format);

// Every call works on the file of the folder's format (DataFolder::ListFormat), in the data
// folder it is given.
class BidListFile {
 public:
  static const char* FileName(const DataFolder& folder) { return folder.ListFormat().fileName; }
  static std::filesystem::path PathIn(const DataFolder& folder) {
    return folder.File(FileName(folder));
  }

  // Reads the five rows, creating an empty file when there is none. std::nullopt when the file
  // cannot be opened (then nothing was read); `failure`, when given, then holds the words for it
  // (UnreadableListMessage), and is left alone otherwise. A line that is not blank and does not
  // hold a whole, valid row reads as an unreadable slot (BidSlot::unreadableLine). Waits while
  // another process is replacing the file; when writers keep replacing it for several seconds,
  // reads the whole version it last waited for.
  static std::optional<BidSlots> Read(const DataFolder& folder, std::string* failure = nullptr);
  // Replaces the file with the five rows, unreadable ones as their lines. Returns false, leaving
  // the old file as it was, when it cannot be written. Waits while another process is reading or
  // replacing the file. Removes the temporary files of earlier writers that were killed.
  static bool Write(const DataFolder& folder, const BidSlots& slots, BlankRowForm blankForm);
  // Reads the rows and replaces the file with what `edit` makes of them, all under one
  // exclusive lock, so no other program's write can fall between the read and the write and be
  // lost. Fails, leaving the old file as it was, when it cannot be read or written.
  // A row that was unreadable goes back as it was, whatever `edit` put in its place. A file
  // that is no list (more than five rows, a row of over 4 KiB, or only unreadable rows) is
  // replaced only when `edit` changes a row, and only after a copy of it has been kept beside
  // it; a row too long to keep whole is then written blank (the copy holds it).
  static BidListRewrite Modify(const DataFolder& folder, BlankRowForm blankForm,
                               const std::function<void(BidSlots&)>& edit);
  static bool Exists(const DataFolder& folder);
  // The current version of the file, for a cheap test whether it changed since a read. Taken
  // before a read, a change that falls between the two shows as a change.
  static BidListFileStamp Stamp(const DataFolder& folder);
  // Whether one of the first five lines is a live row: first nine characters digits, flag "V"
  // (column 50 in bid.txt, 52 in bid-rest.txt).
  // Creates an empty file when there is none.
  static bool HasLiveRow(const DataFolder& folder);

  // One line (without its line end) of a list in `format` as a slot, and a slot as a line;
  // exposed for the tests.
  static BidSlot ParseLine(const std::string& line, const BidListFormat& format);
  static std::string FormatLine(const BidSlot& slot, BlankRowForm blankForm,
                                const BidListFormat& format);
};

}  // namespace kestrim
