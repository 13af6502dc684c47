#pragma once
// The 48-byte SNTP packet (RFC 4330), for the client and for the practice site's time server
// alike: our version 3 client request, and the checks that tell a server's answer to that
// request from anything else arriving on the socket. Timestamps travel as 32.32 fixed point,
// big-endian, seconds since 1900 modulo 2^32.
//
//   byte 0: leap indicator (2 bits), version (3), mode (3)   byte 1: stratum
//   16-23 reference  24-31 originate  32-39 receive  40-47 transmit timestamp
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

// Byte offsets of the timestamps within the packet.
inline constexpr std::size_t kSntpReferenceAt = 16;
inline constexpr std::size_t kSntpOriginateAt = 24;
inline constexpr std::size_t kSntpReceiveAt = 32;
inline constexpr std::size_t kSntpTransmitAt = 40;

inline constexpr int kSntpClientMode = 3;
inline constexpr int kSntpServerMode = 4;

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

// The big-endian 64-bit field at `at` (a timestamp as it travels); `packet` holds at least
// at + 8 bytes.
std::uint64_t ReadWireField(std::span<const std::uint8_t> packet, std::size_t at);
void WriteWireField(std::span<std::uint8_t> packet, std::size_t at, std::uint64_t value);

SntpPacket BuildSntpRequest(std::uint64_t transmit);
// Reads and checks `datagram` against the transmit timestamp of our request. Any bytes and
// any length are safe; bytes after the first 48 (extensions, key and digest) are ignored.
SntpReplyCheck CheckSntpReply(std::span<const std::uint8_t> datagram, std::uint64_t ourTransmit,
                              SntpReply& reply);

}  // namespace kestrim
