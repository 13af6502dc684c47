#pragma once
// What the suite reads out of an auction site's item page: the bid-entry program its title and
// end time, the bidder the same ahead of a bid and the auction's final state after its end.
// The page is searched one answer piece at a time for fixed marker texts, exactly and with
// case. The title line of an item page looks like this:
//
//   <head><title>eBay: Vintage brass telescope (item 1234567890 end time Jul-24-05 18:30:00 PDT)
//
// Once bidding has closed the page says so, and names the winner and the final price, each on
// a line of its own (the winner's user ID written as HTML text):
//
//   <p class="ended">Bidding has ended on this item.</p>
//   <p class="endedEarly">The seller ended this listing early.</p>     (only when it was)
//   <tr><td>Winning bid:</td><td>US $1,212.50</td></tr>                 (only when it sold)
//   <tr><td>Winning bidder:</td><td>jo.smith</td></tr>                  (only when it sold)
//
// Every function here is written for hostile input: any text gives an answer, none reads
// outside the piece.

#include <optional>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "common/text_encoding.h"

namespace kestrim {

// The item-view address of an item number (percent-encoded, as every query value):
// http://<EbayItemHost>/ws/eBayISAPI.dll?ViewItem&item=1234567890
std::string ItemViewUrl(const Settings& settings, const std::string& itemNumber);

}  // namespace kestrim

namespace kestrim::item_page {

// The page the site shows for an item number it does not know.
inline constexpr std::string_view kInvalidItemMarker = "title>Invalid Item";
// The item page's title; the item's title follows right after it.
inline constexpr std::string_view kTitleMarker = "><title>eBay: ";
// Inside the page title; the end time starts 10 characters after the marker's start.
inline constexpr std::string_view kEndTimeMarker = " end time";
inline constexpr std::size_t kEndTimeOffset = 10;

// The invalid-item page answers the test item (kTestItemNumber) with this description and
// end time, so a user can try the whole chain without a real auction.
inline constexpr std::string_view kTestItemDescription = "***THIS IS A TEST***THIS IS A TEST******";

inline constexpr std::size_t kDescriptionLength = 40;

struct EndTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const EndTime&) const = default;
};
inline constexpr EndTime kTestItemEndTime{2029, 9, 9, 9, 9, 9};

bool IsInvalidItemPage(std::string_view piece);

// The 40-byte description when the piece holds the title marker: the title runs from just
// after the marker to the first "(" after it, or to the end of its line when there is no "(".
// It is read in the page's character set (`declared`, from an earlier piece or this one; see
// common/text_encoding.h) into UTF-8, cut to at most 40 bytes at a character boundary and
// padded with spaces to 40 bytes.
std::optional<std::string> ReadTitle(std::string_view piece,
                                     std::optional<Charset> declared = std::nullopt);

// The end time when the piece holds the end-time marker followed by a complete date and time
// "Mmm-DD-YY HH:MM:SS " (site time; the time-zone word after it is not read). The month is
// the text up to the first "-", of which the first three characters count: Jan to Nov give
// 1 to 11, anything else 12. Each two-character field may start with a space ("Jul- 4-05").
// std::nullopt when the marker is absent or a field is missing, is not a number, or the date
// does not exist: a one-digit day ("Jul-4-05") is not read.
std::optional<EndTime> ReadEndTime(std::string_view piece);

// The month number of a month text as above.
int MonthNumber(std::string_view monthText);

// The auction is over: bidding has closed.
inline constexpr std::string_view kEndedMarker = "Bidding has ended";
// The seller closed the listing before its end time.
inline constexpr std::string_view kEndedEarlyMarker = "ended this listing early";
// The final price follows right after this, "1,212.50" up to the next "<".
inline constexpr std::string_view kWinningBidMarker = "Winning bid:</td><td>US $";
// The winner's user ID follows right after this, up to the next "<".
inline constexpr std::string_view kWinnerMarker = "Winning bidder:</td><td>";

// What the pages of one item said about its end, gathered piece by piece.
struct FinalState {
  bool ended = false;
  bool endedEarly = false;
  std::string price;   // "1,212.50"; "" when the page named none (or none that reads as one)
  std::string winner;  // the user ID, HTML entities read; "" when the page named none
};

// Adds what `piece` holds to `state`. A price is digits with optional thousands commas, a
// point and two decimals, at most 16 characters; a winner is 1 to 64 characters without
// blanks or control characters. Anything else after a marker is passed over.
void ReadFinalState(std::string_view piece, FinalState& state);

}  // namespace kestrim::item_page
