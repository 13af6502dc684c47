#pragma once
// ProgramExit for tests: throws ProgramEnded instead of ending the process, so that the test can
// look at what happened before the end.

#include "platform/program_exit.h"

namespace kestrim {

struct ProgramEnded {
  int exitCode;
};

class ThrowingExit final : public ProgramExit {
 public:
  [[noreturn]] void Exit(int exitCode) override { throw ProgramEnded{exitCode}; }
};

}  // namespace kestrim
