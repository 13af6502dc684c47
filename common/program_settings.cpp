#include "program_settings.h"

#include <cstdio>
#include <cstdlib>

namespace kestrim {

Settings LoadProgramSettings(ui::WindowBackend& windows, ProgramExit& exit,
                             const std::function<const char*(const char*)>& lookup) {
  try {
    return Settings::FromEnvironment(lookup);
  } catch (const SettingsError& error) {
    std::fprintf(stderr, "%s: %s\n", windows.AppName().c_str(), error.what());
    windows.MessageBox(error.what(), ui::kMbOk | ui::kMbIconStop);
    exit.Exit(kBadSettingExitStatus);
  }
  std::abort();  // not reached: Exit does not return, but the compiler cannot see through it
}

}  // namespace kestrim
