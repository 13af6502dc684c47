#include "connection_warm_up.h"

namespace kestrim::bidder {

void ConnectionWarmUp::Start(std::vector<std::string> urls,
                             std::chrono::steady_clock::time_point deadline, WarmUpKind kind) {
  Abandon();
  if (urls.empty() || deadline <= std::chrono::steady_clock::now()) return;
  ++m_starts;
  m_done = std::make_shared<std::atomic<bool>>(false);
  m_thread = std::jthread([&web = m_web, urls = std::move(urls), deadline, kind,
                           done = m_done](const std::stop_token& stop) {
    if (kind == WarmUpKind::KeepWarm) {
      web.KeepConnectionsWarm(urls, deadline, stop);
    } else {
      web.WarmUpConnections(urls, deadline, stop);
    }
    done->store(true);
  });
}

void ConnectionWarmUp::Abandon() {
  if (!m_thread.joinable()) return;
  m_thread.request_stop();
  m_thread.join();
}

}  // namespace kestrim::bidder
