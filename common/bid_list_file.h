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

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/data_folder.h"
#include "common/site_protocol.h"
#include "platform/date_time.h"

namespace kestrim {

struct BidListFormat {
  const char* fileName;
  std::size_t itemWidth;  // characters of the item column; the description follows it
  // Whether the blanks that pad a shorter item to the column width are dropped when a row is
  // read (REST), or kept as part of the item (classic: the column is the item as it stands).
  bool dropsItemPadding;
};

inline constexpr BidListFormat kClassicBidList{
    .fileName = "bid.txt", .itemWidth = 10, .dropsItemPadding = false};
inline constexpr BidListFormat kRestBidList{
    .fileName = "bid-rest.txt", .itemWidth = 12, .dropsItemPadding = true};

// The bid list format of a folder's protocol.
constexpr const BidListFormat& BidListFormatOf(SiteProtocolKind kind) {
  return kind == SiteProtocolKind::Rest ? kRestBidList : kClassicBidList;
}

// The item number of a blank slot in the format in use: as many spaces as its item column.
std::string BlankItemNumber();

struct BidSlot {
  // The item column as read: exactly 10 characters in bid.txt; in bid-rest.txt without the
  // blanks that pad a 10-digit item. BlankItemNumber() in a blank slot.
  std::string itemNumber = BlankItemNumber();
  char statusFlag = ' ';                           // 'V' when verified on the auction site
  std::string description = std::string(40, ' ');  // exactly 40 characters
  int maxBidDollars = 0;
  int maxBidCents = 0;
  DateTime end;      // site time; a real calendar time in every row that is not blank
  int leadTime = 0;  // seconds before the end at which the bid goes out

  // Spaces only: the blank item of either format.
  bool IsBlank() const { return itemNumber.find_first_not_of(' ') == std::string::npos; }
  const DateTime& EndTime() const { return end; }
  bool operator==(const BidSlot&) const = default;
};

inline constexpr int kBidRows = 5;

// The test item: lets a user try the whole chain without a real auction. The bid-entry
// program verifies it through the site's invalid-item page, the bidder gives it an end time
// 45 seconds after its load and places its bid without any traffic.
inline constexpr const char* kTestItemNumber = "9999999999";
using BidSlots = std::array<BidSlot, kBidRows>;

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

// Every call works on the file of the format in use, in the data folder it is given.
class BidListFile {
 public:
  // Chooses the format for the rest of the program, from its data folder, at start-up before
  // any other thread runs and before any row is read or written (the classic one until then).
  static void UseFormat(const BidListFormat& format);
  static const BidListFormat& Format();
  static const char* FileName() { return Format().fileName; }
  static std::filesystem::path PathIn(const DataFolder& folder) { return folder.File(FileName()); }

  // Reads the five rows, creating an empty file when there is none. std::nullopt when the file
  // cannot be opened (then nothing was read). A line that does not hold a whole, valid row
  // reads as a blank slot. Waits while another process is replacing the file; when writers
  // keep replacing it for several seconds, reads the whole version it last waited for.
  static std::optional<BidSlots> Read(const DataFolder& folder);
  // Replaces the file with the five rows. Returns false, leaving the old file as it was, when it
  // cannot be written. Waits while another process is reading or replacing the file. Removes
  // the temporary files of earlier writers that were killed.
  static bool Write(const DataFolder& folder, const BidSlots& slots, BlankRowForm blankForm);
  // Reads the rows and replaces the file with what `edit` makes of them, all under one
  // exclusive lock, so no other program's write can fall between the read and the write and be
  // lost. Returns false, leaving the old file as it was, when it cannot be read or written.
  static bool Modify(const DataFolder& folder, BlankRowForm blankForm,
                     const std::function<void(BidSlots&)>& edit);
  static bool Exists(const DataFolder& folder);
  // The current version of the file, for a cheap test whether it changed since a read. Taken
  // before a read, a change that falls between the two shows as a change.
  static BidListFileStamp Stamp(const DataFolder& folder);
  // Whether one of the first five lines is a live row: first nine characters digits, flag "V"
  // (column 50 in bid.txt, 52 in bid-rest.txt).
  // Creates an empty file when there is none.
  static bool HasLiveRow(const DataFolder& folder);

  // One line (without CR LF) as a slot, and a slot as a line; exposed for the tests.
  static BidSlot ParseLine(const std::string& line);
  static std::string FormatLine(const BidSlot& slot, BlankRowForm blankForm);
};

}  // namespace kestrim
