#pragma once
// An HTTP server on 127.0.0.1 whose answers a test scripts byte by byte: line endings, cuts,
// a connection closed mid-body or a server that goes silent. One connection at a time, on
// one server thread; each connection is closed when its script returns.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrim::testing {

// "HTTP/1.1 <status>" with Content-Length and Connection: close, then `body`.
std::string HttpAnswer(std::string_view body, std::string_view status = "200 OK");

// A port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t UnusedTcpPort();

class ScriptedHttpServer {
 public:
  class Connection {
   public:
    Connection(int fd, int stopFd, std::string request);
    // The request head, "GET / HTTP/1.1\r\n...\r\n\r\n".
    const std::string& Request() const { return m_request; }
    // The path of the request line ("/" in "GET / HTTP/1.1").
    std::string Path() const;
    bool Send(std::string_view bytes);
    // Waits, sending nothing, until the client closes the connection (true) or the server
    // stops or `limit` passes (false).
    bool HoldUntilClientCloses(std::chrono::milliseconds limit = std::chrono::seconds(60));

   private:
    int m_fd;
    int m_stopFd;
    std::string m_request;
  };
  using Script = std::function<void(Connection&)>;

  explicit ScriptedHttpServer(Script script);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  std::uint16_t Port() const { return m_port; }
  // "http://127.0.0.1:<port><path>"
  std::string Url(std::string_view path = "/") const;
  std::vector<std::string> Requests() const;

 private:
  void Serve();

  Script m_script;
  int m_listenFd = -1;
  int m_stopPipe[2] = {-1, -1};
  std::uint16_t m_port = 0;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

}  // namespace kestrim::testing
