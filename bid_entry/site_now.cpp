/*
 * Keeps the latest successful site time and hands out its civil part.
 */
#include "site_now.h"

namespace kestrim {

void SiteNow::Take(SiteTimeSource& siteTime) {
  if (std::optional<SiteTime> now = siteTime.Now()) m_last = *now;
}

DateTime SiteNow::AsDateTime() const { return m_last ? m_last->civil : DateTime(); }

}  // namespace kestrim
