// Every server of these tests listens on 127.0.0.1. A proxy named in the environment would
// carry the requests off the machine, so the proxy variables go before any test runs; the
// one test of proxy use sets its own.

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrim {
namespace {

class LoopbackOnly : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      ::unsetenv(name);
    }
  }
};

[[maybe_unused]] const ::testing::Environment* const kLoopbackOnly =
    ::testing::AddGlobalTestEnvironment(new LoopbackOnly);

}  // namespace
}  // namespace kestrim
