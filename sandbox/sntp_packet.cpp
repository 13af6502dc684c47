/*
 * Answers SNTP client requests and converts between system time and the 8-byte NTP timestamp.
 * AnswerSntpRequest checks the request, then fills the packet field by field at fixed offsets,
 * taking the time from its caller. WriteNtpTimestamp and ReadNtpTimestamp are inverses up to
 * rounding: both move the zero point between 1900 and 1970 and scale the fraction between
 * nanoseconds and 1/2^32 seconds.
 */
#include "sntp_packet.h"

#include <algorithm>

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

// From 1900-01-01 to 1970-01-01: 25567 days of 86400 seconds.
constexpr std::int64_t kNtpToUnixSeconds = 2208988800;

void WriteUint32(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t ReadUint32(const std::uint8_t* in) {
  return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
         std::uint32_t{in[3]};
}

}  // namespace

void WriteNtpTimestamp(system_clock::time_point time, std::uint8_t* out) {
  const auto sinceEpoch = duration_cast<nanoseconds>(time.time_since_epoch());
  // Floor, not truncation, keeps the fraction from going negative before 1970: -0.25 s becomes -1
  // s plus 750'000'000 ns.
  const auto whole = floor<seconds>(sinceEpoch);
  const auto fraction = (sinceEpoch - whole).count();  // 0 .. 999'999'999
  WriteUint32(static_cast<std::uint32_t>(whole.count() + kNtpToUnixSeconds), out);
  // Half a second, 500'000'000 ns, gives 0x80000000; the shifted value stays below 2^62, so 64
  // bits hold it.
  WriteUint32(
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(fraction) << 32) / 1'000'000'000ULL),
      out + 4);
}

system_clock::time_point ReadNtpTimestamp(const std::uint8_t* in) {
  const std::int64_t ntpSeconds = ReadUint32(in);
  const std::uint64_t fraction = ReadUint32(in + 4);
  // Rounds down, as the writer does, so a round trip can come back one nanosecond low.
  const auto nanos = static_cast<std::int64_t>((fraction * 1'000'000'000ULL) >> 32);
  return system_clock::time_point{duration_cast<system_clock::duration>(
      seconds{ntpSeconds - kNtpToUnixSeconds} + nanoseconds{nanos})};
}

std::optional<SntpPacket> AnswerSntpRequest(const std::uint8_t* request, std::size_t size,
                                            system_clock::time_point serverTime) {
  // Checked before the first byte is read and before bytes 40 to 47 are copied below.
  if (request == nullptr || size < kSntpPacketSize) return std::nullopt;
  const int version = (request[0] >> 3) & 0x07;
  const int mode = request[0] & 0x07;
  if (mode != 3 || (version != 3 && version != 4)) return std::nullopt;

  SntpPacket answer{};
  answer[0] = static_cast<std::uint8_t>((version << 3) | 4);  // no leap warning, server
  answer[1] = 2;                                              // stratum: one step from a clock
  answer[2] = std::clamp<std::uint8_t>(request[2], 4, 17);    // poll interval, as asked
  answer[3] = static_cast<std::uint8_t>(-20);                 // precision about 1 microsecond
  WriteUint32(0x00000100, answer.data() + 4);                 // root delay, about 4 ms
  WriteUint32(0x00000100, answer.data() + 8);                 // root dispersion
  WriteUint32(0x7F000001, answer.data() + 12);                // reference: 127.0.0.1
  WriteNtpTimestamp(serverTime - seconds{16}, answer.data() + 16);  // last set
  std::copy(request + 40, request + 48, answer.begin() + 24);       // originate
  WriteNtpTimestamp(serverTime, answer.data() + 32);                // receive
  WriteNtpTimestamp(serverTime, answer.data() + 40);                // transmit
  return answer;
}

}  // namespace kestrim::sandbox
