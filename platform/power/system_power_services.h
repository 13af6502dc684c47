#pragma once
// PowerServices on Linux: a logind inhibitor for keep-awake, an alarm-clock timerfd for the
// wake timer (our own where the process may create one, else one held for us by
// kestrim-wake-helper, which alone has CAP_WAKE_ALARM), the kernel's link list for the connection
// flags, and taking PPP links down for the dial-up hang-up. Each service reports whether it took
// effect; on a machine without logind, without a wake-capable clock or without CAP_NET_ADMIN the
// answer is false and nothing else happens. Runs on the bidder's one thread.

#include <string>

#include "platform/power/logind_inhibitor.h"
#include "platform/power/power_services.h"
#include "platform/power/wake_helper_client.h"
#include "platform/power/wake_timer.h"

namespace kestrim {

struct SystemPowerOptions {
  // D-Bus address of the system bus; empty: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
  std::string systemBusAddress;
  // The wake helper program; empty: FindWakeHelper() (the installed one, else the one next to
  // this program).
  std::string wakeHelperPath;
};

class SystemPowerServices final : public PowerServices {
 public:
  explicit SystemPowerServices(SystemPowerOptions options = {});

  // Takes a "sleep:idle" block inhibitor, held until this object goes; asks logind only once.
  bool KeepAwake() override;
  // Arms a CLOCK_REALTIME_ALARM timerfd at `dueUtc`, closing the one set before: its own
  // while the process may create one, else through the helper (started on first need).
  bool SetWakeTimer(std::chrono::system_clock::time_point dueUtc) override;
  unsigned ConnectionFlags() override;
  // Takes every PPP link that is up down; true when there was one and all went down.
  // Other links, VPN tunnels included, are never touched.
  bool HangUpDialUp() override;

  // The helper's process id while it holds or last armed the alarm, else -1.
  pid_t WakeHelperPid() const { return m_wakeHelper.HelperPid(); }

 private:
  LogindInhibitor m_inhibitor;
  WakeTimer m_wakeTimer;
  WakeHelperClient m_wakeHelper;
  bool m_useHelper = false;  // the process may not create the alarm itself
};

}  // namespace kestrim
