#pragma once
// A small SNTP client (RFC 4330): one version 3 client request to one server over UDP,
// straight to the server (never through a proxy), and the local clock offset from its answer.
// Every reading of the PC clock goes through the PcClock it is given, so tests can set the
// PC's time; the reply time-out is real time.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "ntp_time.h"
#include "platform/pc_clock.h"

namespace kestrim {

inline constexpr std::chrono::milliseconds kSntpReplyTimeout{5000};
inline constexpr std::uint16_t kSntpPort = 123;

// The answer record of one query. T1 = originate (our transmit time on the PC clock),
// T2 = receive and T3 = transmit (the server's clock), T4 = destination (the PC clock when
// the answer arrived).
struct SntpAnswer {
  int leapIndicator = 0;
  int stratum = 0;
  NtpTimestamp originate;
  NtpTimestamp receive;
  NtpTimestamp transmit;
  NtpTimestamp destination;
  NtpDuration roundTripDelay{};    // (T4 - T1) - (T3 - T2)
  NtpDuration localClockOffset{};  // ((T2 - T1) + (T3 - T4)) / 2; positive: the PC is behind
};

// "host" or "host:port" (an IPv6 literal as "[::1]:123"); the port defaults to 123.
// False when the text has no host or an invalid port.
bool SplitServerAddress(const std::string& address, std::string& host, std::uint16_t& port);

class SntpClient {
 public:
  explicit SntpClient(PcClock& pc, std::chrono::milliseconds replyTimeout = kSntpReplyTimeout);

  // Sends one request and waits up to the reply time-out for its answer; datagrams that are
  // not that answer are dropped while waiting. False on no answer, no route, a name that does
  // not resolve, or a send or receive error; `answer` is then left as it was. A request of
  // `stop` ends the wait at once (from any thread), as no answer.
  bool Query(const std::string& host, std::uint16_t port, SntpAnswer& answer,
             const std::stop_token& stop = {});
  // The same for "host[:port]".
  bool Query(const std::string& address, SntpAnswer& answer, const std::stop_token& stop = {});

  // The PC clock's current UTC time.
  NtpTimestamp CurrentTime();

 private:
  PcClock& m_pc;
  std::chrono::milliseconds m_replyTimeout;
};

}  // namespace kestrim
