#pragma once
// For engine tests: the second network failure of a run is a thrown FatalNetworkFailure, which
// only the program's window turns into a box and the end of the program.

#include <gtest/gtest.h>

#include <string>

#include "common/network_retry.h"

namespace kestrim::testing {

// Runs `step`, which is to meet a fatal network failure; returns the failure's message, the text
// the window would show. A step that returns records a test failure and gives "".
template <typename Step>
std::string FatalNetworkMessage(Step&& step) {
  try {
    step();
  } catch (const FatalNetworkFailure& failure) {
    return failure.what();
  }
  ADD_FAILURE() << "the step went on after the second network failure";
  return {};
}

}  // namespace kestrim::testing
