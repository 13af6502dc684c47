// The main of every GUI test binary: the tests run inside RunWxProgram, as a program's dialog
// does, with its wx backend at hand through GuiBackend(). Without a display every test is
// skipped: the binary exits with kSkipExitCode, which CTest counts as skipped. Listing the tests
// needs no display. KESTRIM_GUI_TEST_PROGRAM names the program whose name the backend carries
// (message box titles), e.g. Bidder.

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>

#include "gui_script.h"
#include "platform/process_launcher.h"
#include "platform/wx/wx_program.h"

#ifndef KESTRIM_GUI_TEST_PROGRAM
#define KESTRIM_GUI_TEST_PROGRAM Bidder
#endif

namespace {
constexpr int kSkipExitCode = 77;
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::puts("SKIPPED: GUI tests need an X display; run them under xvfb-run -a");
    return kSkipExitCode;
  }
  setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus under Xvfb
  return kestrim::ui::RunWxProgram(
      argc, argv, kestrim::Program::KESTRIM_GUI_TEST_PROGRAM,
      [](kestrim::ui::WindowBackend& backend) {
        wxInitAllImageHandlers();
        kestrim::testing::SetGuiBackend(dynamic_cast<kestrim::ui::WxBackend*>(&backend));
        const int status = RUN_ALL_TESTS();
        kestrim::testing::SetGuiBackend(nullptr);
        return status;
      });
}
