#pragma once
// The launcher's window (template 102) and About box (template 100), with their control ids.

#include <string>

#include "platform/dialog/dialog_template.h"

namespace kestrim::launcher {

inline constexpr int kIdBidder = 1000;
inline constexpr int kIdBidEntry = 3;
inline constexpr int kIdPassword = 1001;
inline constexpr int kIdTitleBanner = 1004;
inline constexpr int kIdStatusLine = 1005;
// REST folders only: which way bids go, under the status line.
inline constexpr int kIdProtocolLine = 1006;

inline constexpr int kMenuIconId = 134;
inline constexpr unsigned kAboutCommand = 16;
inline constexpr const char* kAboutMenuText = "&About KESTRIM MENU...";

// A `protocolLine` (REST folders) is one more static text under the status line.
ui::DialogTemplate MenuTemplate(const std::string& protocolLine = "");
ui::DialogTemplate MenuAboutTemplate();

}  // namespace kestrim::launcher
