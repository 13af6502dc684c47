#pragma once
// PowerServices on Linux: a logind inhibitor for keep-awake, an alarm-clock timerfd for the
// wake timer, the kernel's link list for the connection flags, and taking PPP links down for
// the dial-up hang-up. Each service reports whether it took effect; on a machine without
// logind, without a wake-capable clock or without CAP_NET_ADMIN the answer is false and
// nothing else happens. Runs on the bidder's one thread.

#include <string>

#include "platform/power/logind_inhibitor.h"
#include "platform/power/power_services.h"
#include "platform/power/wake_timer.h"

namespace kestrim {

struct SystemPowerOptions {
  // D-Bus address of the system bus; empty: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
  std::string systemBusAddress;
};

class SystemPowerServices final : public PowerServices {
 public:
  explicit SystemPowerServices(SystemPowerOptions options = {});

  // Takes a "sleep:idle" block inhibitor, held until this object goes; asks logind only once.
  bool KeepAwake() override;
  // Arms a CLOCK_REALTIME_ALARM timerfd at `dueUtc`, closing the one set before.
  bool SetWakeTimer(std::chrono::system_clock::time_point dueUtc) override;
  unsigned ConnectionFlags() override;
  // Takes every PPP link that is up down; true when there was one and all went down.
  // Other links, VPN tunnels included, are never touched.
  bool HangUpDialUp() override;

 private:
  LogindInhibitor m_inhibitor;
  WakeTimer m_wakeTimer;
};

}  // namespace kestrim
