#pragma once
// The launcher's start-up version check: fetch the maker's version file and look for this
// version's text in it, piece by piece, each piece searched on its own, in this order:
//   "2.3.0"  current: this version is listed (also inside 12.3.0 or 2.3.01); stop reading
//   "404"    no version file: the server's not-found page; stop reading
// An answer that ends (or is empty) before either marker means outdated: the user is told where
// to find the updates and the launcher ends with status 0 before its window shows. A request
// or copy that fails is reported in a stop-icon box and the launcher opens as usual. The check
// says which (VersionCheckView); the launcher's window shows it and ends the program.

#include <string>

#include "common/data_folder.h"
#include "common/settings.h"
#include "common/version.h"
#include "platform/net/web_client.h"

namespace kestrim::launcher {

// The version of this build, "2.3.0".
inline constexpr const char* kVersionText = kSuiteVersion;
inline constexpr const char* kNotFoundMarker = "404";
inline constexpr const char* kVersionCopyFileName = "ver.data";
// Followed by UpdateWebAddress.
inline constexpr const char* kUpdateMessage = "PLEASE DOWNLOAD THE LATEST UPDATES OF KESTRIM AT ";
inline constexpr int kOutdatedExitStatus = 0;  // an outdated version is no failure

enum class VersionCheckResult { Current, NoVersionFile, Outdated };

// Creates ver.data in the data folder, fetches `url` and copies every piece read into
// ver.data up to and including the one with the first marker. Throws InternetError when the
// request or the reading fails, VersionCopyError when ver.data cannot be created or written
// (then no request is sent, or the reading stops).
VersionCheckResult ReadVersionFile(WebClient& web, const DataFolder& folder,
                                   const std::string& url);

// What the launcher's window shows after the check.
struct VersionCheckView {
  enum class Notice {
    None,      // current, or no version file: the window opens
    Failed,    // a stop-icon box with `message`, then the window opens
    Outdated,  // an exclamation box with `message` (kUpdateMessage and the address), then the
               // program ends with kOutdatedExitStatus
  };
  Notice notice = Notice::None;
  std::string message;
};

VersionCheckView RunVersionCheck(WebClient& web, const Settings& settings,
                                 const DataFolder& folder);

}  // namespace kestrim::launcher
