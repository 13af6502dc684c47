#pragma once
// A bidder wired to test doubles in a scratch folder: simulated PC clock, a site clock that
// follows its boot clock, recorded power services, launches and message boxes, window timers
// on the simulated clock, and a web client of the test's choosing. Site time is UTC-7 (June).
// The checks beside the bids ask `checkWeb`, which answers nothing unless a test scripts it; the
// check ahead of each bid is off unless a test sets settings.preBidCheckLead.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bidder/bidder_dlg.h"
#include "check_web.h"
#include "common/bid_list_file.h"
#include "default_settings.h"
#include "fake_site_clock.h"
#include "platform/dialog/headless_backend.h"
#include "recording_launcher.h"
#include "recording_power_services.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "throwing_exit.h"

namespace kestrim::testing {

// Writes bid.txt as the bid-entry program does: blank rows in the long form.
inline void WriteRows(const BidSlots& rows) {
  ASSERT_TRUE(BidListFile::Write(rows, BlankRowForm::Long));
}

struct BidderHarness {
  explicit BidderHarness(WebClient* webClient = nullptr)
      : web(webClient != nullptr ? *webClient : fakeWeb),
        context{{windows, launcher, web, exit, settings}, siteClock, pc, power} {
    windows.UseClock(pc);
    // The fake site clock's exchanges answer at once, in simulated time.
    context.timeExchanges = ExchangeThread::Caller;
    settings.preBidCheckLead = std::chrono::seconds{0};
    context.makeSiteChecks = checkWeb.Factory(settings);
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
  bidder::BidderContext context;
};

}  // namespace kestrim::testing
