#pragma once
// The lines of bid.txt that the tests expect, written out by hand from the file's layout rather
// than by the component that writes them, so that a fault in it cannot hide:
//
//   1000000101Walnut mantel clock                     V^25^50^2026^12^16^13^40^5^5^
//   (item, title padded to 40, flag, "^", then dollars, cents, six end-time fields and the lead
//   time, each followed by "^"; every line ends with CR LF)

#include <string>
#include <vector>

#include "practice_site_process.h"

namespace kestrim::e2e {

inline constexpr const char* kTestItem = "9999999999";
inline constexpr const char* kTestDescription = "***THIS IS A TEST***THIS IS A TEST******";

std::string VerifiedRow(const std::string& item, const std::string& title, int dollars, int cents,
                        const SiteTime& end, int leadTime);
// The test item's row as the bid-entry program saves it: its fixed text and end time.
std::string TestItemRow(int dollars, int cents, int leadTime);
// A blank row as the bid-entry program writes it (100 blanks and "^") and as the bidder does
// (10 blanks).
std::string LongBlankRow();
std::string ShortBlankRow();
// How many lines of a bid list hold an item (their first ten characters not all blank).
int ListedRows(const std::string& bidList);
// The rows joined into a file, each ended by CR LF.
std::string BidListText(const std::vector<std::string>& rows);

}  // namespace kestrim::e2e
