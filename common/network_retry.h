#pragma once
// The network retry of the programs that fetch auction pages: the first failure costs one
// wait of 5 whole seconds and a repeat of the same request; the next failure is fatal: it
// throws FatalNetworkFailure with "Ebay server error - " and the client's error text (or
// "there was an internet get exception." when it has none), which the program's window shows in
// a box before it ends the program with status 1 (app/fatal_network_failure.h). The bidder and the
// bid-entry program keep one flag per run; the credentials program clears it per press.

#include <stdexcept>
#include <string>

#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim {

// The status a program ends with after showing a fatal network failure.
inline constexpr int kFatalNetworkExitStatus = 1;

// The second network failure of a run; what() is the message the window shows.
class FatalNetworkFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NetworkRetry {
 public:
  explicit NetworkRetry(PcClock& clock) : m_clock(clock) {}

  // Handles one failure: returns after the wait when a retry is still allowed (the caller then
  // repeats the request), otherwise throws FatalNetworkFailure.
  void OnFailure(const InternetError& error);
  void Clear() { m_used = false; }
  bool Used() const { return m_used; }

  static std::string FatalMessage(const InternetError& error);

 private:
  PcClock& m_clock;
  bool m_used = false;
};

// Runs `attempt` (one request, opened and read) until it gets through: a failure goes to
// `retry`, which either waits and returns, so the same request starts over from its
// beginning, or throws FatalNetworkFailure. Returns what the attempt returns.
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
