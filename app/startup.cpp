/*
 * Turns a start-up problem, returned as text by the folder step or thrown by the settings step,
 * into one shared ending: report, then exit.
 */
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrim {
namespace {

[[noreturn]] void EndWith(const std::string& reason, int status, ui::WindowBackend& windows,
                          ProgramExit& exit) {
  std::fprintf(stderr, "%s: %s\n", windows.AppName().c_str(), reason.c_str());
  windows.MessageBox(reason, ui::kMbOk | ui::kMbIconStop);
  exit.Exit(status);
  std::abort();  // not reached: Exit does not return, but the compiler cannot see through it
}

}  // namespace

void EnterDataFolder(DataFolderChoice choice, ui::WindowBackend& windows, ProgramExit& exit,
                     const EnvironmentLookup& lookup) {
  // An empty string means success; any other text is the reason shown to the user.
  if (const std::string problem = UseDataFolder(choice, lookup); !problem.empty()) {
    EndWith(problem, kNoDataFolderExitStatus, windows, exit);
  }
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
