#pragma once
// A cpp-httplib server (plain or TLS) listening on 127.0.0.1 on a port of its own, served on
// a thread of its own until the object goes.

#include <httplib.h>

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

}  // namespace kestrim::testing
