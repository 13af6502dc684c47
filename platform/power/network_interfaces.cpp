/*
 * Lists the kernel's links and takes one of them down, using getifaddrs and interface ioctls. Both
 * public functions open a datagram socket for the length of the call and address a link by its
 * name, which NameRequest puts into an ifreq. Failures show only in the result: an empty list, the
 * type ARPHRD_VOID or false.
 */
#include "platform/power/network_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kestrim {
namespace {

// A datagram socket, only as a handle for the interface ioctls.
class IoctlSocket {
 public:
  IoctlSocket() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~IoctlSocket() {
    if (m_fd >= 0) close(m_fd);
  }
  // A copy would close the same descriptor a second time.
  IoctlSocket(const IoctlSocket&) = delete;
  IoctlSocket& operator=(const IoctlSocket&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// False when the name does not fit an ifreq.
bool NameRequest(const std::string& name, ifreq& request) {
  // IFNAMSIZ includes the terminator, so a name of exactly that length is already too long.
  if (name.empty() || name.size() >= IFNAMSIZ) return false;
  std::memset(&request, 0, sizeof request);
  std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
  return true;
}

// A failed query still yields a value, so the link stays in the list and counts as not dial-up.
unsigned LinkTypeOf(const IoctlSocket& sock, const std::string& name) {
  ifreq request;
  if (sock.Fd() < 0 || !NameRequest(name, request) ||
      ioctl(sock.Fd(), SIOCGIFHWADDR, &request) != 0) {
    return ARPHRD_VOID;
  }
  return request.ifr_hwaddr.sa_family;
}

}  // namespace

std::vector<NetworkInterface> ListNetworkInterfaces() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return {};
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, &freeifaddrs);
  const IoctlSocket sock;
  std::vector<NetworkInterface> links;
  // A link appears once per address family it has; its flags are the same in each entry.
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    const std::string name = entry->ifa_name;
    const auto known = [&name](const NetworkInterface& link) { return link.name == name; };
    if (std::any_of(links.begin(), links.end(), known)) continue;
    links.push_back({.name = name, .flags = entry->ifa_flags, .linkType = LinkTypeOf(sock, name)});
  }
  return links;
}

bool TakeLinkDown(const std::string& name) {
  const IoctlSocket sock;
  ifreq request;
  if (sock.Fd() < 0 || !NameRequest(name, request) ||
      ioctl(sock.Fd(), SIOCGIFFLAGS, &request) != 0) {
    return false;
  }
  // A link already down is a success and needs no privileged call.
  if ((request.ifr_flags & IFF_UP) == 0) return true;
  // SIOCSIFFLAGS writes the whole flag word, so the flags just read go back with only IFF_UP
  // cleared.
  request.ifr_flags = static_cast<short>(request.ifr_flags & ~IFF_UP);
  return ioctl(sock.Fd(), SIOCSIFFLAGS, &request) == 0;
}

}  // namespace kestrim
