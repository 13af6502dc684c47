#include "site_clock_refinement.h"

#include <algorithm>

#include "common/reading_agreement.h"
#include "platform/net/sntp_client.h"

namespace kestrim {

using namespace std::chrono;

SiteClockRefinement::SiteClockRefinement(SiteTimeSource& clock, PcClock& pc, ExchangeThread thread,
                                         milliseconds spacing)
    : m_clock(clock), m_pc(pc), m_thread(thread), m_spacing(spacing) {}

void SiteClockRefinement::Begin(const SiteTime& first, EarlierReadings earlier) {
  if (earlier == EarlierReadings::Drop) {
    Abandon();
    m_readings.clear();
  }
  // An exchange under way goes on: its answer counts when it comes.
  if (m_finished) m_owed = 0;
  m_owed = std::min(m_owed + kRefiningExchanges, static_cast<int>(kKeptReadings) - 1);
  Keep(first);
  m_best = AgreedReading(m_readings).value_or(first);
  // `first` came of an exchange with the server too: the next one no sooner than the spacing
  // after it.
  m_nextAt = std::max(m_nextAt, first.boot + m_spacing);
  m_finished = false;
}

std::optional<SiteTime> SiteClockRefinement::Pass(BootInstant quietFrom) {
  if (m_finished) return std::nullopt;
  const BootInstant now = m_pc.BootNow();
  if (now >= quietFrom) {
    Abandon();
    return std::nullopt;
  }
  bool better = m_running && m_ended.load(std::memory_order_acquire) && TakeAnswer(quietFrom);
  if (!m_running) {
    if (m_owed == 0) {
      m_finished = true;
    } else if (now >= m_nextAt) {
      // The answer must be in, and taken, before the quiet time begins; a public server
      // answers within the usual five seconds or not at all.
      const milliseconds timeout = std::min(
          kSntpReplyTimeout, floor<milliseconds>(quietFrom - kAnswerTakenBeforeQuiet - now));
      if (timeout.count() > 0) {
        --m_owed;
        m_nextAt = now + m_spacing;
        StartExchange(timeout);
        if (m_thread == ExchangeThread::Caller) better = TakeAnswer(quietFrom) || better;
      } else {
        m_finished = true;
      }
    }
  }
  if (!better) return std::nullopt;
  return m_best;
}

std::optional<BootInstant> SiteClockRefinement::NextPassAt(BootInstant quietFrom) const {
  // The answer usually comes within milliseconds and the owner's next pass takes it; this pass
  // is for one asked too close to the quiet time for that.
  const BootInstant lastTake = quietFrom - kAnswerTakenBeforeQuiet;
  if (!m_running || m_pc.BootNow() >= lastTake) return std::nullopt;
  return lastTake;
}

void SiteClockRefinement::StartExchange(milliseconds timeout) {
  m_running = true;
  m_answer.reset();
  m_ended.store(false);
  if (m_thread == ExchangeThread::Caller) {
    m_answer = m_clock.Exchange(timeout, {});
    m_ended.store(true);
    return;
  }
  m_exchange = std::jthread([this, timeout](std::stop_token stop) {
    m_answer = m_clock.Exchange(timeout, std::move(stop));
    m_ended.store(true, std::memory_order_release);
  });
}

bool SiteClockRefinement::TakeAnswer(BootInstant quietFrom) {
  if (m_exchange.joinable()) m_exchange.join();  // it has ended: returns at once
  m_running = false;
  Keep(m_answer);
  // An answer that came in only inside the quiet time is too late to move the anchor; it
  // counts from the next refinement on.
  if (!m_answer || m_answer->boot >= quietFrom) return false;
  const std::optional<SiteTime> agreed = AgreedReading(m_readings);
  if (!agreed || !agreed->BetterThan(m_best)) return false;
  m_best = *agreed;
  return true;
}

void SiteClockRefinement::Keep(const std::optional<SiteTime>& reading) {
  m_readings.push_back(reading);
  if (m_readings.size() > kKeptReadings) m_readings.erase(m_readings.begin());
}

void SiteClockRefinement::Abandon() {
  m_finished = true;
  m_running = false;
  if (!m_exchange.joinable()) return;
  m_exchange.request_stop();
  m_exchange.join();
}

}  // namespace kestrim
