#pragma once
// The time server's network path as a loaded line: each request and each answer is held back
// by a random delay of its own, 0 to `max` (whole microseconds, evenly spread), independent of
// the other direction, so half their difference goes into the client's offset as it would on a
// real asymmetric path. The draws come from a seeded generator: a run is repeated with its
// seed, whatever the standard library.
//
//   PathDelay path(50ms, 1234);
//   const PathDelays d = path.Next();   // e.g. {request = 31.207 ms, answer = 4.912 ms}
//
// Used by the time server's one thread.

#include <chrono>
#include <cstdint>
#include <random>

namespace kestrim::sandbox {

struct PathDelays {
  std::chrono::microseconds request{};  // before the request reaches the server's clock
  std::chrono::microseconds answer{};   // after the answer is stamped, before it leaves
};

class PathDelay {
 public:
  PathDelay(std::chrono::milliseconds max, std::uint64_t seed) : m_max(max), m_draws(seed) {}
  PathDelays Next();
  std::chrono::milliseconds Max() const { return m_max; }

 private:
  std::chrono::microseconds Draw();

  std::chrono::milliseconds m_max;
  std::mt19937_64 m_draws;  // the same sequence for a seed in every implementation
};

// A seed for a run that names none, from the system's random source: 0 to 2^63 - 1, as the
// option and the scenario key take.
std::uint64_t FreshSeed();

}  // namespace kestrim::sandbox
