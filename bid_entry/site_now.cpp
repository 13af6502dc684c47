#include "site_now.h"

namespace kestrim {

void SiteNow::Take(SiteTimeSource& siteTime) {
  if (siteTime.Now(m_year, m_month, m_day, m_hour, m_minute, m_second) == kSiteClockOk) {
    m_known = true;
  }
}

DateTime SiteNow::AsDateTime() const {
  if (!m_known) return DateTime();
  return DateTime(m_year, m_month, m_day, m_hour, m_minute, m_second);
}

}  // namespace kestrim
