/*
 * Writes bid-list rows as plain text and counts the filled ones in a list read back. The row
 * builders return a line without its end; BidListText adds CR LF to each.
 */
#include "bid_rows.h"

namespace kestrim::e2e {

namespace {

std::string Fields(const std::vector<int>& numbers) {
  std::string text;
  for (const int number : numbers) text += std::to_string(number) + "^";
  return text;
}

}  // namespace

std::string VerifiedRow(const std::string& item, const std::string& title, int dollars, int cents,
                        const SiteTime& end, int leadTime) {
  // Cutting and then padding gives 40 characters for any title, so after a ten-digit item the flag
  // stands at offset 50.
  std::string description = title.substr(0, 40);
  description.resize(40, ' ');
  return item + description + "V^" +
         Fields({dollars, cents, end.year, end.month, end.day, end.hour, end.minute, end.second,
                 leadTime});
}

std::string TestItemRow(int dollars, int cents, int leadTime) {
  return std::string(kTestItem) + kTestDescription + "V^" +
         Fields({dollars, cents, 2029, 9, 9, 9, 9, 9, leadTime});
}

std::string LongBlankRow() { return std::string(100, ' ') + "^"; }

std::string ShortBlankRow() { return std::string(10, ' '); }

int ListedRows(const std::string& bidList) {
  int listed = 0;
  for (std::size_t start = 0; start < bidList.size();) {
    const std::size_t end = bidList.find('\n', start);
    const std::string line = bidList.substr(start, end == std::string::npos ? end : end - start);
    // A line shorter than ten characters still has its CR within the ten, which must not count as
    // an item.
    if (line.substr(0, 10).find_first_not_of(" \r") != std::string::npos) ++listed;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return listed;
}

std::string BidListText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

}  // namespace kestrim::e2e
