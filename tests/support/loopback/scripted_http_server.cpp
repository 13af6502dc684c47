/*
 * Runs a small HTTP server on one thread: it accepts a client, reads until the request head is
 * complete, notes the request and lets the test's script answer through a Connection. Waits for a
 * client or its bytes go through WaitReadable, which also watches the read end of a stop pipe. The
 * destructor writes to that pipe, which ends those waits, and then joins the thread.
 */
#include "scripted_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrim::testing {
namespace {

int BindLoopback(int type, std::uint16_t& port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address asks for port 0, so the kernel picks a free port; getsockname then reads back
  // which one it was.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind to 127.0.0.1 failed");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Waits for `fd` to become readable; false when `stopFd` fires first or `limit` passes.
bool WaitReadable(int fd, int stopFd, std::chrono::milliseconds limit) {
  pollfd waits[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                     {.fd = stopFd, .events = POLLIN, .revents = 0}};
  const int ready = ::poll(waits, 2, static_cast<int>(limit.count()));
  // Stop wins when both descriptors are ready. A hang-up or error on `fd` counts as readable too,
  // so the caller's next recv reports it.
  return ready > 0 && waits[1].revents == 0 && waits[0].revents != 0;
}

}  // namespace

std::string HttpAnswer(std::string_view body, std::string_view status) {
  std::string answer = "HTTP/1.1 " + std::string(status) + "\r\n";
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  answer += "Connection: close\r\n\r\n";
  answer += body;
  return answer;
}

std::uint16_t UnusedTcpPort() {
  std::uint16_t port = 0;
  ::close(BindLoopback(SOCK_STREAM, port));
  return port;
}

ScriptedHttpServer::Connection::Connection(int fd, int stopFd, std::string request)
    : m_fd(fd), m_stopFd(stopFd), m_request(std::move(request)) {}

std::string ScriptedHttpServer::Connection::Path() const {
  const std::size_t start = m_request.find(' ');
  if (start == std::string::npos) return {};
  const std::size_t end = m_request.find(' ', start + 1);
  // For "GET / HTTP/1.1" start is 3 and end is 5, which leaves one character, "/". Without a
  // second space the rest of the request is returned.
  return m_request.substr(start + 1, end == std::string::npos ? end : end - start - 1);
}

bool ScriptedHttpServer::Connection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error return; otherwise SIGPIPE would end the test program.
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ScriptedHttpServer::Connection::HoldUntilClientCloses(std::chrono::milliseconds limit) {
  // The deadline is fixed once, so bytes the client sends meanwhile are thrown away without
  // extending the wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char discard[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(m_fd, m_stopFd, left)) return false;
    const ssize_t received = ::recv(m_fd, discard, sizeof discard, 0);
    if (received <= 0) return true;  // closed (or reset) by the client
  }
}

ScriptedHttpServer::ScriptedHttpServer(Script script) : m_script(std::move(script)) {
  if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  m_listenFd = BindLoopback(SOCK_STREAM, m_port);
  if (::listen(m_listenFd, 16) != 0) throw std::runtime_error("listen failed");
  // Started last, because Serve uses the pipe, the listening socket and the script. Clients that
  // connect before the thread runs wait in the listen queue.
  m_thread = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  const char stop = 's';
  // Nothing reads this byte, so the pipe stays readable and each later wait sees the stop as well.
  // The descriptors may be closed only after the join, as the thread polls them until then.
  static_cast<void>(::write(m_stopPipe[1], &stop, 1));
  m_thread.join();
  ::close(m_listenFd);
  ::close(m_stopPipe[0]);
  ::close(m_stopPipe[1]);
}

std::string ScriptedHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<std::string> ScriptedHttpServer::Requests() const {
  const std::lock_guard lock(m_mutex);
  return m_requests;
}

void ScriptedHttpServer::Serve() {
  constexpr std::chrono::milliseconds kRequestLimit{10000};
  for (;;) {
    if (!WaitReadable(m_listenFd, m_stopPipe[0], std::chrono::hours(1))) return;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    char buffer[4096];
    // The head may arrive in several parts, so the whole text is searched again after each one.
    // Body bytes that come along with the head stay in the request.
    while (request.find("\r\n\r\n") == std::string::npos &&
           WaitReadable(fd, m_stopPipe[0], kRequestLimit)) {
      const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
      if (received <= 0) break;
      request.append(buffer, static_cast<std::size_t>(received));
    }
    if (request.find("\r\n\r\n") != std::string::npos) {
      {
        // Noted before the script runs, so a client that has its answer finds its request in
        // Requests(). The lock ends before the script starts, which lets the script call
        // Requests() itself.
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
      }
      Connection connection(fd, m_stopPipe[0], request);
      // The script runs on the server thread: an exception leaving it would end the test program,
      // and the next client waits until it returns.
      m_script(connection);
    }
    ::close(fd);
  }
}

}  // namespace kestrim::testing
