/*
 * Feeds hand-made link lists to ConnectionFlagsOf and compares the returned mask exactly, so no
 * real network link is read. The constants describe typical live links, With() derives variants of
 * them, and one table pairs each list with its expected flags.
 */
#include "platform/power/connection_flags.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <vector>

#include "platform/power/power_services.h"
#include "recording_power_services.h"

namespace kestrim {
namespace {

// The scheduler's tests stand on this double; it must stay a complete PowerServices.
static_assert(!std::is_abstract_v<RecordingPowerServices>);

// Both bits matter: the table expects 0 for a link that has IFF_UP without IFF_RUNNING.
constexpr unsigned kLive = IFF_UP | IFF_RUNNING;
const NetworkInterface kPpp{
    .name = "ppp0", .flags = kLive | IFF_POINTOPOINT, .linkType = ARPHRD_PPP};
const NetworkInterface kEth{
    .name = "eth0", .flags = kLive | IFF_BROADCAST, .linkType = ARPHRD_ETHER};
const NetworkInterface kLo{
    .name = "lo", .flags = kLive | IFF_LOOPBACK, .linkType = ARPHRD_LOOPBACK};
// Shares IFF_POINTOPOINT with kPpp but not its link type, so a check on that flag alone would
// wrongly report a modem.
const NetworkInterface kWireGuard{
    .name = "wg0", .flags = kLive | IFF_POINTOPOINT | IFF_NOARP, .linkType = ARPHRD_NONE};

// Replaces the whole flag set instead of adding to it: With(kPpp, IFF_POINTOPOINT) loses both
// IFF_UP and IFF_RUNNING. The link is taken by value, so the shared constants stay unchanged.
NetworkInterface With(NetworkInterface link, unsigned flags) {
  link.flags = flags;
  return link;
}

TEST(ConnectionFlags, links_that_are_up_give_modem_and_local_network_flags) {
  struct Case {
    const char* what;
    std::vector<NetworkInterface> links;
    unsigned expected;
  };
  const Case cases[] = {
      {.what = "ppp up", .links = {kLo, kPpp}, .expected = kConnectionModem},
      {.what = "ethernet up", .links = {kLo, kEth}, .expected = kConnectionLan},
      {.what = "both", .links = {kLo, kEth, kPpp}, .expected = kConnectionModem | kConnectionLan},
      {.what = "loopback only", .links = {kLo}, .expected = 0},
      {.what = "no links at all", .links = {}, .expected = 0},
      {.what = "down links are ignored",
       .links = {kLo, With(kPpp, IFF_POINTOPOINT), With(kEth, IFF_BROADCAST)},
       .expected = 0},
      {.what = "up without carrier is not connected",
       .links = {With(kEth, IFF_UP | IFF_BROADCAST)},
       .expected = 0},
      {.what = "a VPN tunnel is point-to-point but no modem",
       .links = {kWireGuard},
       .expected = kConnectionLan},
      {.what = "unknown link type counts as local network",
       .links = {{.name = "x0", .flags = kLive, .linkType = ARPHRD_VOID}},
       .expected = kConnectionLan},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionFlagsOf(c.links), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kestrim
