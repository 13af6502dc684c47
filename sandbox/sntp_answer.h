#pragma once
// The time server's answer (RFC 4330) to one client request, in the packet format the suite's
// client reads (platform/net/sntp_packet.h). Only version 3 and 4 client requests (mode 3) of
// at least 48 bytes are answered; anything else yields nothing. The answer carries mode 4,
// stratum 2, the client's transmit timestamp as originate, and `serverTime` as receive and
// transmit timestamps.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/net/sntp_packet.h"

namespace kestrim::sandbox {

std::optional<SntpPacket> AnswerSntpRequest(const std::uint8_t* request, std::size_t size,
                                            std::chrono::system_clock::time_point serverTime);

}  // namespace kestrim::sandbox
