#pragma once
// What kind of internet connection the machine has, judged from its network links alone.
// A dial-up line is a PPP link (pppd's "ppp0"); VPN tunnels such as tun or WireGuard links are
// point-to-point too but ride on another connection, so they count as local network.

#include <span>
#include <string>

namespace kestrim {

// One network link as the kernel lists it.
struct NetworkInterface {
  std::string name;       // "ppp0"
  unsigned flags = 0;     // IFF_UP, IFF_RUNNING, IFF_LOOPBACK, IFF_POINTOPOINT ...
  unsigned linkType = 0;  // ARPHRD_PPP, ARPHRD_ETHER ...; ARPHRD_VOID when unknown
};

// A PPP link, the kind a modem dials.
bool IsDialUpLink(const NetworkInterface& link);

// kConnectionModem when a dial-up link is up and running, kConnectionLan when any other
// non-loopback link is; both, or 0. Links that are down or without carrier count for nothing.
unsigned ConnectionFlagsOf(std::span<const NetworkInterface> links);

}  // namespace kestrim
