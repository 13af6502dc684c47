#pragma once
// Where the running program lies, and where the suite's companion files may lie around it: the
// headless bidder, the wake-alarm helper and the keyring module in the suite's private program
// folder, the program icon in the icon theme. The layouts met:
//   build tree         build/bin/kestrim-bidder, every companion beside it in build/bin, the
//                      icons in build/share/icons/hicolor
//   installed package  /usr/bin/kestrim-bidder, /usr/libexec/kestrim/kestrim-bidder-headless,
//                      /usr/share/icons/hicolor
//   unpacked package   the installed layout below any folder: <root>/usr/bin, ...
// The installed places are the build's (KESTRIM_LIBEXEC_DIR, KESTRIM_ICON_THEME_DIR and their
// _FROM_BIN forms, packaging/packaging.cmake), so a package is built with the prefix it
// installs to.

#include <filesystem>
#include <string_view>
#include <vector>

namespace kestrim {

// The running program's folder (from /proc/self/exe); empty when that cannot be read.
std::filesystem::path OwnProgramFolder();

// Which copy of a companion file is taken where more than one lies about.
enum class CompanionOrder {
  // Beside the program (the build tree), then the private program folder seen from the
  // program's folder (an unpacked package), then the installed private program folder.
  BesideProgramFirst,
  // The installed private program folder, then beside the program.
  InstalledFirst,
};

// The places of the companion file `name`, in the order to try them. `ownFolder` is the
// running program's folder (OwnProgramFolder()); when empty, only the installed place.
std::vector<std::filesystem::path> CompanionFileCandidates(std::string_view name,
                                                           CompanionOrder order,
                                                           const std::filesystem::path& ownFolder);

// The icon theme folders (hicolor), in the order to try them: the installed theme, then the
// one seen from `ownFolder` (the build tree, an unpacked package), when that is not empty.
std::vector<std::filesystem::path> IconThemeFolders(const std::filesystem::path& ownFolder);

// Whether `path` is a regular file (after symbolic links) that this process may execute.
bool IsExecutableFile(const std::filesystem::path& path);

// The first of `candidates` that is an executable file; empty when none is.
std::filesystem::path FirstExecutableFile(const std::vector<std::filesystem::path>& candidates);

}  // namespace kestrim
