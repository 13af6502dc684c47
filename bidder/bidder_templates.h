#pragma once
// The bidder's window (template 102) and About box (template 100), with their control ids.

#include <cstddef>

#include "platform/dialog/dialog_template.h"

namespace kestrim::bidder {

inline constexpr int kIdMenu = 1002;
inline constexpr int kIdCurrentItem = 1005;
inline constexpr int kIdHours = 1007;
inline constexpr int kIdMinutes = 1008;
inline constexpr int kIdSeconds = 1009;
inline constexpr int kIdDays = 1011;
inline constexpr int kIdBidEntry = 1025;
inline constexpr int kIdTitleBanner = 1026;
inline constexpr int kIdStatusLine = 1027;
inline constexpr int kIdNotice = 1028;
// The bid group of the chosen row ("GROUP lenses"), under the status line's room; created after
// every other control.
inline constexpr int kIdGroup = 1029;

// Rows 1 to 5.
inline constexpr int kIdItemNumber[5] = {1012, 1024, 1013, 1014, 1015};
inline constexpr int kIdDescription[5] = {1034, 1016, 1017, 1018, 1019};
inline constexpr int kIdMaxBid[5] = {1006, 1020, 1021, 1022, 1023};

inline constexpr int kBidderIconId = 134;
inline constexpr unsigned kAboutCommand = 16;
inline constexpr const char* kAboutMenuText = "&About morvane2...";

// `itemDigits`: the item number column of the folder's bid list (10, or 12 for REST).
ui::DialogTemplate BidderTemplate(std::size_t itemDigits = 10);
ui::DialogTemplate BidderAboutTemplate();

}  // namespace kestrim::bidder
