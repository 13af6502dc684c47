#pragma once
// Filling the bid-entry window from the keyboard, in its tab order: row 1's item number (where
// the focus is when the window opens), row 1's maximum bid, row 2's item number, ..., row 5's
// maximum bid, then the lead time.

#include <string>
#include <vector>

#include "x_desktop.h"

namespace kestrim::e2e {

struct TypedRow {
  std::string item;
  std::string maxBid;
};

// Types `rows` (at most five) into rows 1, 2, ... and replaces the lead time with `leadTime`;
// the focus is left in the lead-time field. Returns whether every key went out.
bool TypeBidRows(WindowId window, const std::vector<TypedRow>& rows, const std::string& leadTime);

}  // namespace kestrim::e2e
