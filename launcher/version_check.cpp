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

void RunVersionCheck(const VersionCheckContext& context) {
  VersionCheckResult result = VersionCheckResult::Current;
  try {
    result = ReadVersionFile(context.web, context.folder, context.settings.versionFileUrl);
  } catch (const InternetError& error) {
    context.windows.MessageBox(Describe(error), ui::kMbOk | ui::kMbIconStop);
    return;
  } catch (const VersionCopyError& error) {
    context.windows.MessageBox(error.what(), ui::kMbOk | ui::kMbIconStop);
    return;
  }
  if (result != VersionCheckResult::Outdated) return;
  context.windows.MessageBox(kUpdateMessage + context.settings.updateWebAddress,
                             ui::kMbOk | ui::kMbIconExclamation);
  context.exit.Exit(kOutdatedExitStatus);
}

}  // namespace kestrim::launcher
