#pragma once
// Everything the bidder's window can show (ui::WindowTexts), for a bid list whose item column
// has `itemDigits` digits (10, or 12 for REST).

#include <cstddef>

#include "platform/dialog/window_texts.h"

namespace kestrim::bidder {

ui::WindowTexts BidderWindowTexts(std::size_t itemDigits);

}  // namespace kestrim::bidder
