#include "sntp_packet.h"

namespace kestrim {
namespace {

constexpr int kVersion = 3;
constexpr int kAlarm = 3;
constexpr int kMaxStratum = 15;

}  // namespace

std::uint64_t ReadWireField(std::span<const std::uint8_t> packet, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | packet[at + i];
  return value;
}

void WriteWireField(std::span<std::uint8_t> packet, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) {
    packet[at + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  }
}

std::uint64_t ToWire(NtpTimestamp time) {
  const auto seconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(time.seconds));
  return (std::uint64_t{seconds} << 32) | time.fraction;
}

NtpTimestamp FromWire(std::uint64_t wire, NtpTimestamp near) {
  const auto wireSeconds = static_cast<std::uint32_t>(wire >> 32);
  const auto nearSeconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(near.seconds));
  // The signed distance within one era, at most 68 years either way.
  const auto distance = static_cast<std::int32_t>(wireSeconds - nearSeconds);
  NtpTimestamp time;
  time.seconds = near.seconds + distance;
  time.fraction = static_cast<std::uint32_t>(wire);
  return time;
}

SntpPacket BuildSntpRequest(std::uint64_t transmit) {
  SntpPacket packet{};
  packet[0] = static_cast<std::uint8_t>((0 << 6) | (kVersion << 3) | kSntpClientMode);
  WriteWireField(packet, kSntpTransmitAt, transmit);
  return packet;
}

SntpReplyCheck CheckSntpReply(std::span<const std::uint8_t> datagram, std::uint64_t ourTransmit,
                              SntpReply& reply) {
  // 1. Room for every field read below.
  if (datagram.size() < kSntpPacketSize) return SntpReplyCheck::kTooShort;
  reply.leapIndicator = datagram[0] >> 6;
  reply.version = (datagram[0] >> 3) & 0x07;
  reply.mode = datagram[0] & 0x07;
  reply.stratum = datagram[1];
  reply.originate = ReadWireField(datagram, kSntpOriginateAt);
  reply.receive = ReadWireField(datagram, kSntpReceiveAt);
  reply.transmit = ReadWireField(datagram, kSntpTransmitAt);
  // 2. A server's reply, not another client's request or a broadcast.
  if (reply.mode != kSntpServerMode) return SntpReplyCheck::kNotServerMode;
  // 3. A version this client understands.
  if (reply.version < 1 || reply.version > 4) return SntpReplyCheck::kBadVersion;
  // 4. The server's own clock is set.
  if (reply.leapIndicator == kAlarm) return SntpReplyCheck::kUnsynchronised;
  // 5. Not a refusal ("kiss of death") carrying a code instead of time.
  if (reply.stratum == 0) return SntpReplyCheck::kKissOfDeath;
  // 6. A stratum that a synchronised server can have.
  if (reply.stratum > kMaxStratum) return SntpReplyCheck::kBadStratum;
  // 7. It answers our request: a blind forger does not know our transmit time.
  if (reply.originate != ourTransmit) return SntpReplyCheck::kNotOurRequest;
  // 8. The server filled in its times.
  if (reply.receive == 0 || reply.transmit == 0) return SntpReplyCheck::kNoServerTime;
  return SntpReplyCheck::kAnswer;
}

}  // namespace kestrim
