#pragma once
// A bidder wired to test doubles in a scratch folder: simulated PC clock, a site clock that
// follows its boot clock, recorded power services, launches and message boxes, window timers
// on the simulated clock, and a web client of the test's choosing. Site time is UTC-7 (June).
// The checks beside the bids ask `checkWeb`, which answers nothing unless a test scripts it; the
// check ahead of each bid is off unless a test sets settings.preBidCheckLead.
// SchedulerRunner runs the harness's scheduler without a window, each pass at its instant.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

#include "bidder/bid_scheduler.h"
#include "bidder/bidder_dlg.h"
#include "check_web.h"
#include "common/bid_list_file.h"
#include "common/network_retry.h"
#include "default_settings.h"
#include "fake_site_clock.h"
#include "platform/dialog/headless_backend.h"
#include "recording_launcher.h"
#include "recording_power_services.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/classic/classic_site.h"
#include "site/test_item_site.h"
#include "throwing_exit.h"

namespace kestrim::testing {

struct BidderHarness {
  explicit BidderHarness(WebClient* webClient = nullptr)
      : web(webClient != nullptr ? *webClient : fakeWeb),
        context{{windows, launcher, web, exit, settings, scratch.Folder(), pc}, siteClock, power} {
    windows.UseClock(pc);
    // The fake site clock's exchanges answer at once, in simulated time.
    context.timeExchanges = ExchangeThread::Caller;
    settings.preBidCheckLead = std::chrono::seconds{0};
    classicSite.emplace(web, settings, scratch.Folder(), pc, retry, checkWeb.Factory(settings, pc));
    site.emplace(*classicSite);
    context.site = &*site;
  }

  // Writes bid.txt into the data folder as the bid-entry program does: blank rows in the long
  // form.
  void WriteRows(const BidSlots& rows) const {
    ASSERT_TRUE(BidListFile::Write(scratch.Folder(), rows, BlankRowForm::Long));
  }

  // One row of the bid list ending `secondsFromNow` after the current site time.
  BidSlot Row(const std::string& item, std::int64_t secondsFromNow, int dollars = 25, int cents = 0,
              int leadTime = 15) {
    const DateTime end = siteClock.SiteNow() + DateTimeSpan(secondsFromNow);
    BidSlot slot;
    slot.itemNumber = item;
    slot.statusFlag = 'V';
    slot.description = (item + " test auction" + std::string(40, ' ')).substr(0, 40);
    slot.maxBidDollars = dollars;
    slot.maxBidCents = cents;
    slot.end = end;
    slot.leadTime = leadTime;
    return slot;
  }

  // Delivers the window's timers, moving the simulated clock to each one's due time, until
  // `done` holds or `limit` of simulated time has passed. Returns whether `done` held.
  template <typename Done>
  bool RunUntil(ui::HeadlessWindow& window, Done done,
                std::chrono::milliseconds limit = std::chrono::hours{1}) {
    const auto end = pc.MonotonicNow() + limit;
    for (;;) {
      timerCalls += window.RunTimers();
      if (done()) return true;
      WaitForChecks();
      const auto next = window.NextTimerDue();
      if (!next || *next > end || window.Ended()) return false;
      if (*next > pc.MonotonicNow()) pc.Advance(*next - pc.MonotonicNow());
    }
  }

  // Checks run on threads of their own, in real time: simulated time waits for their answer
  // (not for a request the test holds), for at most ten seconds.
  void WaitForChecks() const {
    if (checks == nullptr) return;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (checks->Running() && checkWeb.Waiting() == 0 &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
  }

  // The checks of the bidder under test, once the test made its window: RunUntil lets them
  // answer before it moves the clock on.
  const bidder::BidderChecks* checks = nullptr;
  // Timer calls that reached the window in RunUntil.
  int timerCalls = 0;
  ScratchDir scratch;
  ManualPcClock pc{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::June / 15} +
                   std::chrono::hours{19}};
  FakeSiteClock siteClock{pc, std::chrono::hours{-7}};
  RecordingPowerServices power = [] {
    RecordingPowerServices lan;
    lan.connectionFlags = kConnectionLan;
    return lan;
  }();
  ScriptedWebClient fakeWeb;
  CheckWeb checkWeb{{.clock = &pc}};
  WebClient& web;
  ui::HeadlessBackend windows{"KESTRIM BIDDER"};
  RecordingLauncher launcher;
  ThrowingExit exit;
  Settings settings = DefaultSettings();
  // The bids' network retry, the classic pages' site on `web` with the checks on `checkWeb`,
  // and the test item's wrapper around it, as the bidder's start wires them.
  NetworkRetry retry{pc};
  std::optional<site::ClassicSite> classicSite;
  std::optional<site::TestItemSite> site;
  bidder::BidderContext context;
};

// The harness's scheduler on its own, as its window would run it: each pass when the simulated
// boot clock reaches the instant the scheduler named after the previous one (NextPassAt; the
// first at once), and what it returns is the display. Nothing is shown in the middle of a pass
// unless the test sets a ShowNow callback.
class SchedulerRunner {
 public:
  explicit SchedulerRunner(BidderHarness& harness)
      : m_h(harness), m_scheduler(harness.context), m_due(m_scheduler.NextPassAt()) {
    m_h.checks = &m_scheduler.Checks();
  }
  // The scheduler only returns what a window would show: it never opens a box of its own.
  ~SchedulerRunner() {
    EXPECT_TRUE(m_h.windows.MessageBoxes().empty())
        << "the scheduler opened a message box: " << m_h.windows.MessageBoxes().front().text;
  }
  SchedulerRunner(const SchedulerRunner&) = delete;
  SchedulerRunner& operator=(const SchedulerRunner&) = delete;

  // Runs every pass due by now, also those that fall due at once after it, until none is due
  // or `maxPasses` ran. Returns how many ran.
  int RunDue(int maxPasses = 1000) {
    int ran = 0;
    while (ran < maxPasses && m_due && *m_due <= m_h.pc.BootNow()) {
      m_display = m_scheduler.Pass();
      m_due = m_scheduler.NextPassAt();
      ++ran;
    }
    passes += ran;
    return ran;
  }

  // Runs the passes, moving the simulated clock to each one's instant, until `done` (given the
  // latest display, or nothing) holds or `limit` of simulated time has passed. Returns whether
  // `done` held.
  template <typename Done>
  bool RunUntil(Done done, std::chrono::milliseconds limit = std::chrono::hours{1}) {
    const BootInstant end = m_h.pc.BootNow() + limit;
    for (;;) {
      RunDue();
      if constexpr (std::is_invocable_v<Done&, const bidder::BidderDisplay&>) {
        if (done(m_display)) return true;
      } else if (done()) {
        return true;
      }
      m_h.WaitForChecks();
      if (!m_due || *m_due > end) return false;
      if (*m_due > m_h.pc.BootNow()) m_h.pc.Advance(*m_due - m_h.pc.BootNow());
    }
  }

  // Runs the passes for `span` of simulated time and leaves the clock at its end.
  void RunFor(std::chrono::nanoseconds span) {
    const BootInstant end = m_h.pc.BootNow() + span;
    for (;;) {
      RunDue();
      if (!m_due || *m_due > end) break;
      if (*m_due > m_h.pc.BootNow()) m_h.pc.Advance(*m_due - m_h.pc.BootNow());
    }
    if (end > m_h.pc.BootNow()) m_h.pc.Advance(end - m_h.pc.BootNow());
  }

  bidder::BidScheduler& Scheduler() { return m_scheduler; }
  // What the latest pass returned.
  const bidder::BidderDisplay& Display() const { return m_display; }
  // When the next pass is due; none once the scheduler has stopped and no check is owed.
  std::optional<BootInstant> NextDue() const { return m_due; }

  int passes = 0;  // passes run so far

 private:
  BidderHarness& m_h;
  bidder::BidScheduler m_scheduler;
  std::optional<BootInstant> m_due;
  bidder::BidderDisplay m_display;
};

}  // namespace kestrim::testing
