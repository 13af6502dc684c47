/*
 * Folds a list of links into a bit mask: each link both up and running adds the modem bit if it is
 * PPP, else the LAN bit; loopback adds nothing.
 */
#include "platform/power/connection_flags.h"

#include <net/if.h>
#include <net/if_arp.h>

#include "platform/power/power_services.h"

namespace kestrim {

bool IsDialUpLink(const NetworkInterface& link) { return link.linkType == ARPHRD_PPP; }

unsigned ConnectionFlagsOf(std::span<const NetworkInterface> links) {
  unsigned result = 0;
  for (const NetworkInterface& link : links) {
    const bool connected = (link.flags & IFF_UP) != 0 && (link.flags & IFF_RUNNING) != 0;
    if (!connected || (link.flags & IFF_LOOPBACK) != 0) continue;
    result |= IsDialUpLink(link) ? kConnectionModem : kConnectionLan;
  }
  return result;
}

}  // namespace kestrim
