// The SNTP packet checks on a datagram of any bytes: the client's CheckSntpReply
// (platform/net/sntp_packet) and the practice site's AnswerSntpRequest (sandbox/sntp_answer).
// The first 8 input bytes are the transmit timestamp of our request, the rest the datagram.
// Properties: a reply is "too short" exactly when under 48 bytes; a reply accepted as an
// answer passes every documented check; a request the practice site answers gets an answer
// that our client accepts; a wire timestamp read near a time within 68 years of it gives that
// time back.

#include "platform/net/sntp_packet.h"

#include <span>

#include "fuzz_check.h"
#include "sandbox/sntp_answer.h"

namespace {

void CheckClient(std::span<const std::uint8_t> datagram, std::uint64_t ourTransmit) {
  kestrim::SntpReply reply;
  const kestrim::SntpReplyCheck check = kestrim::CheckSntpReply(datagram, ourTransmit, reply);
  KESTRIM_FUZZ_CHECK((check == kestrim::SntpReplyCheck::kTooShort) ==
                     (datagram.size() < kestrim::kSntpPacketSize));
  if (check != kestrim::SntpReplyCheck::kAnswer) return;
  KESTRIM_FUZZ_CHECK(reply.mode == 4);
  KESTRIM_FUZZ_CHECK(reply.version >= 1 && reply.version <= 4);
  KESTRIM_FUZZ_CHECK(reply.leapIndicator != 3);
  KESTRIM_FUZZ_CHECK(reply.stratum >= 1 && reply.stratum <= 15);
  KESTRIM_FUZZ_CHECK(reply.originate == ourTransmit);
  KESTRIM_FUZZ_CHECK(reply.receive != 0 && reply.transmit != 0);
}

// The practice site answering `datagram` as a client request, and our client reading that.
void CheckSite(std::span<const std::uint8_t> datagram, std::uint64_t seconds) {
  // A time from 2020 to 2024: before 2036, the 32-bit wire seconds never read 0 ("no time").
  const auto serverTime =
      std::chrono::system_clock::time_point{} +
      std::chrono::seconds{1'600'000'000 + static_cast<std::int64_t>(seconds % (1u << 27))};
  const auto answer =
      kestrim::sandbox::AnswerSntpRequest(datagram.data(), datagram.size(), serverTime);
  if (!answer) return;
  KESTRIM_FUZZ_CHECK(datagram.size() >= kestrim::kSntpPacketSize);
  KESTRIM_FUZZ_CHECK((datagram[0] & 0x07) == 3);
  const std::uint64_t requestTransmit = kestrim::ReadWireField(datagram, kestrim::kSntpTransmitAt);
  kestrim::SntpReply reply;
  const auto check = kestrim::CheckSntpReply(*answer, requestTransmit, reply);
  KESTRIM_FUZZ_CHECK(check == kestrim::SntpReplyCheck::kAnswer);
}

void CheckWireTime(std::uint64_t wire, std::uint64_t nearBits) {
  // A time in 1900 to about 2300, and a point of reference up to 68 years from it.
  const kestrim::NtpTimestamp time{static_cast<std::int64_t>(wire % (std::uint64_t{1} << 33)),
                                   static_cast<std::uint32_t>(wire >> 33)};
  const std::int64_t apart =
      static_cast<std::int64_t>(nearBits % (std::uint64_t{1} << 32)) - (std::int64_t{1} << 31) + 1;
  const kestrim::NtpTimestamp near{time.seconds + apart, 0};
  const kestrim::NtpTimestamp back = kestrim::FromWire(kestrim::ToWire(time), near);
  KESTRIM_FUZZ_CHECK(back == time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint64_t ourTransmit = kestrim::ReadWireField(std::span(data, 8), 0);
  const std::span<const std::uint8_t> datagram(data + 8, size - 8);
  CheckClient(datagram, ourTransmit);
  CheckSite(datagram, ourTransmit);
  if (datagram.size() >= 8) CheckWireTime(ourTransmit, kestrim::ReadWireField(datagram, 0));
  return 0;
}
