/*
 * Runs one warm-up at a time on its own thread and stops it by joining. Once Abandon returns, no
 * thread of this class is using the web client, so the owner may send its own requests.
 */
#include "connection_warm_up.h"

#include "platform/net/web_deadline.h"

namespace kestrim::bidder {

void ConnectionWarmUp::Start(std::vector<std::string> urls, BootInstant bootDeadline,
                             WarmUpKind kind) {
  Abandon();
  // Returning here leaves Done() true, since the joined thread has already set its flag.
  if (urls.empty() || bootDeadline <= m_clock.BootNow()) return;
  const std::chrono::steady_clock::time_point deadline = SteadyDeadline(m_clock, bootDeadline);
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
