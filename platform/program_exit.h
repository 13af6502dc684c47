#pragma once
// Ending the program from deep inside a handler (after a fatal network failure or the update
// message). The real one flushes and ends the process; tests install one that throws instead
// (tests/support/throwing_exit.h).

namespace kestrim {

class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  [[noreturn]] virtual void Exit(int exitCode) = 0;
};

// Flushes every C stream and ends the process at once with the given status.
class ProcessExit final : public ProgramExit {
 public:
  [[noreturn]] void Exit(int exitCode) override;
};

}  // namespace kestrim
