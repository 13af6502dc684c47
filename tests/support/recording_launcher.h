#pragma once
// ProcessLauncher for tests: records the programs started and the web addresses opened.

#include <string>
#include <vector>

#include "platform/process_launcher.h"

namespace kestrim {

class RecordingLauncher final : public ProcessLauncher {
 public:
  bool Start(Program program) override {
    started.push_back(program);
    return true;
  }
  bool OpenWebAddress(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  std::vector<Program> started;
  std::vector<std::string> opened;
};

}  // namespace kestrim
