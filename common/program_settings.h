#pragma once
// The settings of one of the suite's windowed programs. A malformed KESTRIM_* override is
// shown in a stop-icon message box, and on standard error, and ends the program with status 2:
// a program started from the desktop has no terminal to print to, and it must not run with a
// half-valid setting.

#include <cstdlib>
#include <functional>

#include "common/settings.h"
#include "platform/dialog/window_backend.h"
#include "platform/program_exit.h"

namespace kestrim {

inline constexpr int kBadSettingExitStatus = 2;

Settings LoadProgramSettings(
    ui::WindowBackend& windows, ProgramExit& exit,
    const std::function<const char*(const char*)>& lookup = [](const char* name) {
      return std::getenv(name);
    });

}  // namespace kestrim
