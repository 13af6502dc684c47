// The real link list and hang-up, on tun/tap links made inside a network namespace of the
// test's own: the machine's links are never seen or touched, and the namespace with its links
// goes when the thread ends. A tun link switched to the PPP link type stands in for a modem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/power/network_interfaces.h"
#include "platform/power/system_power_services.h"
#include "thread_scope.h"

namespace kestrim {
namespace {

struct TestLink {
  const char* name;
  short mode;    // IFF_TUN or IFF_TAP
  int linkType;  // what TUNSETLINK makes of it, -1 to keep the driver's
};
constexpr TestLink kModem{.name = "ppp-sim", .mode = IFF_TUN, .linkType = ARPHRD_PPP};
constexpr TestLink kEthernet{.name = "lan-sim", .mode = IFF_TAP, .linkType = -1};
constexpr TestLink kVpnTunnel{.name = "vpn-sim", .mode = IFF_TUN, .linkType = -1};

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes the link and returns its descriptor (the link lives as long as it is open), or -1.
int MakeLink(const TestLink& link) {
  const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq request{};
  std::strncpy(request.ifr_name, link.name, IFNAMSIZ - 1);
  request.ifr_flags = static_cast<short>(link.mode | IFF_NO_PI);
  if (ioctl(fd, TUNSETIFF, &request) != 0 ||
      (link.linkType >= 0 &&
       ioctl(fd, TUNSETLINK, static_cast<unsigned long>(link.linkType)) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool BringUp(const char* name) {
  const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  bool up = sock >= 0 && ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  if (sock >= 0) close(sock);
  return up;
}

unsigned FlagsOf(const char* name) {
  for (const NetworkInterface& link : ListNetworkInterfaces()) {
    if (link.name == name) return link.flags;
  }
  return 0;
}

// The kernel marks a link running a moment after it comes up.
bool WaitUntilRunning(const std::vector<const char*>& names) {
  for (int i = 0; i < 500; ++i) {
    if (std::all_of(names.begin(), names.end(),
                    [](const char* name) { return (FlagsOf(name) & IFF_RUNNING) != 0; })) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Closes the tun descriptors, which removes their links.
struct LinkFds {
  LinkFds() = default;
  LinkFds(const LinkFds&) = delete;
  LinkFds& operator=(const LinkFds&) = delete;
  ~LinkFds() {
    for (const int fd : fds) close(fd);
  }
  std::vector<int> fds;
};

// Runs on a thread of its own; `skip` is set when this machine cannot host the links.
void HangUpScenario(std::string& skip) {
  if (unshare(CLONE_NEWNET) != 0) {
    skip = Failure("no network namespace of our own");
    return;
  }
  LinkFds links;
  for (const TestLink& link : {kModem, kEthernet, kVpnTunnel}) {
    const int fd = MakeLink(link);
    if (fd >= 0) links.fds.push_back(fd);
    if (fd < 0 || !BringUp(link.name)) {
      skip = Failure(std::string("cannot make tun/tap link ") + link.name);
      return;
    }
  }
  ASSERT_TRUE(WaitUntilRunning({kModem.name, kEthernet.name, kVpnTunnel.name}));
  SystemPowerServices power({.systemBusAddress = "unix:path=/nonexistent/kestrim-test-bus"});

  EXPECT_EQ(power.ConnectionFlags(), kConnectionModem | kConnectionLan);

  ASSERT_TRUE(testing::SetThreadCapability(CAP_NET_ADMIN, false));
  EXPECT_FALSE(power.HangUpDialUp()) << "taken down without CAP_NET_ADMIN";
  ASSERT_TRUE(testing::SetThreadCapability(CAP_NET_ADMIN, true));
  EXPECT_NE(FlagsOf(kModem.name) & IFF_UP, 0U);

  EXPECT_TRUE(power.HangUpDialUp());
  EXPECT_EQ(FlagsOf(kModem.name) & IFF_UP, 0U);
  EXPECT_NE(FlagsOf(kEthernet.name) & IFF_UP, 0U);
  EXPECT_NE(FlagsOf(kVpnTunnel.name) & IFF_UP, 0U);
  EXPECT_EQ(power.ConnectionFlags(), kConnectionLan);
  EXPECT_FALSE(power.HangUpDialUp()) << "nothing was left to hang up";
}

TEST(DialUpLink, hang_up_takes_down_only_the_ppp_link_and_needs_net_admin) {
  std::string skip;
  testing::RunOnOwnThread([&skip] { HangUpScenario(skip); });
  if (!skip.empty()) GTEST_SKIP() << skip;
}

}  // namespace
}  // namespace kestrim
