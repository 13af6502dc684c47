#pragma once
// Opens the connections of the next placement ahead of it, on a thread of its own, so that
// the bid neither waits for new connections and a TLS handshake nor for the warm-up itself:
//
//   warmUp.Start(PlacementConnectionUrls(settings), fireAt - 1s, WarmUpKind::KeepWarm);  // ~10 s
//   ahead
//   ...
//   warmUp.Abandon();   // right before PlaceBid: returns at once, warm-up done or not
//   PlaceBid(...);      // finds the connections that were opened, opens the others itself
//
// The warm-up asks each address with a HEAD request that carries and keeps no cookie
// (WebClient::WarmUpConnections), so nothing it receives changes what the placement sends.
// A failure is not reported: the placement then opens its connections as it would anyway.
// Start, Abandon and the destructor run on the owner's thread (the bidder window's), which
// sends no web request between Start and Abandon: the warm-up shares the process's connection
// cache, which one thread at a time may use.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

// Open: the connections are opened and left as they are. KeepWarm: they are also kept from
// going idle until the deadline (WebClient::KeepConnectionsWarm), for a server that drops idle
// connections sooner than the bid comes.
enum class WarmUpKind { Open, KeepWarm };

class ConnectionWarmUp {
 public:
  // `web` must outlive the warm-up.
  // `web` and `clock` (the one the deadline is on) must outlive the warm-up.
  ConnectionWarmUp(WebClient& web, PcClock& clock) : m_web(web), m_clock(clock) {}
  ~ConnectionWarmUp() { Abandon(); }
  ConnectionWarmUp(const ConnectionWarmUp&) = delete;
  ConnectionWarmUp& operator=(const ConnectionWarmUp&) = delete;

  // Starts warming up `urls`, giving up at `deadline` at the latest (a deadline already past
  // starts nothing); with KeepWarm, keeping them warm until then. A warm-up still running is
  // abandoned first.
  void Start(std::vector<std::string> urls, BootInstant deadline,
             WarmUpKind kind = WarmUpKind::Open);

  // Stops the warm-up and waits for its thread, which ends at once when asked. Connections
  // whose answer came in stay open for the placement; the others are closed. Safe to call
  // when nothing runs.
  void Abandon();

  // Whether the warm-up that was started last has ended (all answered, failed or given up).
  bool Done() const { return m_done->load(); }
  // How many warm-ups were started (on the owner's thread, as Start was called).
  int Starts() const { return m_starts; }

 private:
  WebClient& m_web;
  PcClock& m_clock;
  // Shared with the thread, which sets it last thing.
  std::shared_ptr<std::atomic<bool>> m_done = std::make_shared<std::atomic<bool>>(true);
  int m_starts = 0;
  std::jthread m_thread;
};

}  // namespace kestrim::bidder
