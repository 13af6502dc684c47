#pragma once
// Keeps the machine from going to sleep or idle while the bidder waits: a systemd-logind
// "sleep:idle" inhibitor in block mode, asked for over the system D-Bus and held for the life
// of this object (logind drops it when the descriptor it hands out is closed).
// Runs on the bidder's one thread; the one call blocks it for at most a few seconds.

#include <string>

namespace kestrim {

class LogindInhibitor {
 public:
  // `busAddress` is a D-Bus address ("unix:path=/run/dbus/system_bus_socket"); empty means the
  // system bus as sd-bus finds it (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket).
  explicit LogindInhibitor(std::string busAddress = {});
  ~LogindInhibitor();
  LogindInhibitor(const LogindInhibitor&) = delete;
  LogindInhibitor& operator=(const LogindInhibitor&) = delete;

  // Asks logind once; every later call reports the first answer without asking again, so a
  // machine without a bus or without logind costs one attempt, not one per call.
  bool Acquire();

 private:
  std::string m_busAddress;
  bool m_asked = false;
  int m_fd = -1;
};

}  // namespace kestrim
