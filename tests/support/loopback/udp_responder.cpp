/*
 * Binds loopback UDP sockets to ports the kernel picks and answers datagrams from a script on a
 * background thread. One bind helper supplies the sinks, the responder's own socket and the probe
 * for an unused port. A pipe carries the stop signal: the destructor writes a byte, Serve sees it
 * while polling beside the socket, and the thread is joined before the descriptors close.
 */
#include "udp_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrim::testing {
namespace {

// `address` keeps port 0, so bind takes a free port and getsockname writes the chosen number back
// for `port`.
int BindLoopbackUdp(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind to 127.0.0.1 failed");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

UdpSink::UdpSink() { m_fd = BindLoopbackUdp(m_port); }

UdpSink::~UdpSink() { ::close(m_fd); }

// Counts by draining: with three datagrams waiting the first call gives 3 and the next 0. An empty
// datagram counts too, as recv returns 0 for it.
int UdpSink::PendingDatagrams() const {
  int count = 0;
  std::uint8_t buffer[2048];
  while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++count;
  return count;
}

std::uint16_t UnusedUdpPort() {
  std::uint16_t port = 0;
  ::close(BindLoopbackUdp(port));
  return port;
}

UdpResponder::UdpResponder(Script script) : m_script(std::move(script)) {
  if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Started last, since Serve uses the script, the socket and the pipe straight away.
  m_thread = std::thread([this] { Serve(); });
}

UdpResponder::~UdpResponder() {
  const char stop = 's';
  static_cast<void>(::write(m_stopPipe[1], &stop, 1));
  m_thread.join();
  ::close(m_stopPipe[0]);
  ::close(m_stopPipe[1]);
}

void UdpResponder::Serve() {
  for (;;) {
    pollfd waits[2] = {{.fd = m_socket.Fd(), .events = POLLIN, .revents = 0},
                       {.fd = m_stopPipe[0], .events = POLLIN, .revents = 0}};
    if (::poll(waits, 2, -1) <= 0 || waits[1].revents != 0) return;
    Datagram request(2048);
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t received = ::recvfrom(m_socket.Fd(), request.data(), request.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) continue;
    request.resize(static_cast<std::size_t>(received));
    ++m_requests;
    const ScriptedReply reply = m_script(request);
    if (reply.datagrams.empty()) continue;
    if (reply.delay.count() > 0) {
      // Waiting on the stop pipe rather than sleeping lets the destructor cut a long delay short;
      // a result of 0 means the delay ran its course.
      pollfd stop{.fd = m_stopPipe[0], .events = POLLIN, .revents = 0};
      if (::poll(&stop, 1, static_cast<int>(reply.delay.count())) != 0) return;
    }
    const UdpSink other;
    const int sender = reply.fromAnotherPort ? other.Fd() : m_socket.Fd();
    for (const Datagram& datagram : reply.datagrams) {
      ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
               fromLength);
    }
  }
}

}  // namespace kestrim::testing
