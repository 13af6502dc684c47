#pragma once
// Refines a site-clock reading off the bid's path. One exchange with a time server carries
// half the difference of the two directions' delays into the offset, tens of milliseconds on
// a loaded line. So after each reading (SiteTimeSource::Now, whose first answer is used at
// once) up to three more exchanges follow, about two seconds apart as in an NTP client's first
// burst (no faster, out of respect for public servers), and the anchor becomes what the
// readings agree on (AgreedReading: the least-delay reading's bound, cut down by the others'):
//
//   refinement.Begin(*siteClock.Now(), EarlierReadings::Keep);   // after each reading
//   ...                                                         // at each pass:
//   if (auto better = refinement.Pass(fireAt - 10s)) Anchor(*better);
//
// The readings of earlier refinements are kept (the last kKeptReadings), their bounds widened
// with their age, so that a long wait gathers more of them; a suspend or a step of the PC's
// clock drops them (EarlierReadings::Drop), as the boot clock may then have lost its tie.
// A reading kept beside a refinement still under way does not end it: its own exchanges come
// after the ones still owed, each two seconds after the last. So a countdown that begins right
// after the load (an auction ending within four minutes) refines both readings, eight readings
// in all, instead of giving up the load's three exchanges before the first is due.
//
// From `quietFrom` on (the last ten seconds before a fire instant) nothing is asked and no
// reading is handed out: the anchor stands still then. A refinement cut short there keeps the
// best anchor so far; exchanges without an answer change nothing.
//
// Every method runs on the owner's thread (the bidder window's). The exchanges run on a thread
// of their own (ExchangeThread::Own), so a slow or silent time server never holds a pass; or
// inside Pass (ExchangeThread::Caller), for tests in simulated time whose fake exchanges
// answer at once.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "common/site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim {

enum class ExchangeThread { Own, Caller };
enum class EarlierReadings { Keep, Drop };

// Exchanges after the first reading, and how far apart they start.
inline constexpr int kRefiningExchanges = 3;
inline constexpr std::chrono::milliseconds kRefiningSpacing{2000};
// An exchange's reply time-out ends this long before the quiet time, so that the owner's pass
// wanted for its answer (NextPassAt) still comes before the quiet time, a window timer being
// late by a millisecond or two at most.
inline constexpr std::chrono::milliseconds kAnswerTakenBeforeQuiet{100};
// How many readings, the latest ones, the anchor is agreed from (as many as NTP's clock
// filter holds).
inline constexpr std::size_t kKeptReadings = 8;

class SiteClockRefinement {
 public:
  // `clock` and `pc` must outlive the refinement.
  SiteClockRefinement(SiteTimeSource& clock, PcClock& pc,
                      ExchangeThread thread = ExchangeThread::Own,
                      std::chrono::milliseconds spacing = kRefiningSpacing);
  ~SiteClockRefinement() { Abandon(); }
  SiteClockRefinement(const SiteClockRefinement&) = delete;
  SiteClockRefinement& operator=(const SiteClockRefinement&) = delete;

  // Starts refining from `first`, a reading of Now(), beside the earlier readings or without
  // them. Beside them, a refinement under way goes on, `first`'s exchanges owed after its own
  // (never more owed than kKeptReadings - 1, the readings kept beside the latest); without
  // them, it is given up. Best() is then the anchor they agree on.
  void Begin(const SiteTime& first, EarlierReadings earlier);
  // One step, at a pass of the owner: takes the answer of an exchange that has ended and
  // starts the next one when it is due, with a reply time-out that ends before `quietFrom`.
  // Returns the new anchor when an answer taken now narrows what the readings agree on.
  // From `quietFrom` on the refinement ends: the exchange under way is given up, nothing is
  // returned.
  std::optional<SiteTime> Pass(BootInstant quietFrom);
  // When the refinement wants a pass of the owner, for the same `quietFrom` as Pass: while an
  // exchange is under way, the last instant its answer can be taken at before the quiet time,
  // so that one asked in the owner's last pass before it is not lost. No value: no pass wanted
  // beyond the owner's own.
  std::optional<BootInstant> NextPassAt(BootInstant quietFrom) const;
  // Ends the exchange under way at once and waits for its thread; no further exchanges.
  void Abandon();

  // The anchor the readings agree on; the latest reading when none had an answer.
  const SiteTime& Best() const { return m_best; }
  // The readings the anchor is agreed from, in the order they came in: the kept ones of earlier
  // refinements, this one's first reading and its exchanges; no value: an exchange that gave
  // no answer.
  const std::vector<std::optional<SiteTime>>& Readings() const { return m_readings; }
  // Whether the refinement will ask nothing more.
  bool Finished() const { return m_finished; }

 private:
  void StartExchange(std::chrono::milliseconds timeout);
  // Takes the answer of the ended exchange; whether it narrowed the anchor.
  bool TakeAnswer(BootInstant quietFrom);
  // Adds a reading (no value: no answer), dropping the oldest beyond kKeptReadings.
  void Keep(const std::optional<SiteTime>& reading);

  SiteTimeSource& m_clock;
  PcClock& m_pc;
  ExchangeThread m_thread;
  std::chrono::milliseconds m_spacing;

  SiteTime m_best;
  std::vector<std::optional<SiteTime>> m_readings;
  int m_owed = 0;  // exchanges still to ask
  BootInstant m_nextAt;
  bool m_finished = true;
  bool m_running = false;  // an exchange was started and its answer not yet taken
  // Written by the exchange's thread, `m_ended` last; read by the owner once it is set.
  std::optional<SiteTime> m_answer;
  std::atomic<bool> m_ended{false};
  std::jthread m_exchange;  // declared last: ends first
};

}  // namespace kestrim
