#pragma once
// The connect window (template 110) with its control ids: the keyset in three fields, the
// environment chosen with two buttons, the consent page's address shown for copying, the
// address pasted back, and the status line.

#include <cstddef>

#include "platform/dialog/dialog_template.h"

namespace kestrim::connect {

inline constexpr int kIdClientId = 1100;
inline constexpr int kIdClientSecret = 1101;
inline constexpr int kIdRuName = 1102;
inline constexpr int kIdProduction = 1103;
inline constexpr int kIdSandbox = 1104;
inline constexpr int kIdEnvironment = 1105;
inline constexpr int kIdOpenConsentPage = 1106;
inline constexpr int kIdConsentAddress = 1107;
inline constexpr int kIdPastedAddress = 1108;
inline constexpr int kIdFinish = 1109;
inline constexpr int kIdProtocol = 1110;
inline constexpr int kIdTitleBanner = 1111;
inline constexpr int kIdStatusLine = 1112;

inline constexpr int kConnectIconId = 135;
// eBay's client IDs, secrets and RuNames are at most 256 characters (rest::IsPlainText).
inline constexpr std::size_t kMaxKeysetFieldLength = 256;
// Room for the address eBay sends the browser to, whose code alone is some hundred characters.
inline constexpr std::size_t kMaxPastedAddressLength = 4096;

// No button is the default: Enter in a field is the standard OK, which closes the window, as in
// every window of the suite.
ui::DialogTemplate ConnectTemplate();

}  // namespace kestrim::connect
