/*
 * Flushes explicitly, since _Exit runs no destructors or atexit handlers.
 */
#include "program_exit.h"

#include <cstdio>
#include <cstdlib>

namespace kestrim {

void ProcessExit::Exit(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace kestrim
