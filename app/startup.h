#pragma once
// The start of each of the suite's programs, where a problem must end it before it touches a
// file: a data folder that cannot be used, a malformed KESTRIM_* setting. The problem is shown
// in a stop-icon message box (a log line without a window), and on standard error, and the
// program ends with status 2: a program started from the desktop has no terminal to print to,
// and it must not run with a half-valid setting nor scatter its files into whatever folder the
// desktop started it in.

#include <cstdlib>
#include <functional>

#include "common/data_folder.h"
#include "common/settings.h"
#include "platform/dialog/window_backend.h"
#include "platform/program_exit.h"

namespace kestrim {

inline constexpr int kBadSettingExitStatus = 2;

// The folder the program was asked to use (common/data_folder.h); ends it when it cannot.
DataFolder OpenDataFolder(
    DataFolderChoice choice, ui::WindowBackend& windows, ProgramExit& exit,
    const EnvironmentLookup& lookup = [](const char* name) { return std::getenv(name); });

// The program's settings; a malformed override ends it.
Settings LoadProgramSettings(
    ui::WindowBackend& windows, ProgramExit& exit,
    const std::function<const char*(const char*)>& lookup = [](const char* name) {
      return std::getenv(name);
    });

}  // namespace kestrim
