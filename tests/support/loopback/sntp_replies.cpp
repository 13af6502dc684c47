/*
 * Builds SNTP datagrams for a scripted time server. AnswerFields takes the transmit time out of a
 * client's request and derives the reply's timestamps from it; a test may alter fields before
 * EncodeReply lays them out as bytes.
 */
#include "sntp_replies.h"

namespace kestrim::testing {
namespace {

void PutBigEndian64(Datagram& bytes, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8 && at + i < bytes.size(); ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  }
}

}  // namespace

NtpDuration NtpSpan(std::chrono::milliseconds span) {
  // Flooring keeps the remainder from 0 to 999 ms for negative spans too: -1500 ms becomes -2 s
  // plus 500 ms.
  const auto whole = std::chrono::floor<std::chrono::seconds>(span);
  return NtpDuration(whole.count() * (std::int64_t{1} << 32)) +
         std::chrono::duration_cast<NtpDuration>(span - whole);
}

Datagram EncodeReply(const ReplyFields& fields) {
  Datagram bytes(48, 0);
  // The defaults 0, 3 and 4 give 0 + 24 + 4 = 28.
  bytes[0] =
      static_cast<std::uint8_t>((fields.leapIndicator << 6) | (fields.version << 3) | fields.mode);
  bytes[1] = static_cast<std::uint8_t>(fields.stratum);
  PutBigEndian64(bytes, 24, fields.originate);
  PutBigEndian64(bytes, 32, fields.receive);
  PutBigEndian64(bytes, 40, fields.transmit);
  // Resizing last lets a test cut off finished fields or append zeros.
  bytes.resize(fields.length, 0);
  return bytes;
}

std::uint64_t RequestTransmit(const Datagram& request) {
  if (request.size() < 48) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = 40; i < 48; ++i) value = (value << 8) | request[i];
  return value;
}

ReplyFields AnswerFields(const Datagram& request, NtpDuration serverAhead) {
  const std::uint64_t sent = RequestTransmit(request);
  // Unsigned addition wraps, so a negative `serverAhead` moves the time back.
  const std::uint64_t server = sent + static_cast<std::uint64_t>(serverAhead.count());
  return ReplyFields{.originate = sent, .receive = server, .transmit = server};
}

}  // namespace kestrim::testing
