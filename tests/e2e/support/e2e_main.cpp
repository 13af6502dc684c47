// The main of the end-to-end tests. Without a display every test is skipped: the binary exits
// with kSkipExitCode, which CTest counts as skipped. Listing the tests needs no display.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "held_x_connection.h"

namespace {
constexpr int kSkipExitCode = 77;
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::puts("SKIPPED: the end-to-end tests need an X display; run them under xvfb-run -a");
    return kSkipExitCode;
  }
  const kestrim::e2e::HeldXConnection connection(std::chrono::seconds(10));
  if (!connection.IsOpen()) {
    std::fprintf(stderr, "cannot open the X display %s\n", display);
    return 1;
  }
  setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus under Xvfb, for the programs started
  return RUN_ALL_TESTS();
}
