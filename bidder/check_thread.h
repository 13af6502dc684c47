#pragma once
// One check at a time on a thread of its own, beside the bidder's window thread, so that a
// check (of an auction's result, or ahead of a bid) never holds a pass of the scheduler:
//
//   CheckThread<Verdict> thread;
//   thread.Start([](const std::stop_token& stop) { return ReadSomething(stop); });
//   ...
//   if (auto verdict = thread.Take()) Show(*verdict);   // on a later pass, once it is done
//   thread.Abandon();                                    // right before a bid: returns at once
//
// Abandon asks the job to stop and lets its thread go without waiting for it: the bid never
// waits for a check. The job must therefore own everything it uses (its own web client, copies
// of what it reads) and must not throw. Its answer after Abandon goes nowhere.
// Start, Take, Running and Abandon run on the owner's thread. At the program's end,
// WaitForRunningChecks gives the jobs still running, abandoned ones among them, a moment to
// return, so that the process does not end under a job that is inside a library (OpenSSL's
// per-thread state would go with it unfreed).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace kestrim::bidder {

// The jobs of every CheckThread that have not returned yet.
class RunningChecks {
 public:
  static void Began() {
    const std::lock_guard lock(Mutex());
    ++Count();
  }
  static void Ended() {
    {
      const std::lock_guard lock(Mutex());
      --Count();
    }
    Changed().notify_all();
  }
  // Waits until no job runs, at most `bound`; whether none runs.
  static bool WaitUntilNoneRun(std::chrono::milliseconds bound) {
    std::unique_lock lock(Mutex());
    return Changed().wait_for(lock, bound, [] { return Count() == 0; });
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::condition_variable& Changed() {
    static std::condition_variable changed;
    return changed;
  }
  static int& Count() {
    static int count = 0;
    return count;
  }
};

// At the program's end: the running checks are given this long to return, well within the
// second a signal leaves a pass before the process is ended by it.
inline constexpr std::chrono::milliseconds kRunningChecksEndWait{500};

template <typename Result>
class CheckThread {
 public:
  using Job = std::function<Result(const std::stop_token&)>;

  CheckThread() = default;
  ~CheckThread() { Abandon(); }
  CheckThread(const CheckThread&) = delete;
  CheckThread& operator=(const CheckThread&) = delete;

  // Starts `job`; a job still running is abandoned first.
  void Start(Job job) {
    Abandon();
    auto slot = std::make_shared<Slot>();
    m_slot = slot;
    RunningChecks::Began();
    m_thread = std::jthread([slot, job = std::move(job)](const std::stop_token& stop) {
      Result result = job(stop);
      {
        const std::lock_guard lock(slot->mutex);
        slot->result = std::move(result);
      }
      RunningChecks::Ended();
    });
  }

  // Whether a job was started and has not answered yet.
  bool Running() const {
    if (!m_slot) return false;
    const std::lock_guard lock(m_slot->mutex);
    return !m_slot->result.has_value();
  }

  // The finished job's answer, once; nothing while it runs or when none was started.
  std::optional<Result> Take() {
    if (!m_slot) return std::nullopt;
    std::optional<Result> result;
    {
      const std::lock_guard lock(m_slot->mutex);
      if (!m_slot->result) return std::nullopt;
      result = std::move(m_slot->result);
    }
    m_slot.reset();
    m_thread.join();  // the job has returned: its thread is ending
    return result;
  }

  // Asks the running job to stop and lets it go; returns at once. Safe when nothing runs.
  void Abandon() {
    m_slot.reset();
    if (!m_thread.joinable()) return;
    m_thread.request_stop();
    m_thread.detach();
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<Result> result;
  };
  std::shared_ptr<Slot> m_slot;
  std::jthread m_thread;
};

}  // namespace kestrim::bidder
