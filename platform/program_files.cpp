/*
 * Builds ordered lists of places from the running program's folder and the build's installed
 * paths, and picks the first entry that can be executed. The lists are made without looking at the
 * disk; FirstExecutableFile does the checking, so the order of a list decides which copy wins.
 */
#include "program_files.h"

#include <unistd.h>

#include <system_error>

#if !defined(KESTRIM_LIBEXEC_DIR) || !defined(KESTRIM_LIBEXEC_DIR_FROM_BIN) || \
    !defined(KESTRIM_ICON_THEME_DIR) || !defined(KESTRIM_ICON_THEME_DIR_FROM_BIN)
#error "the installed places come from the build (packaging/packaging.cmake)"
#endif

namespace kestrim {
namespace fs = std::filesystem;

fs::path OwnProgramFolder() {
  std::error_code error;
  // If the running file has been deleted, Linux adds " (deleted)" to the link's target; that
  // changes only the file name, not the folder returned.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path{} : self.parent_path();
}

std::vector<fs::path> CompanionFileCandidates(std::string_view name, CompanionOrder order,
                                              const fs::path& ownFolder) {
  const fs::path installed = fs::path(KESTRIM_LIBEXEC_DIR) / name;
  if (ownFolder.empty()) return {installed};
  const fs::path beside = ownFolder / name;
  switch (order) {
    case CompanionOrder::BesideProgramFirst:
      return {beside, ownFolder / KESTRIM_LIBEXEC_DIR_FROM_BIN / name, installed};
    case CompanionOrder::InstalledFirst:
      return {installed, beside};
  }
  return {};
}

std::vector<fs::path> IconThemeFolders(const fs::path& ownFolder) {
  std::vector<fs::path> folders{fs::path(KESTRIM_ICON_THEME_DIR)};
  if (!ownFolder.empty()) folders.push_back(ownFolder / KESTRIM_ICON_THEME_DIR_FROM_BIN);
  return folders;
}

bool IsExecutableFile(const fs::path& path) {
  std::error_code error;
  // A folder can pass the X_OK check too, so the file type is tested first.
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

fs::path FirstExecutableFile(const std::vector<fs::path>& candidates) {
  for (const fs::path& candidate : candidates) {
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace kestrim
