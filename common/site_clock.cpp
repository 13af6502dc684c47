#include "site_clock.h"

#include <exception>

#include "common/site_zone_rule.h"
#include "platform/net/ntp_time.h"
#include "platform/net/sntp_client.h"

namespace kestrim {

SiteClock::SiteClock(WebClient& web, PcClock& pc, const Settings& settings)
    : m_web(web), m_pc(pc), m_settings(settings) {}

int SiteClock::Now(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // Probe: the root of the item host over HTTP. Any answer counts, whatever its status; the
  // answer is dropped unread. A failure is "no connection", and no time query follows.
  try {
    m_web.OpenUrl("http://" + m_settings.ebayItemHost + "/");
  } catch (...) {
    return kSiteClockNoConnection;
  }

  try {
    // One query of the time server. Without a usable answer (no reply within the time-out,
    // no route, a name that does not resolve) the PC clock stands uncorrected: where UDP to
    // the time server is blocked the suite keeps working on the PC clock, which on a current
    // system is itself kept in step.
    SntpClient sntp(m_pc);
    SntpAnswer answer;
    const NtpDuration offset =
        sntp.Query(m_settings.timeServerHost, answer) ? answer.localClockOffset : NtpDuration{};

    const NtpTimestamp corrected = AddOffset(sntp.CurrentTime(), offset);
    const DateTime site = SiteZoneRule::ToSiteTime(ToCalendar(corrected).utc);
    year = site.Year();
    month = site.Month();
    day = site.Day();
    hour = site.Hour();
    minute = site.Minute();
    second = site.Second();
    return kSiteClockOk;
  } catch (const std::exception&) {
    // Only running out of memory gets here; no site time can be told then.
    return kSiteClockNoConnection;
  }
}

}  // namespace kestrim
