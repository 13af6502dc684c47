#include "bid_entry_keys.h"

namespace kestrim::e2e {

bool TypeBidRows(WindowId window, const std::vector<TypedRow>& rows, const std::string& leadTime) {
  constexpr std::size_t kRows = 5;
  if (rows.size() > kRows) return false;
  for (std::size_t row = 0; row < kRows; ++row) {
    if (row < rows.size()) {
      if (!TypeText(window, rows[row].item) || !PressKeys(window, {"Tab"}) ||
          !TypeText(window, rows[row].maxBid) || !PressKeys(window, {"Tab"})) {
        return false;
      }
    } else if (!PressKeys(window, {"Tab", "Tab"})) {
      return false;
    }
  }
  // The field shows the saved lead time (15 at first) and takes two digits at most.
  return PressKeys(window, {"ctrl+a"}) && TypeText(window, leadTime);
}

}  // namespace kestrim::e2e
