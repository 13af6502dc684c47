#pragma once
// SNTP server replies built field by field for the scripted peer.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/net/ntp_time.h"
#include "udp_responder.h"

namespace kestrim::testing {

struct ReplyFields {
  int leapIndicator = 0;
  int version = 3;
  int mode = 4;  // server
  int stratum = 2;
  std::uint64_t originate = 0;  // wire timestamps, 32.32
  std::uint64_t receive = 0;
  std::uint64_t transmit = 0;
  std::size_t length = 48;
};

// A span as NTP time, also spans of years (a plain duration_cast overflows past 200 days).
NtpDuration NtpSpan(std::chrono::milliseconds span);

Datagram EncodeReply(const ReplyFields& fields);
// The transmit timestamp of a client request; 0 when the datagram is too short.
std::uint64_t RequestTransmit(const Datagram& request);
// A well-formed answer to `request` from a server whose clock runs `serverAhead` ahead of
// the PC's, received and sent at once at the instant of the request.
ReplyFields AnswerFields(const Datagram& request, NtpDuration serverAhead);

}  // namespace kestrim::testing
