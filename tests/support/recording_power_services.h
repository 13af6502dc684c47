#pragma once
// PowerServices for tests: records every call and answers what the test set.

#include <chrono>
#include <vector>

#include "platform/power/power_services.h"

namespace kestrim {

class RecordingPowerServices final : public PowerServices {
 public:
  bool KeepAwake() override {
    ++keepAwakeCalls;
    return keepAwakeResult;
  }
  bool SetWakeTimer(std::chrono::system_clock::time_point dueUtc) override {
    wakeTimes.push_back(dueUtc);
    return wakeTimerResult;
  }
  unsigned ConnectionFlags() override {
    ++connectionQueries;
    return connectionFlags;
  }
  bool HangUpDialUp() override {
    ++hangUps;
    return hangUpResult;
  }

  // What the services answer.
  unsigned connectionFlags = 0;  // kConnectionModem | kConnectionLan
  bool keepAwakeResult = true;
  bool wakeTimerResult = true;
  bool hangUpResult = true;

  // What was asked of them, in order.
  int keepAwakeCalls = 0;
  std::vector<std::chrono::system_clock::time_point> wakeTimes;
  int connectionQueries = 0;
  int hangUps = 0;
};

}  // namespace kestrim
