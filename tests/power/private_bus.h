#pragma once
// A message bus of the test's own with a mock logind on it (python-dbusmock's "logind"
// template), standing in for the system bus. Both processes are stopped with this object.
// Start* return an empty text on success, else why the machine cannot run them, for a skip.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrim::testing {

struct LogindInhibitorEntry {
  std::string what;  // "sleep:idle"
  std::string who;
  std::string why;
  std::string mode;  // "block"
};

class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

  // Starts dbus-daemon on a private address.
  std::string StartBus();
  // Starts the mock logind on the bus and waits until it owns its name.
  std::string StartMockLogind();
  // "unix:path=/tmp/dbus-..." once the bus runs.
  const std::string& Address() const { return m_address; }

  // The inhibitors the mock holds now; nullopt when it cannot be asked.
  std::optional<std::vector<LogindInhibitorEntry>> ListInhibitors() const;
  // Asks until the mock holds no inhibitor; false when it still holds one after a few seconds.
  bool WaitForNoInhibitors() const;

 private:
  bool LogindOnBus() const;

  pid_t m_daemon = -1;
  pid_t m_logind = -1;
  std::string m_address;
};

}  // namespace kestrim::testing
