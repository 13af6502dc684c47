#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrim {
namespace {

[[noreturn]] void EndWith(const std::string& reason, int status, ui::WindowBackend& windows,
                          ProgramExit& exit) {
  if (!windows.BoxesAreTextLines()) {
    std::fprintf(stderr, "%s: %s\n", windows.AppName().c_str(), reason.c_str());
  }
  windows.MessageBox(reason, ui::kMbOk | ui::kMbIconStop);
  exit.Exit(status);
  std::abort();  // not reached: Exit does not return, but the compiler cannot see through it
}

}  // namespace

DataFolder OpenDataFolder(DataFolderChoice choice, ui::WindowBackend& windows, ProgramExit& exit,
                          const EnvironmentLookup& lookup) {
  DataFolderOrProblem resolved = ResolveDataFolder(choice, lookup);
  if (!resolved.folder) EndWith(resolved.problem, kNoDataFolderExitStatus, windows, exit);
  return std::move(*resolved.folder);
}

Settings LoadProgramSettings(ui::WindowBackend& windows, ProgramExit& exit,
                             const std::function<const char*(const char*)>& lookup) {
  try {
    return Settings::FromEnvironment(lookup);
  } catch (const SettingsError& error) {
    // EndWith never returns, so this path needs no Settings value; exceptions of other types pass
    // on to the caller.
    EndWith(error.what(), kBadSettingExitStatus, windows, exit);
  }
}

}  // namespace kestrim
