/*
 * Exercises SystemPowerServices::KeepAwake against a mock logind on a private bus, then reads the
 * inhibitors back from that mock to see what was really taken. The fixture supplies the bus, and
 * ScopedEnv redirects the system bus address where a test needs it. The bus must be started before
 * the mock, and both before the services look for logind; a machine that lacks either program
 * skips the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/power/system_power_services.h"
#include "private_bus.h"

namespace kestrim {
namespace {

// Sets one environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. A
    // variable that was unset leaves m_old empty, and the destructor then unsets it again.
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* m_name;
  std::optional<std::string> m_old;
};

class KeepAwakeTest : public ::testing::Test {
 protected:
  testing::PrivateBus m_bus;
};

TEST_F(KeepAwakeTest, holds_one_sleep_idle_block_inhibitor_for_the_life_of_the_services) {
  if (const std::string why = m_bus.StartBus(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = m_bus.StartMockLogind(); !why.empty()) GTEST_SKIP() << why;
  {
    // The inner block destroys the services before the wait below, which could not succeed while
    // they still held the inhibitor.
    SystemPowerServices power({.systemBusAddress = m_bus.Address()});
    EXPECT_TRUE(power.KeepAwake());
    EXPECT_TRUE(power.KeepAwake());  // held already: no second inhibitor
    const auto held = m_bus.ListInhibitors();
    ASSERT_TRUE(held.has_value());
    ASSERT_EQ(held->size(), 1U);
    EXPECT_EQ(held->front().what, "sleep:idle");
    EXPECT_EQ(held->front().who, "KESTRIM BIDDER");
    EXPECT_EQ(held->front().why, "Waiting to place a bid");
    EXPECT_EQ(held->front().mode, "block");
  }
  // logind lets go when the descriptor it handed out is closed.
  EXPECT_TRUE(m_bus.WaitForNoInhibitors());
}

TEST_F(KeepAwakeTest, finds_the_system_bus_through_the_environment) {
  if (const std::string why = m_bus.StartBus(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = m_bus.StartMockLogind(); !why.empty()) GTEST_SKIP() << why;
  // Declared before the services, so it is destroyed after them and the variable stays redirected
  // for their whole life.
  const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", m_bus.Address());
  SystemPowerServices power;
  EXPECT_TRUE(power.KeepAwake());
  const auto held = m_bus.ListInhibitors();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->size(), 1U);
}

TEST_F(KeepAwakeTest, a_bus_without_logind_gives_false_and_asks_only_once) {
  if (const std::string why = m_bus.StartBus(); !why.empty()) GTEST_SKIP() << why;
  SystemPowerServices power({.systemBusAddress = m_bus.Address()});
  EXPECT_FALSE(power.KeepAwake());
  // logind arriving later is not asked: the answer stays what it was.
  if (const std::string why = m_bus.StartMockLogind(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_FALSE(power.KeepAwake());
  const auto held = m_bus.ListInhibitors();
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->empty());
}

TEST(KeepAwake, an_unreachable_or_malformed_bus_address_gives_false) {
  struct Case {
    const char* what;
    const char* address;
  };
  const Case cases[] = {
      {.what = "a socket that is not there", .address = "unix:path=/nonexistent/kestrim-bus"},
      {.what = "not an address", .address = "not a bus address"},
      {.what = "the environment's system bus, pointing nowhere", .address = ""},
  };
  // Set for every row, so a lookup through the environment ends at a missing socket and not at the
  // machine's own system bus.
  const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestrim-env-bus");
  for (const Case& c : cases) {
    SystemPowerServices power({.systemBusAddress = c.address});
    EXPECT_FALSE(power.KeepAwake()) << c.what;
  }
}

}  // namespace
}  // namespace kestrim
