/*
 * Asks a time server for the time over UDP and works out how far the PC clock is off. The address
 * text is split into host and port, the name is resolved, and the resulting addresses are tried in
 * turn until a request has been sent. From then on only that address counts: silence or a receive
 * error ends the query. Datagrams are read until CheckSntpReply accepts one, and only then is the
 * caller's answer written. A stop request reaches the waiting poll through an eventfd.
 */
#include "sntp_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>

#include "sntp_packet.h"

namespace kestrim {
namespace {

// Owns one file descriptor and closes it at the end of the scope. Copying is deleted because two
// owners would close the same number twice; a negative value means there is nothing to close.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

struct AddressListDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

bool ParsePort(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits, so "12x" and an empty text fail, as do 0 and 65536; `port` is
  // then left unchanged.
  if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535) {
    return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

AddressList Resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return nullptr;
  return AddressList(list);
}

}  // namespace

// "[::1]:123" gives the host "::1" and the rest ":123". Brackets are needed for an IPv6 literal
// with a port, since a bare text with several colons is taken whole as the host. On false, `host`
// and `port` may already have been overwritten.
bool SplitServerAddress(const std::string& address, std::string& host, std::uint16_t& port) {
  std::string_view rest;
  if (!address.empty() && address.front() == '[') {
    const std::size_t close = address.find(']');
    if (close == std::string::npos) return false;
    host = address.substr(1, close - 1);
    rest = std::string_view(address).substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
  } else if (std::count(address.begin(), address.end(), ':') == 1) {
    const std::size_t colon = address.find(':');
    host = address.substr(0, colon);
    rest = std::string_view(address).substr(colon);
  } else {
    host = address;  // a name, or an IPv6 literal without a port
  }
  port = kSntpPort;
  // A colon with nothing after it ("host:") is refused rather than read as the default port.
  if (!rest.empty() && !ParsePort(rest.substr(1), port)) return false;
  return !host.empty();
}

SntpClient::SntpClient(PcClock& pc, std::chrono::milliseconds replyTimeout)
    : m_pc(pc), m_replyTimeout(replyTimeout) {}

NtpTimestamp SntpClient::CurrentTime() { return NtpFromSystemTime(m_pc.UtcNow()); }

bool SntpClient::Query(const std::string& address, SntpAnswer& answer,
                       const std::stop_token& stop) {
  std::string host;
  std::uint16_t port = kSntpPort;
  return SplitServerAddress(address, host, port) && Query(host, port, answer, stop);
}

bool SntpClient::Query(const std::string& host, std::uint16_t port, SntpAnswer& answer,
                       const std::stop_token& stop) {
  if (stop.stop_requested()) return false;
  // A request to stop wakes the wait below through this descriptor.
  const Descriptor stopped(stop.stop_possible() ? ::eventfd(0, EFD_CLOEXEC) : -1);
  // Without a possible stop the descriptor stays -1, an entry that poll ignores.
  if (stop.stop_possible() && stopped.Get() < 0) return false;
  // Declared after `stopped`, so it is destroyed first; its destructor waits for a callback
  // running on another thread, which therefore never writes to a closed descriptor.
  const std::stop_callback wake(stop, [&stopped] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stopped.Get(), &one, sizeof one);
  });
  const AddressList addresses = Resolve(host, port);
  if (!addresses) return false;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    const Descriptor socket(
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (socket.Get() < 0) continue;
    // A connected socket receives only from the server's address and port, and learns of an
    // unreachable port at once instead of after the time-out.
    if (::connect(socket.Get(), address->ai_addr, address->ai_addrlen) != 0) continue;

    const NtpTimestamp sent = CurrentTime();
    const std::uint64_t ourTransmit = ToWire(sent);
    const SntpPacket request = BuildSntpRequest(ourTransmit);
    if (::send(socket.Get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      continue;  // no route this way; the next address may have one
    }

    // Set once per request, outside the loop, so that unrelated datagrams and interrupted waits do
    // not extend the time-out.
    const auto deadline = std::chrono::steady_clock::now() + m_replyTimeout;
    std::array<std::uint8_t, 1024> datagram{};
    for (;;) {
      // Rounded up, so a remaining 0.4 ms waits 1 ms instead of counting as expired.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      std::array<pollfd, 2> wait{{{.fd = socket.Get(), .events = POLLIN, .revents = 0},
                                  {.fd = stopped.Get(), .events = POLLIN, .revents = 0}}};
      const int ready = ::poll(wait.data(), wait.size(), static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      // A stop wins even when a datagram is ready as well.
      if (ready <= 0 || wait[1].revents != 0) return false;
      const ssize_t received = ::recv(socket.Get(), datagram.data(), datagram.size(), 0);
      // Read right after the receive, before the checks, so that their running time does not count
      // as network delay.
      const NtpTimestamp arrived = CurrentTime();
      if (received < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return false;  // for example the server's port is closed
      }
      SntpReply reply;
      const auto check = CheckSntpReply(
          std::span(datagram.data(), static_cast<std::size_t>(received)), ourTransmit, reply);
      if (check != SntpReplyCheck::kAnswer) continue;

      const std::uint64_t t4 = ToWire(arrived);
      // Differences of wire times modulo 2^64 are right across the 2036 wrap.
      const auto serverMinusSent = static_cast<std::int64_t>(reply.receive - ourTransmit);
      const auto serverMinusArrived = static_cast<std::int64_t>(reply.transmit - t4);
      const auto roundTrip = static_cast<std::int64_t>(t4 - ourTransmit) -
                             static_cast<std::int64_t>(reply.transmit - reply.receive);
      answer.leapIndicator = reply.leapIndicator;
      answer.stratum = reply.stratum;
      answer.originate = sent;
      // The wire holds only the low 32 bits of the seconds; `sent` selects the era.
      answer.receive = FromWire(reply.receive, sent);
      answer.transmit = FromWire(reply.transmit, sent);
      answer.destination = arrived;
      answer.roundTripDelay = NtpDuration(roundTrip);
      // Each difference is halved before the addition, so the sum cannot overflow. With T1 = 10.0,
      // T2 = 15.1, T3 = 15.2 and T4 = 10.3 this is 2.55 + 2.45 = 5.0 s, and the round trip is 0.3
      // - 0.1 = 0.2 s.
      answer.localClockOffset = NtpDuration(serverMinusSent / 2 + serverMinusArrived / 2);
      return true;
    }
  }
  return false;
}

}  // namespace kestrim
