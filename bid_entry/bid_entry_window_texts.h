#pragma once
// Everything the bid-entry window can show (ui::WindowTexts), for a bid list whose item column
// has `itemDigits` digits (10, or 12 for REST).

#include <cstddef>

#include "platform/dialog/window_texts.h"

namespace kestrim::bid_entry {

ui::WindowTexts BidEntryWindowTexts(std::size_t itemDigits);
// Everything the bid groups' box can show (template 103).
ui::WindowTexts GroupsBoxTexts(std::size_t itemDigits);

}  // namespace kestrim::bid_entry
