#pragma once
// The time server's packet: an SNTP answer (RFC 4330) to one client request. Only version 3
// and 4 client requests (mode 3) of at least 48 bytes are answered; anything else yields
// nothing. The answer carries mode 4, stratum 2, the client's transmit timestamp as originate,
// and `serverTime` as receive and transmit timestamps.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrim::sandbox {

inline constexpr std::size_t kSntpPacketSize = 48;
using SntpPacket = std::array<std::uint8_t, kSntpPacketSize>;

std::optional<SntpPacket> AnswerSntpRequest(const std::uint8_t* request, std::size_t size,
                                            std::chrono::system_clock::time_point serverTime);

// Seconds since 1900-01-01 00:00 UTC (low 32 bits) and the binary fraction, big-endian.
void WriteNtpTimestamp(std::chrono::system_clock::time_point time, std::uint8_t* out);
std::chrono::system_clock::time_point ReadNtpTimestamp(const std::uint8_t* in);

}  // namespace kestrim::sandbox
