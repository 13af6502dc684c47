#include "site_clock.h"

#include <algorithm>
#include <exception>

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

std::string ClassicProbeUrl(const Settings& settings) {
  return "http://" + settings.ebayItemHost + "/";
}

SiteClock::SiteClock(WebClient& web, PcClock& pc, const Settings& settings)
    : SiteClock(web, pc, settings, ClassicProbeUrl(settings)) {}

SiteClock::SiteClock(WebClient& web, PcClock& pc, const Settings& settings, std::string probeUrl)
    : m_web(web), m_pc(pc), m_settings(settings), m_probeUrl(std::move(probeUrl)) {}

bool SiteClock::ProbeConnection() {
  try {
    m_web.OpenUrl(m_probeUrl);
    return true;
  } catch (...) {
    return false;
  }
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
    if (sntp.Query(m_settings.timeServerHost, answer)) {
      return ReadingNow(answer.localClockOffset, answer.roundTripDelay);
    }
    return ReadingNow(NtpDuration{}, std::nullopt);
  } catch (const std::exception&) {
    // Only running out of memory gets here; no site time can be told then.
    return std::nullopt;
  }
}

std::optional<SiteTime> SiteClock::Exchange(milliseconds timeout, std::stop_token stop) {
  try {
    SntpClient sntp(m_pc, timeout);
    SntpAnswer answer;
    if (!sntp.Query(m_settings.timeServerHost, answer, stop)) return std::nullopt;
    return ReadingNow(answer.localClockOffset, answer.roundTripDelay);
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: no reading
  }
}

SiteTime SiteClock::ReadingNow(NtpDuration offset, std::optional<NtpDuration> roundTripDelay) {
  // The boot clock and UTC read back to back: the pair ties site time to the boot clock.
  const BootInstant boot = m_pc.BootNow();
  const NtpTimestamp corrected = AddOffset(NtpFromSystemTime(m_pc.UtcNow()), offset);
  // To the nearest nanosecond, never a whole second.
  const std::int64_t nanos = std::min<std::int64_t>(
      999'999'999,
      (static_cast<std::int64_t>(corrected.fraction) * 1'000'000'000 + (std::int64_t{1} << 31)) >>
          32);
  SiteTime reading{.civil = SiteZoneRule::ToSiteTime(ToCalendar(corrected).utc),
                   .fraction = nanoseconds{nanos},
                   .boot = boot,
                   .offset = duration_cast<nanoseconds>(offset)};
  if (roundTripDelay) reading.roundTripDelay = duration_cast<nanoseconds>(*roundTripDelay);
  return reading;
}

}  // namespace kestrim
