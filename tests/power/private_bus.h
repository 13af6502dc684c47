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

// One Notify call as the mock notification service received it.
struct ReceivedNotification {
  std::string appName;
  std::string summary;
  std::string body;
  int urgency = -1;  // the "urgency" hint, -1 without one
};

class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

  // Starts dbus-daemon on a private address; `anyUser` lets processes of every user connect
  // (the standard session policy admits the bus's own user only).
  std::string StartBus(bool anyUser = false);
  // Starts the mock logind on the bus and waits until it owns its name.
  std::string StartMockLogind();
  // Starts python-dbusmock's "notification_daemon" on the bus, as the session's service.
  std::string StartMockNotifications();
  // "unix:path=/tmp/dbus-..." once the bus runs.
  const std::string& Address() const { return m_address; }

  // The inhibitors the mock holds now; nullopt when it cannot be asked.
  std::optional<std::vector<LogindInhibitorEntry>> ListInhibitors() const;
  // The Notify calls the mock notification service received, oldest first.
  std::optional<std::vector<ReceivedNotification>> ListNotifications() const;
  // Asks until the mock has received `count` notifications (a few seconds at most).
  std::optional<std::vector<ReceivedNotification>> WaitForNotifications(std::size_t count) const;
  // Asks until the mock holds no inhibitor; false when it still holds one after a few seconds.
  bool WaitForNoInhibitors() const;

 private:
  bool NameOnBus(const char* name) const;
  std::string StartMock(pid_t& pid, const char* name, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env);

  pid_t m_daemon = -1;
  pid_t m_logind = -1;
  pid_t m_notifications = -1;
  std::string m_configFile;
  std::string m_address;
};

}  // namespace kestrim::testing
