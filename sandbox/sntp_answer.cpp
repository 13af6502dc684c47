/*
 * Turns one client request into the 48-byte answer, or into nothing when the request does not
 * qualify. The caller passes the server's time in, so no clock is read and no state is kept here.
 * The three timestamps go through the shared wire conversion, and the other 32-bit fields are
 * written big-endian by hand.
 */
#include "sntp_answer.h"

#include <algorithm>
#include <span>

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

void WriteUint32(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

void WriteTimestamp(SntpPacket& packet, std::size_t at, system_clock::time_point time) {
  WriteWireField(packet, at, ToWire(NtpFromSystemTime(time)));
}

}  // namespace

std::optional<SntpPacket> AnswerSntpRequest(const std::uint8_t* request, std::size_t size,
                                            system_clock::time_point serverTime) {
  if (request == nullptr || size < kSntpPacketSize) return std::nullopt;
  // The first byte holds leap, version and mode in 2, 3 and 3 bits: 0x23 reads as version 4, mode
  // 3, and is answered with 0x24.
  const int version = (request[0] >> 3) & 0x07;
  const int mode = request[0] & 0x07;
  if (mode != kSntpClientMode || (version != 3 && version != 4)) return std::nullopt;

  SntpPacket answer{};
  answer[0] = static_cast<std::uint8_t>((version << 3) | kSntpServerMode);  // no leap warning
  answer[1] = 2;                                            // stratum: one step from a clock
  answer[2] = std::clamp<std::uint8_t>(request[2], 4, 17);  // poll interval, as asked
  answer[3] = static_cast<std::uint8_t>(-20);               // precision about 1 microsecond
  WriteUint32(0x00000100, answer.data() + 4);               // root delay, about 4 ms
  WriteUint32(0x00000100, answer.data() + 8);               // root dispersion
  WriteUint32(0x7F000001, answer.data() + 12);              // reference: 127.0.0.1
  WriteTimestamp(answer, kSntpReferenceAt, serverTime - seconds{16});  // last set
  // Copied byte for byte, so the client can match the answer to the request it sent.
  std::copy(request + kSntpTransmitAt, request + kSntpPacketSize,
            answer.begin() + kSntpOriginateAt);  // originate: the request's transmit time
  WriteTimestamp(answer, kSntpReceiveAt, serverTime);
  WriteTimestamp(answer, kSntpTransmitAt, serverTime);
  return answer;
}

}  // namespace kestrim::sandbox
