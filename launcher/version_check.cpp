#include "version_check.h"

#include "version_copy_file.h"

namespace kestrim::launcher {

VersionCheckResult ReadVersionFile(WebClient& web, const DataFolder& folder,
                                   const std::string& url) {
  VersionCopyFile copy(folder, kVersionCopyFileName);
  const std::unique_ptr<WebAnswer> answer = web.OpenUrl(url);
  std::string piece;
  while (answer->ReadPiece(piece)) {
    copy.Append(piece);
    if (piece.find(kVersionText) != std::string::npos) return VersionCheckResult::Current;
    if (piece.find(kNotFoundMarker) != std::string::npos) return VersionCheckResult::NoVersionFile;
  }
  return VersionCheckResult::Outdated;
}

namespace {
std::string Describe(const InternetError& error) {
  if (!error.Text().empty()) return error.Text();
  return "The version file could not be read (internet error " + std::to_string(error.Code()) +
         ").";
}
}  // namespace

VersionCheckView RunVersionCheck(WebClient& web, const Settings& settings,
                                 const DataFolder& folder) {
  using Notice = VersionCheckView::Notice;
  VersionCheckResult result = VersionCheckResult::Current;
  try {
    result = ReadVersionFile(web, folder, settings.versionFileUrl);
  } catch (const InternetError& error) {
    return {.notice = Notice::Failed, .message = Describe(error)};
  } catch (const VersionCopyError& error) {
    return {.notice = Notice::Failed, .message = error.what()};
  }
  if (result != VersionCheckResult::Outdated) return {};
  return {.notice = Notice::Outdated, .message = kUpdateMessage + settings.updateWebAddress};
}

}  // namespace kestrim::launcher
