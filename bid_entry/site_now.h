#pragma once
// The bid-entry program's "now": the site time of the last successful site-clock call of the
// run. A failed call leaves it as it was; before any call has succeeded "now" is the zero
// date-time, earlier than every end time, so no row counts as ended.

#include <optional>

#include "common/site_clock.h"
#include "platform/date_time.h"

namespace kestrim {

class SiteNow {
 public:
  // Asks the site clock once; a failure is not reported to the user.
  void Take(SiteTimeSource& siteTime);
  DateTime AsDateTime() const;

 private:
  std::optional<SiteTime> m_last;
};

}  // namespace kestrim
