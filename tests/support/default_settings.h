#pragma once
// The compiled-in settings, as a program finds them with no KESTRIM_* variable set, whatever the
// environment the tests run in holds.

#include "common/settings.h"

namespace kestrim::testing {

inline Settings DefaultSettings() {
  return Settings::FromEnvironment([](const char*) -> const char* { return nullptr; });
}

}  // namespace kestrim::testing
