#pragma once
// Failures that end a program are reported by the engines as exceptions; only the program's
// window shows them and ends the program. EndOnFailure is that window's side: it runs one step
// of an engine (a pass, a press), and an exception of type Failure out of it is shown in a
// message box (its what(), in a box of `boxType`) before the program ends with `status`.

#include "platform/dialog/window_backend.h"
#include "platform/program_exit.h"

namespace kestrim::ui {

template <typename Failure, typename Step>
auto EndOnFailure(WindowBackend& windows, ProgramExit& exit, unsigned boxType, int status,
                  Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const Failure& failure) {
    windows.MessageBox(failure.what(), boxType);
    exit.Exit(status);
    throw;  // not reached: Exit does not return (the compiler cannot tell through the seam)
  }
}

}  // namespace kestrim::ui
