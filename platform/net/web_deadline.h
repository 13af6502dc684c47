#pragma once
// The web client's deadlines are on the steady clock, its own; everything above platform/ plans
// on the boot clock of the PcClock it was handed (simulated in tests). This is where the one
// becomes the other, at the moment a request is made.

#include <chrono>

#include "platform/pc_clock.h"

namespace kestrim {

// The steady instant as far from now as `deadline` is on `clock`'s boot clock; a deadline that
// has passed gives one that has passed too. BootInstant::max() (no deadline) stays the latest.
std::chrono::steady_clock::time_point SteadyDeadline(PcClock& clock, BootInstant deadline);

}  // namespace kestrim
