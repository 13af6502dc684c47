#include "path_delay.h"

namespace kestrim::sandbox {

std::chrono::microseconds PathDelay::Draw() {
  const auto span = static_cast<std::uint64_t>(std::chrono::microseconds{m_max}.count()) + 1;
  // The modulo bias is below 2^-40 for any delay this server allows.
  return std::chrono::microseconds{static_cast<std::int64_t>(m_draws() % span)};
}

PathDelays PathDelay::Next() {
  if (m_max.count() <= 0) return {};
  const std::chrono::microseconds request = Draw();
  return {.request = request, .answer = Draw()};
}

std::uint64_t FreshSeed() {
  std::random_device source;
  // 63 bits: every seed the site reports is one its option and the scenario take again.
  return ((std::uint64_t{source()} << 32) | source()) >> 1;
}

}  // namespace kestrim::sandbox
