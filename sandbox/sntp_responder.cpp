/*
 * Runs one thread that answers UDP time requests on the loopback address, one after another. Start
 * opens the socket and an eventfd before the thread begins; Stop writes to the eventfd to end the
 * thread's poll, joins it, then closes both. Delays are waited out on that same thread through the
 * shared StopSignal, so one held request also holds up those behind it. Stop does not trigger that
 * signal: a wait in progress ends early only when the signal is triggered elsewhere.
 */
#include "sntp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "sntp_answer.h"

namespace kestrim::sandbox {

SntpResponder::SntpResponder(PcClock& clock, std::chrono::milliseconds offset,
                             std::optional<PathDelay> path, FaultBook& faults, RequestLog& log,
                             StopSignal& stop, TimeStamp stamp)
    : m_clock(clock),
      m_offset(offset),
      m_path(path),
      m_faults(faults),
      m_log(log),
      m_stop(stop),
      m_stamp(std::move(stamp)) {}

SntpResponder::~SntpResponder() { Stop(); }

int SntpResponder::Start(int port) {
  m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0) throw std::runtime_error("time server: no UDP socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Taken before Stop, whose close calls may change errno.
    const std::string reason = std::strerror(errno);
    Stop();
    throw std::runtime_error("time server: cannot bind 127.0.0.1:" + std::to_string(port) + " (" +
                             reason + ")");
  }
  // With port 0 the system picks the port, and this call is how it is learned.
  socklen_t length = sizeof address;
  getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
  m_wake = eventfd(0, EFD_CLOEXEC);
  if (m_wake < 0) {
    Stop();
    throw std::runtime_error("time server: no eventfd");
  }
  m_thread = std::thread([this] { Run(); });
  return ntohs(address.sin_port);
}

void SntpResponder::Stop() {
  if (m_wake >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
  }
  if (m_thread.joinable()) m_thread.join();
  // Only after the join: the thread polls and sends on this descriptor until it ends.
  if (m_socket >= 0) close(m_socket);
  if (m_wake >= 0) close(m_wake);
  m_socket = -1;
  m_wake = -1;
}

void SntpResponder::Run() {
  std::array<std::uint8_t, 512> buffer{};
  for (;;) {
    std::array<pollfd, 2> watched{{{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked first, so a stop wins over a request that is waiting too.
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const ssize_t size = recvfrom(m_socket, buffer.data(), buffer.size(), 0,
                                  reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (size < 0) continue;

    RequestLogEntry entry{m_stamp(), "sntp", "", "127.0.0.1",         "", "", false,
                          "sntp",    "",     "", ntohs(peer.sin_port)};
    const FaultPlan plan = m_faults.ForRequest(RequestKind::Sntp, "", "sntp");
    const PathDelays path = m_path ? m_path->Next() : PathDelays{};
    // A stop during either of these waits leaves the request unlogged and unanswered.
    if (path.request.count() > 0 && !m_stop.WaitFor(path.request)) return;
    if (plan.delay.count() > 0 && !m_stop.WaitFor(plan.delay)) return;
    const auto answer = AnswerSntpRequest(buffer.data(), static_cast<std::size_t>(size),
                                          m_clock.UtcNow() + m_offset);
    const bool send = !plan.answer && answer;
    if (plan.answer) {
      entry.fault = FaultKindName(plan.answer->kind);
      entry.outcome = "no_answer";
    } else {
      entry.outcome = answer ? "time" : "ignored";
    }
    // An answer fault keeps its name in the entry even when the request was delayed too.
    if (plan.delay.count() > 0 && entry.fault.empty()) entry.fault = "delay";
    // Logged before the answer leaves, so whoever has the answer finds the entry in the log.
    m_log.Add(std::move(entry));
    if (send) {
      // With equal clocks, 30 ms held on the request and 10 ms on the answer shift the client's
      // usual SNTP offset by (30 - 10) / 2 = 10 ms.
      if (path.answer.count() > 0 && !m_stop.WaitFor(path.answer)) return;
      sendto(m_socket, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&peer),
             peerLength);
    }
  }
}

}  // namespace kestrim::sandbox
