#pragma once
// The network retry of the programs that fetch auction pages: the first failure costs one
// wait of 5 whole seconds and a repeat of the same request; the next failure shows
// "Ebay server error - " with the client's error text (or "there was an internet get
// exception." when it has none) and ends the program with status 1. The bidder and the
// bid-entry program keep one flag per run; the credentials program clears it per press.

#include <string>

#include "platform/dialog/window_backend.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "platform/program_exit.h"

namespace kestrim {

inline constexpr int kFatalNetworkExitStatus = 1;

class NetworkRetry {
 public:
  NetworkRetry(PcClock& clock, ui::WindowBackend& windows, ProgramExit& exit)
      : m_clock(clock), m_windows(windows), m_exit(exit) {}

  // Handles one failure: returns after the wait when a retry is still allowed (the caller then
  // repeats the request), otherwise shows the message and ends the program.
  void OnFailure(const InternetError& error);
  void Clear() { m_used = false; }
  bool Used() const { return m_used; }

  static std::string FatalMessage(const InternetError& error);

 private:
  PcClock& m_clock;
  ui::WindowBackend& m_windows;
  ProgramExit& m_exit;
  bool m_used = false;
};

// Runs `attempt` (one request, opened and read) until it gets through: a failure goes to
// `retry`, which either waits and returns, so the same request starts over from its
// beginning, or ends the program. Returns what the attempt returns.
template <typename Attempt>
auto WithNetworkRetry(NetworkRetry& retry, Attempt&& attempt) -> decltype(attempt()) {
  for (;;) {
    try {
      return attempt();
    } catch (const InternetError& error) {
      retry.OnFailure(error);
    }
  }
}

}  // namespace kestrim
