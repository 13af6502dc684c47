// The event loop of the programs without a display: timers on the boot clock, the idle rules
// of the dialog layer, the end on request, message boxes as log lines; and the real waiter's
// timer, signal and file watch.

#include "platform/dialog/event_loop_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <vector>

#include "manual_loop_waiter.h"
#include "platform/dialog/cdialog.h"
#include "platform/dialog/system_loop_waiter.h"
#include "recording_status_log.h"
#include "scratch_dir.h"

namespace kestrim::ui {
namespace {

using namespace std::chrono;
using kestrim::testing::ManualLoopWaiter;
using kestrim::testing::RecordingStatusLog;
using kestrim::testing::ScratchDir;
using ::testing::ElementsAre;
using ::testing::Pair;

constexpr int kStatus = 1000;

DialogTemplate LoopTemplate() {
  DialogTemplate t;
  t.controls = {{.id = kStatus, .kind = ControlKind::RichEdit}};
  return t;
}

// Sets the timers it is given at start; each delivery is noted with the boot clock's reading,
// and may set another timer. Asks for `idleWanted` more idle calls after each window message.
class LoopDialog : public CDialog {
 public:
  LoopDialog(PcClock& clock, std::vector<std::pair<int, milliseconds>> timers, int idleWanted = 0)
      : CDialog(LoopTemplate()),
        m_clock(clock),
        m_timers(std::move(timers)),
        m_idleWanted(idleWanted) {}

  bool OnInitDialog() override {
    for (const auto& [id, delay] : m_timers) SetTimer(id, delay);
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(DataExchange& dx) override { dx.Text(kStatus, m_status); }
  bool OnKickIdle(long idleCount) override {
    idleCounts.push_back(idleCount);
    return idleCount < m_idleWanted;
  }
  void OnTimer(int id) override {
    delivered.emplace_back(id, m_clock.BootNow());
    if (onTimer) onTimer(id);
  }
  void Show(const std::string& text) {
    m_status = text;
    UpdateData(false);
  }
  void Set(int id, milliseconds delay) { SetTimer(id, delay); }
  int Box(const std::string& text, unsigned type) { return MessageBox(text, type); }

  std::vector<std::pair<int, BootInstant>> delivered;
  std::vector<long> idleCounts;
  std::function<void(int)> onTimer;

 private:
  PcClock& m_clock;
  std::vector<std::pair<int, milliseconds>> m_timers;
  int m_idleWanted;
  std::string m_status;
};

struct LoopHarness {
  ManualPcClock clock{system_clock::time_point{hours{24 * 365 * 56}}};
  ManualLoopWaiter waiter{clock};
  RecordingStatusLog log;
  std::vector<std::pair<int, std::string>> texts;
  EventLoopBackend backend{
      "KESTRIM TEST", clock, waiter, log,
      [this](int id, const std::string& text) { texts.emplace_back(id, text); }};
  BootInstant start = clock.BootNow();
};

TEST(EventLoop, delivers_each_timer_at_its_boot_instant_earliest_first_also_through_a_suspend) {
  for (const bool asleep : {false, true}) {
    LoopHarness h;
    h.waiter.SleepThroughWaits(asleep);
    LoopDialog dialog(h.clock, {{2, 900ms}, {1, 300ms}});
    // Timer 1 sets itself again twice; timer 2 is delivered between.
    int rounds = 0;
    dialog.onTimer = [&](int id) {
      if (id == 1 && ++rounds < 3) dialog.Set(1, 400ms);
    };
    EXPECT_EQ(dialog.DoModal(h.backend), kModalNothingLeft) << asleep;
    EXPECT_THAT(dialog.delivered, ElementsAre(Pair(1, h.start + 300ms), Pair(1, h.start + 700ms),
                                              Pair(2, h.start + 900ms), Pair(1, h.start + 1100ms)))
        << asleep;
    EXPECT_EQ(h.clock.MonotonicNow() - MonotonicInstant{hours{1}},
              asleep ? nanoseconds{} : nanoseconds{1100ms})
        << "the waits " << (asleep ? "slept" : "ran");
  }
}

TEST(EventLoop, sends_idle_calls_while_asked_and_counts_again_from_zero_after_each_timer) {
  LoopHarness h;
  LoopDialog dialog(h.clock, {{1, 100ms}}, /*idleWanted=*/2);
  EXPECT_EQ(dialog.DoModal(h.backend), kModalNothingLeft);
  // Three calls after the start (0, 1, 2: the last asks no more), one wait, the timer, then
  // three again.
  EXPECT_THAT(dialog.idleCounts, ElementsAre(0, 1, 2, 0, 1, 2));
  EXPECT_EQ(h.waiter.Waits(), 1);
}

TEST(EventLoop, an_end_request_ends_the_dialog_between_passes_before_a_later_timer) {
  LoopHarness h;
  h.waiter.TerminateAt(h.start + 5s);
  LoopDialog dialog(h.clock, {{1, 1s}, {2, 60s}});
  dialog.onTimer = [&](int id) {
    if (id == 1) dialog.Set(1, 1s);
  };
  EXPECT_EQ(dialog.DoModal(h.backend), kModalQuit);
  EXPECT_TRUE(h.backend.Terminated());
  // Timer 1 at 1 s ... 4 s; at 5 s the request wins over the timer due then; timer 2 never.
  ASSERT_EQ(dialog.delivered.size(), 4u);
  EXPECT_EQ(dialog.delivered.back(), std::make_pair(1, h.start + 4s));
}

TEST(EventLoop, message_boxes_are_error_lines_answered_at_once_without_starting_anything) {
  LoopHarness h;
  LoopDialog dialog(h.clock, {{1, 10ms}});
  std::vector<int> answers;
  dialog.onTimer = [&](int) {
    answers.push_back(dialog.Box("Ebay server error - timed out", kMbOk | kMbIconExclamation));
    answers.push_back(dialog.Box("Press ok to start BIDDER.", kMbOkCancel | kMbIconExclamation));
  };
  dialog.DoModal(h.backend);
  EXPECT_THAT(answers, ElementsAre(kIdOk, kIdCancel));
  EXPECT_THAT(h.log.Lines(), ElementsAre(Pair(LogPriority::Err, "Ebay server error - timed out"),
                                         Pair(LogPriority::Err, "Press ok to start BIDDER.")));
}

TEST(EventLoop, tells_each_change_of_a_control_text_once) {
  LoopHarness h;
  LoopDialog dialog(h.clock, {{1, 10ms}});
  dialog.onTimer = [&](int) {
    for (const char* text : {"NO ITEM TO BID ON", "NO ITEM TO BID ON", "SUCCESSFUL BID"}) {
      dialog.Show(text);
    }
  };
  dialog.DoModal(h.backend);
  EXPECT_THAT(h.texts,
              ElementsAre(Pair(kStatus, "NO ITEM TO BID ON"), Pair(kStatus, "SUCCESSFUL BID")));
}

// The real waiter: a timer on the boot clock, SIGTERM, and a watched file.
TEST(SystemLoopWaiter, wakes_for_its_instant_a_watched_file_and_an_end_signal) {
  ScratchDir scratch;
  SystemPcClock clock;
  SystemLoopWaiter waiter;
  const BootInstant due = clock.BootNow() + 20ms;
  EXPECT_EQ(waiter.Wait(due), LoopWaiter::Wake::Due);
  EXPECT_GE(clock.BootNow(), due);
  EXPECT_EQ(waiter.Wait(clock.BootNow() - 1s), LoopWaiter::Wake::Due) << "an instant passed";

  waiter.WatchFile(scratch.File("bid.txt"));
  std::ofstream(scratch.File("history.txt")) << "not watched\n";
  EXPECT_EQ(waiter.Wait(clock.BootNow() + 10ms), LoopWaiter::Wake::Due);
  std::ofstream(scratch.File("bid.txt")) << "rows\n";
  EXPECT_EQ(waiter.Wait(std::nullopt), LoopWaiter::Wake::Changed);

  EXPECT_FALSE(waiter.TerminationRequested());
  std::raise(SIGTERM);
  EXPECT_EQ(waiter.Wait(std::nullopt), LoopWaiter::Wake::Terminate);
  EXPECT_EQ(waiter.Wait(clock.BootNow() + 1h), LoopWaiter::Wake::Terminate) << "said again";
  EXPECT_EQ(waiter.TerminationSignal(), SIGTERM);
}

// A pass that waits on something else than the loop (a web request, the retry wait) is cut
// short once the grace after the end signal is over: the process ends by that signal.
TEST(SystemLoopWaiter, a_pass_still_running_after_the_grace_is_ended_by_the_signal) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SystemLoopWaiter waiter(100ms);
      std::raise(signal);
      // A pass that would run for a minute; the sleep starts again after each signal.
      for (int i = 0; i < 60; ++i) ::sleep(1);
      ::_exit(0);
    }
    // Bounded: a child still running after 30 s fails the test.
    int status = 0;
    pid_t ended = 0;
    for (int tenths = 0; tenths < 300 && ended == 0; ++tenths) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) ::usleep(100'000);
    }
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "signal " << signal << ": the pass was not cut short";
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
  }
}

}  // namespace
}  // namespace kestrim::ui
