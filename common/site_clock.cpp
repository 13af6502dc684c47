#include "site_clock.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "common/site_zone_rule.h"
#include "platform/net/ntp_time.h"
#include "platform/net/sntp_client.h"

namespace kestrim {

using namespace std::chrono;

DateTime SiteTime::CivilAt(BootInstant at) const {
  const nanoseconds sinceSecond = fraction + (at - boot);
  return civil + DateTimeSpan(floor<seconds>(sinceSecond).count());
}

BootInstant SiteTime::BootAt(const DateTime& second) const {
  return boot + seconds{(second - civil).TotalSeconds()} - fraction;
}

namespace {

std::string DisagreesNotice(const char* source, std::int64_t seconds) {
  return std::string("THE ") + source + " DISAGREES WITH EBAY'S CLOCK BY " +
         std::to_string(seconds) + " S - USING EBAY'S CLOCK";
}

// `span` in NTP units without overflow (a straight cast multiplies the nanoseconds by 2^23).
NtpDuration ToNtp(nanoseconds span) {
  const seconds whole = floor<seconds>(span);
  const std::int64_t rest = (span - whole).count();  // 0 <= rest < 1e9
  return NtpDuration{whole.count() * (std::int64_t{1} << 32) + (rest << 32) / 1'000'000'000};
}

// And back, as exactly (a straight cast multiplies the count by 1953125).
nanoseconds FromNtp(NtpDuration span) {
  const std::int64_t count = span.count();
  const std::int64_t whole = count >> 32;  // floor, also below zero
  const std::int64_t fraction = count & 0xffffffff;
  return seconds{whole} + nanoseconds{(fraction * 1'000'000'000) >> 32};
}

}  // namespace

std::string TimeServerDisagreesNotice(std::int64_t seconds) {
  return DisagreesNotice("TIME SERVER", seconds);
}

std::string PcClockDisagreesNotice(std::int64_t seconds) {
  return DisagreesNotice("PC CLOCK", seconds);
}

std::string ClassicProbeUrl(const Settings& settings) {
  return "http://" + settings.ebayItemHost + "/";
}

SiteClock::SiteClock(WebClient& web, PcClock& pc, const Settings& settings)
    : SiteClock(web, pc, settings, ClassicProbeUrl(settings)) {}

SiteClock::SiteClock(WebClient& web, PcClock& pc, const Settings& settings, std::string probeUrl)
    : m_web(web), m_pc(pc), m_settings(settings), m_probeUrl(std::move(probeUrl)) {
  m_web.SetAnswerDateObserver(&m_dates);
}

SiteClock::~SiteClock() { m_web.SetAnswerDateObserver(nullptr); }

std::string SiteClock::TakeNotice() {
  const std::lock_guard lock(m_noticeMutex);
  return std::exchange(m_notice, {});
}

void SiteClock::Tell(std::string notice, bool& told) {
  const std::lock_guard lock(m_noticeMutex);
  if (told) return;
  told = true;
  m_notice = std::move(notice);
}

bool SiteTime::BetterThan(const SiteTime& other) const {
  // A negative round trip cannot happen: such an answer's server times are wrong, and it
  // would otherwise win every comparison.
  if (!roundTripDelay || *roundTripDelay < nanoseconds::zero()) return false;
  return !other.roundTripDelay || *roundTripDelay < *other.roundTripDelay;
}

std::optional<SiteTime> SiteClock::Now() {
  // A failed probe is "no connection", and no time query follows.
  if (!ProbeConnection()) return std::nullopt;

  try {
    // One query of the time server. Without a usable answer (no reply within the time-out,
    // no route, a name that does not resolve) the PC clock stands uncorrected: where UDP to
    // the time server is blocked the suite keeps working on the PC clock, which on a current
    // system is itself kept in step.
    SntpClient sntp(m_pc);
    SntpAnswer answer;
    const bool answered = sntp.Query(m_settings.timeServerHost, answer);
    const NtpDuration offset = answered ? answer.localClockOffset : NtpDuration{};
    const std::optional<NtpDuration> delay =
        answered ? std::optional(answer.roundTripDelay) : std::nullopt;
    Checked checked = ReadingNow(offset, delay);
    if (checked.bySiteDates && SharpenSiteDates()) checked = ReadingNow(offset, delay);
    return checked.reading;
  } catch (const std::exception&) {
    // Only running out of memory gets here; no site time can be told then.
    return std::nullopt;
  }
}

bool SiteClock::ProbeConnection() {
  try {
    // The probe's Date is taken here too, on the PC's boot clock, whatever the web client
    // reports of it.
    const BootInstant sent = m_pc.BootNow();
    const std::unique_ptr<WebAnswer> answer = m_web.OpenUrl(m_probeUrl);
    m_dates.Observe(answer->DateHeader(), sent, m_pc.BootNow());
    return true;
  } catch (...) {
    return false;
  }
}

bool SiteClock::SharpenSiteDates() {
  bool sharpened = false;
  for (int probe = 0; probe < kSharpeningProbes; ++probe) {
    const BootInstant now = m_pc.BootNow();
    const std::optional<SiteDateBound> bound = m_dates.BoundAt(now);
    if (!bound || bound->Width() <= kSharpEnough) break;
    // The boot-clock instant at which the middle of the bound reaches the site's next second:
    // the answer to a request then falls on one side of the edge or the other, and halves the
    // bound (less its round trip).
    const nanoseconds middleNow = now.time_since_epoch() + bound->Middle();
    nanoseconds untilEdge = ceil<seconds>(middleNow) - middleNow;
    if (untilEdge < kLeastWaitForEdge) untilEdge += seconds{1};
    m_pc.Sleep(ceil<milliseconds>(untilEdge));
    if (!ProbeConnection()) break;
    sharpened = true;
  }
  return sharpened;
}

std::optional<SiteTime> SiteClock::Exchange(milliseconds timeout, std::stop_token stop) {
  try {
    SntpClient sntp(m_pc, timeout);
    SntpAnswer answer;
    if (!sntp.Query(m_settings.timeServerHost, answer, stop)) {
      // No answer: nothing new, unless the PC clock it falls back on is not to be believed.
      Checked standing = ReadingNow(NtpDuration{}, std::nullopt);
      if (!standing.bySiteDates) return std::nullopt;
      return standing.reading;
    }
    return ReadingNow(answer.localClockOffset, answer.roundTripDelay).reading;
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: no reading
  }
}

SiteClock::Checked SiteClock::ReadingNow(NtpDuration offset,
                                         std::optional<NtpDuration> roundTripDelay) {
  // The boot clock and UTC read back to back: the pair ties site time to the boot clock.
  const BootInstant boot = m_pc.BootNow();
  const PcClock::TimePoint pcUtc = m_pc.UtcNow();
  Checked checked;
  if (const std::optional<SiteDateBound> dates = m_dates.BoundAt(boot)) {
    const nanoseconds pcMinusBoot =
        duration_cast<nanoseconds>(pcUtc.time_since_epoch()) - boot.time_since_epoch();
    const nanoseconds apart = pcMinusBoot + FromNtp(offset) - dates->Middle();
    // The truth lies within half the bound's width of its middle, and within half its round
    // trip of the time server's answer: a bound wider than the Date's own second (a slow
    // answer) and a slow exchange widen the limit by as much, so that it never rejects a time
    // server that is right.
    const nanoseconds exchangeHalf =
        roundTripDelay ? std::max(nanoseconds{}, FromNtp(*roundTripDelay) / 2) : nanoseconds{};
    const nanoseconds limit = kSiteClockDisagreementLimit +
                              std::max(nanoseconds{}, (dates->Width() - seconds{1}) / 2) +
                              exchangeHalf;
    if (abs(apart) > limit) {
      const std::int64_t wholeSeconds = round<seconds>(abs(apart)).count();
      if (roundTripDelay) {
        Tell(TimeServerDisagreesNotice(wholeSeconds), m_toldTimeServer);
      } else {
        Tell(PcClockDisagreesNotice(wholeSeconds), m_toldPcClock);
      }
      // The site's clock as a reading like the time server's: its offset to the PC clock, and
      // as its delay the width of its bound, within half of which of the middle it lies.
      offset = ToNtp(dates->Middle() - pcMinusBoot);
      roundTripDelay = ToNtp(dates->Width());
      checked.bySiteDates = true;
    }
  }
  const NtpTimestamp corrected = AddOffset(NtpFromSystemTime(pcUtc), offset);
  // To the nearest nanosecond, never a whole second.
  const std::int64_t nanos = std::min<std::int64_t>(
      999'999'999,
      (static_cast<std::int64_t>(corrected.fraction) * 1'000'000'000 + (std::int64_t{1} << 31)) >>
          32);
  checked.reading = SiteTime{.civil = SiteZoneRule::ToSiteTime(ToCalendar(corrected).utc),
                             .fraction = nanoseconds{nanos},
                             .boot = boot,
                             .offset = FromNtp(offset)};
  if (roundTripDelay) {
    checked.reading.roundTripDelay = FromNtp(*roundTripDelay);
  }
  return checked;
}

}  // namespace kestrim
