#pragma once
// A scripted SNTP peer on 127.0.0.1: for each datagram it receives, a test function decides
// what goes back and how. Runs on a thread of its own until the object goes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace kestrim::testing {

using Datagram = std::vector<std::uint8_t>;

struct ScriptedReply {
  std::vector<Datagram> datagrams;     // sent in this order; none: no reply
  std::chrono::milliseconds delay{0};  // real time before the first is sent
  bool fromAnotherPort = false;        // sent from a socket other than the one asked
};

// A UDP socket on 127.0.0.1 that the test owns; it never answers.
class UdpSink {
 public:
  UdpSink();
  ~UdpSink();
  UdpSink(const UdpSink&) = delete;
  UdpSink& operator=(const UdpSink&) = delete;
  std::uint16_t Port() const { return m_port; }
  int Fd() const { return m_fd; }
  // Datagrams that have arrived so far and not been taken yet.
  int PendingDatagrams() const;

 private:
  int m_fd = -1;
  std::uint16_t m_port = 0;
};

// A UDP port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t UnusedUdpPort();

class UdpResponder {
 public:
  using Script = std::function<ScriptedReply(const Datagram& request)>;
  explicit UdpResponder(Script script);
  ~UdpResponder();
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;

  std::uint16_t Port() const { return m_socket.Port(); }
  int Requests() const { return m_requests; }

 private:
  void Serve();

  Script m_script;
  UdpSink m_socket;
  int m_stopPipe[2] = {-1, -1};
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

}  // namespace kestrim::testing
