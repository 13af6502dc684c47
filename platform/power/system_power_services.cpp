#include "platform/power/system_power_services.h"

#include <net/if.h>

#include <utility>

#include "platform/power/connection_flags.h"
#include "platform/power/network_interfaces.h"

namespace kestrim {

SystemPowerServices::SystemPowerServices(SystemPowerOptions options)
    : m_inhibitor(std::move(options.systemBusAddress)),
      m_wakeTimer(CLOCK_REALTIME_ALARM),
      m_wakeHelper(std::move(options.wakeHelperPath)) {}

bool SystemPowerServices::KeepAwake() { return m_inhibitor.Acquire(); }

bool SystemPowerServices::SetWakeTimer(std::chrono::system_clock::time_point dueUtc) {
  if (!m_useHelper) {
    if (m_wakeTimer.Set(dueUtc)) return true;
    // EPERM: no CAP_WAKE_ALARM, the usual case for a user's session. EINVAL (no alarm clock
    // in this kernel) the helper meets as well, and says so.
    m_useHelper = true;
  }
  return m_wakeHelper.Set(dueUtc);
}

unsigned SystemPowerServices::ConnectionFlags() {
  return ConnectionFlagsOf(ListNetworkInterfaces());
}

bool SystemPowerServices::HangUpDialUp() {
  bool any = false;
  bool all = true;
  for (const NetworkInterface& link : ListNetworkInterfaces()) {
    if (!IsDialUpLink(link) || (link.flags & IFF_UP) == 0) continue;
    any = true;
    all = TakeLinkDown(link.name) && all;
  }
  return any && all;
}

}  // namespace kestrim
