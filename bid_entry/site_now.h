#pragma once
// The bid-entry program's "now": the site time of the last successful site-clock call of the
// run. A failed call leaves the six parts as they were; before any call has succeeded "now"
// is the zero date-time, earlier than every end time, so no row counts as ended.

#include "common/site_clock.h"
#include "platform/date_time.h"

namespace kestrim {

class SiteNow {
 public:
  // Asks the site clock once; its result code is not reported to the user.
  void Take(SiteTimeSource& siteTime);
  DateTime AsDateTime() const;

 private:
  bool m_known = false;
  int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
};

}  // namespace kestrim
