#include "httplib_server.h"

#include <stdexcept>

namespace kestrim::testing {

LoopbackHttplibServer::LoopbackHttplibServer(std::unique_ptr<httplib::Server> server)
    : m_server(std::move(server)) {
  // Stopping waits for idle kept-alive connections to time out; keep that short.
  m_server->set_keep_alive_timeout(1);
  // Bound and listening on return, so requests queue even before the thread runs.
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("cannot bind a test server to 127.0.0.1");
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

LoopbackHttplibServer::~LoopbackHttplibServer() {
  m_server->stop();
  m_thread.join();
}

}  // namespace kestrim::testing
