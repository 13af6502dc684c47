#include "httplib_server.h"

#include <stdexcept>
#include <thread>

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

void SetEndlessContent(httplib::Response& response, const std::string& line) {
  std::string block;
  while (block.size() < 16384) block += line;
  response.set_chunked_content_provider(
      "text/html", [block = std::move(block)](std::size_t, httplib::DataSink& sink) {
        return sink.write(block.data(), block.size());
      });
}

void SetTricklingContent(httplib::Response& response, const std::string& text,
                         std::chrono::milliseconds interval) {
  response.set_chunked_content_provider(
      "text/html", [text, interval](std::size_t offset, httplib::DataSink& sink) {
        if (offset > 0) std::this_thread::sleep_for(interval);
        return sink.write(text.data() + offset % text.size(), 1);
      });
}

}  // namespace kestrim::testing
