#pragma once
// The 48-byte SNTP packet (RFC 4330): our version 3 client request, and the checks that tell
// a server's answer to that request from anything else arriving on the socket. Timestamps
// travel as 32.32 fixed point, big-endian, seconds since 1900 modulo 2^32.
//
//   request: 1B 00 00 00 ... 00 | transmit timestamp (bytes 40-47)

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ntp_time.h"

namespace kestrim {

inline constexpr std::size_t kSntpPacketSize = 48;
using SntpPacket = std::array<std::uint8_t, kSntpPacketSize>;

// The fields of a reply that the client uses; timestamps as they came off the wire.
struct SntpReply {
  int leapIndicator = 0;
  int version = 0;
  int mode = 0;
  int stratum = 0;
  std::uint64_t originate = 0;
  std::uint64_t receive = 0;
  std::uint64_t transmit = 0;
};

// Why a datagram is not an answer to our request.
enum class SntpReplyCheck {
  kAnswer,          // an answer to our request
  kTooShort,        // fewer than 48 bytes
  kNotServerMode,   // mode other than 4 (server)
  kBadVersion,      // version outside 1 to 4
  kUnsynchronised,  // leap indicator 3: the server's clock is not set
  kKissOfDeath,     // stratum 0: the server refuses to serve us ("kiss of death")
  kBadStratum,      // stratum above 15
  kNotOurRequest,   // originate timestamp is not the transmit timestamp we sent
  kNoServerTime,    // receive or transmit timestamp is zero
};

std::uint64_t ToWire(NtpTimestamp time);
// The wire timestamp read in the NTP era that puts it closest to `near`.
NtpTimestamp FromWire(std::uint64_t wire, NtpTimestamp near);

SntpPacket BuildSntpRequest(std::uint64_t transmit);
// Reads and checks `datagram` against the transmit timestamp of our request. Any bytes and
// any length are safe; bytes after the first 48 (extensions, key and digest) are ignored.
SntpReplyCheck CheckSntpReply(std::span<const std::uint8_t> datagram, std::uint64_t ourTransmit,
                              SntpReply& reply);

}  // namespace kestrim
