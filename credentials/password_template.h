#pragma once
// The credentials window (template 102) with its control ids.

#include <cstddef>
#include <string>

#include "platform/dialog/dialog_template.h"

namespace kestrim::credentials {

inline constexpr int kIdPassword = 1000;
inline constexpr int kIdUserId = 1001;
inline constexpr int kIdUpdatePassword = 1004;
inline constexpr int kIdMenu = 1005;
inline constexpr int kIdTitleBanner = 1006;
inline constexpr int kIdStatusLine = 1007;
// REST folders only: which way bids go, under the status line.
inline constexpr int kIdProtocolLine = 1008;

inline constexpr int kPasswordIconId = 131;
// The input limit of both fields: the credential file holds at most 25 bytes per text.
inline constexpr std::size_t kMaxFieldLength = 25;

// Neither button is the default: Enter in a field is the standard OK, which closes the window.
// A `protocolLine` (REST folders) is one more static text under the status line.
ui::DialogTemplate PasswordTemplate(const std::string& protocolLine = "");

}  // namespace kestrim::credentials
