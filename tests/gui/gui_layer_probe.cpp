// A program entry for the GUI layer tests: RunWxProgram around a body that returns 42, so a
// test can see the status come through (never wxWidgets' own) and the no-display message.

#include "platform/process_launcher.h"
#include "platform/wx/wx_program.h"

int main(int argc, char** argv) {
  return kestrim::ui::RunWxProgram(argc, argv, kestrim::Program::Bidder,
                                   [](kestrim::ui::WindowBackend&) { return 42; });
}
