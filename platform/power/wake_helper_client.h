#pragma once
// The bidder's side of kestrim-wake-helper: starts the helper on first use with a socket as
// its standard input and output, sends it each due time and reads its answer. The helper
// holds the alarm until the next due time or until this object goes (the socket closes, the
// helper sees the end of its input and exits; it is then reaped here).
// Runs on the bidder's one thread; each arm waits at most a few seconds for the answer.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace kestrim {

// The helper's path: the installed one (KESTRIM_LIBEXEC_DIR, platform/program_files.h), else
// the one next to the running program. Empty when none is an executable file.
std::string FindWakeHelper();

class WakeHelperClient {
 public:
  // `helperPath` empty: FindWakeHelper().
  explicit WakeHelperClient(std::string helperPath = {});
  ~WakeHelperClient();
  WakeHelperClient(const WakeHelperClient&) = delete;
  WakeHelperClient& operator=(const WakeHelperClient&) = delete;

  // Has the helper arm its alarm at `dueUtc`, replacing the one before. True when it
  // answered "ok"; on false, LastError() says why ("no helper", the helper's own reason).
  bool Set(std::chrono::system_clock::time_point dueUtc);
  const std::string& LastError() const { return m_lastError; }
  // The helper's process id while it runs, else -1.
  pid_t HelperPid() const { return m_pid; }

 private:
  bool Start();
  void Stop();

  std::string m_path;
  pid_t m_pid = -1;
  int m_socket = -1;
  std::string m_lastError;
};

}  // namespace kestrim
