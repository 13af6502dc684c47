/*
 * Both overloads share one subtraction: a lead time of 5 fires 7 seconds before the end.
 */
#include "common/fire_instant.h"

namespace kestrim {

DateTime FireInstant(const DateTime& end, int leadTime) {
  return end - DateTimeSpan(leadTime + kFireMarginSeconds);
}

DateTime FireInstant(const BidSlot& slot) { return FireInstant(slot.EndTime(), slot.leadTime); }

}  // namespace kestrim
