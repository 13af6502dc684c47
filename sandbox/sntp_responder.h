#pragma once
// The practice site's time server: answers SNTP requests on a UDP port of 127.0.0.1 with the
// PC clock plus the scenario's offset (sntp_answer.h). One thread; faults for the request kind
// "sntp" (delay, no_answer) apply to each request, and each is logged. With a PathDelay each
// request is held back by its draw before the server's clock is read, and each answer after it
// was stamped: a path whose two directions differ.

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "fault.h"
#include "path_delay.h"
#include "platform/pc_clock.h"
#include "request_log.h"
#include "stop_signal.h"

namespace kestrim::sandbox {

class SntpResponder {
 public:
  using TimeStamp = std::function<std::string()>;  // the log's time text

  SntpResponder(PcClock& clock, std::chrono::milliseconds offset, std::optional<PathDelay> path,
                FaultBook& faults, RequestLog& log, StopSignal& stop, TimeStamp stamp);
  ~SntpResponder();
  SntpResponder(const SntpResponder&) = delete;
  SntpResponder& operator=(const SntpResponder&) = delete;

  // Binds 127.0.0.1:`port` (0: any free port) and starts answering. Returns the bound port.
  // Throws std::runtime_error when the port cannot be bound.
  int Start(int port);
  // Ends the thread and closes the socket; safe to call twice.
  void Stop();

 private:
  void Run();

  PcClock& m_clock;
  std::chrono::milliseconds m_offset;
  std::optional<PathDelay> m_path;
  FaultBook& m_faults;
  RequestLog& m_log;
  StopSignal& m_stop;
  TimeStamp m_stamp;
  int m_socket = -1;
  int m_wake = -1;  // eventfd that ends the thread's poll
  std::thread m_thread;
};

}  // namespace kestrim::sandbox
