#pragma once
// The machine's network links, read from the kernel, and taking one of them down.

#include <string>
#include <vector>

#include "platform/power/connection_flags.h"

namespace kestrim {

// Every link once, in the kernel's order; empty when the list cannot be read.
std::vector<NetworkInterface> ListNetworkInterfaces();

// Clears IFF_UP on the named link. Needs CAP_NET_ADMIN; returns whether the link is down.
bool TakeLinkDown(const std::string& name);

}  // namespace kestrim
