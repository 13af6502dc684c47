#pragma once
// A cpp-httplib server (plain or TLS) listening on 127.0.0.1 on a port of its own, served on
// a thread of its own until the object goes.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace kestrim::testing {

class LoopbackHttplibServer {
 public:
  // Takes a server whose handlers are set already.
  explicit LoopbackHttplibServer(std::unique_ptr<httplib::Server> server);
  ~LoopbackHttplibServer();
  LoopbackHttplibServer(const LoopbackHttplibServer&) = delete;
  LoopbackHttplibServer& operator=(const LoopbackHttplibServer&) = delete;

  int Port() const { return m_port; }

 private:
  std::unique_ptr<httplib::Server> m_server;
  int m_port = 0;
  std::thread m_thread;
};

// An answer without end: `line` again and again, as fast as the client takes it, until the
// client goes away.
void SetEndlessContent(httplib::Response& response, const std::string& line);
// An answer that trickles: one byte of `text` every `interval`, then `text` again, until the
// client goes away. Never silent for long, never done.
void SetTricklingContent(httplib::Response& response, const std::string& text,
                         std::chrono::milliseconds interval);

}  // namespace kestrim::testing
