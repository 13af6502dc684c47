#pragma once
// The system services the bidder's scheduler calls while it waits for an auction's end:
// keeping the machine and the display awake, a wake-up timer that brings the machine back
// from suspend ahead of the end, the kind of internet connection, and hanging up a dial-up
// line. Each reports whether it took effect; the bidder bids all the same when one cannot.

#include <chrono>

namespace kestrim {

// Connection flags, as the connected-state query gives them.
inline constexpr unsigned kConnectionModem = 1;
inline constexpr unsigned kConnectionLan = 2;

class PowerServices {
 public:
  virtual ~PowerServices() = default;
  // Keeps the system and the display awake for the life of the process. Idempotent.
  virtual bool KeepAwake() = 0;
  // Sets the one wake-up timer of the process to an absolute UTC time, replacing (and
  // closing) the previous one.
  virtual bool SetWakeTimer(std::chrono::system_clock::time_point dueUtc) = 0;
  // kConnectionModem when a point-to-point link is up, kConnectionLan when another
  // non-loopback interface is up, both or neither.
  virtual unsigned ConnectionFlags() = 0;
  // Takes the point-to-point link down where that is possible.
  virtual bool HangUpDialUp() = 0;
};

}  // namespace kestrim
