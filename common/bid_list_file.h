#pragma once
// bid.txt: the five-row bid list that the bid-entry program writes and the bidder reads and
// rewrites. One line per row, CR LF, in the current directory. A row with an item:
//
//   1234567890Vintage brass telescope with tripod     V^25^50^2026^12^24^18^30^0^15^
//   |item(10)||description, space-padded to 40 chars  |flag, then nine numbers each + "^":
//   dollars, cents, end year, month, day, hour, minute, second (site time), lead time.
//
// Blank rows: 100 spaces and "^" (bid-entry program) or 10 spaces (bidder).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/date_time.h"

namespace kestrim {

struct BidSlot {
  std::string itemNumber = std::string(10, ' ');   // exactly 10 characters
  char statusFlag = ' ';                           // 'V' when verified on the auction site
  std::string description = std::string(40, ' ');  // exactly 40 characters
  int maxBidDollars = 0;
  int maxBidCents = 0;
  int endYear = 0, endMonth = 0, endDay = 0, endHour = 0, endMinute = 0, endSecond = 0;
  int leadTime = 0;  // seconds before the end at which the bid goes out

  bool IsBlank() const { return itemNumber == std::string(10, ' '); }
  DateTime EndTime() const {
    return DateTime(endYear, endMonth, endDay, endHour, endMinute, endSecond);
  }
  bool operator==(const BidSlot&) const = default;
};

inline constexpr int kBidRows = 5;

// The test item: lets a user try the whole chain without a real auction. The bid-entry
// program verifies it through the site's invalid-item page, the bidder gives it an end time
// 45 seconds after its load and places its bid without any traffic.
inline constexpr const char* kTestItemNumber = "9999999999";
using BidSlots = std::array<BidSlot, kBidRows>;

enum class BlankRowForm {
  Long,   // 100 spaces and "^": written by the bid-entry program
  Short,  // 10 spaces: written by the bidder
};

// What identifies one version of bid.txt without reading it: a writer replaces the file (new
// inode) and an editor that writes in place changes its size or time. All zero when absent.
struct BidListFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const BidListFileStamp&) const = default;
};

class BidListFile {
 public:
  static constexpr const char* kFileName = "bid.txt";

  // Reads the five rows, creating an empty file when there is none. std::nullopt when the file
  // cannot be opened (then nothing was read). A line that does not hold a whole, valid row
  // reads as a blank slot. Waits while another process is replacing the file; when writers
  // keep replacing it for several seconds, reads the whole version it last waited for.
  static std::optional<BidSlots> Read();
  // Replaces bid.txt with the five rows. Returns false, leaving the old file as it was, when it
  // cannot be written. Waits while another process is reading or replacing the file. Removes
  // the temporary files of earlier writers that were killed.
  static bool Write(const BidSlots& slots, BlankRowForm blankForm);
  // Reads the rows and replaces the file with what `edit` makes of them, all under one
  // exclusive lock, so no other program's write can fall between the read and the write and be
  // lost. Returns false, leaving the old file as it was, when it cannot be read or written.
  static bool Modify(BlankRowForm blankForm, const std::function<void(BidSlots&)>& edit);
  static bool Exists();
  // The current version of the file, for a cheap test whether it changed since a read. Taken
  // before a read, a change that falls between the two shows as a change.
  static BidListFileStamp Stamp();
  // Whether one of the first five lines is a live row: first nine characters digits, flag "V".
  // Creates an empty file when there is none.
  static bool HasLiveRow();

  // One line (without CR LF) as a slot, and a slot as a line; exposed for the tests.
  static BidSlot ParseLine(const std::string& line);
  static std::string FormatLine(const BidSlot& slot, BlankRowForm blankForm);
};

}  // namespace kestrim
