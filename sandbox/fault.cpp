/*
 * Decides which fault rules strike a request or a new connection, and translates fault kinds to
 * and from their names. Rules are kept in the order added, each with its own counter, and one
 * mutex guards both. ForRequest and ForConnection split the rules between them by kind, so a
 * connect delay is counted only per connection.
 */
#include "fault.h"

#include <array>
#include <utility>

namespace kestrim::sandbox {
namespace {

// A new kind needs an entry here and a larger array size; without an entry FaultKindName calls it
// "delay".
constexpr std::array<std::pair<FaultKind, std::string_view>, 13> kFaultNames = {{
    {FaultKind::Delay, "delay"},
    {FaultKind::ConnectDelay, "connect_delay"},
    {FaultKind::Reset, "reset"},
    {FaultKind::NoAnswer, "no_answer"},
    {FaultKind::Http500, "http_500"},
    {FaultKind::LongLines, "long_lines"},
    {FaultKind::Page, "page"},
    {FaultKind::Trickle, "trickle"},
    {FaultKind::SetCookie, "set_cookie"},
    {FaultKind::Endless, "endless"},
    {FaultKind::RefuseSignIn, "refuse_sign_in"},
    {FaultKind::ExpiredToken, "expired_token"},
    {FaultKind::TooManyRequests, "too_many_requests"},
}};

bool Matches(const FaultRule& rule, RequestKind kind, std::string_view item,
             std::string_view scheme) {
  return (!rule.request || *rule.request == kind) && (rule.item.empty() || rule.item == item) &&
         (rule.scheme.empty() || rule.scheme == scheme);
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
  for (const auto& [k, name] : kFaultNames) {
    if (k == kind) return name;
  }
  return "delay";
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
  for (const auto& [k, n] : kFaultNames) {
    if (n == name) return k;
  }
  return std::nullopt;
}

void FaultBook::Add(FaultRule rule) {
  std::lock_guard lock(m_mutex);
  m_entries.push_back(Entry{std::move(rule)});
}

// Call once per matching request with the mutex held, since each call counts. With skip 2 and
// count 3, calls 1 and 2 pass, 3 to 5 hit, and from 6 on all pass again.
bool FaultBook::Hits(Entry& entry) {
  ++entry.seen;
  const int past = entry.seen - entry.rule.skip;
  return past > 0 && (!entry.rule.count || past <= *entry.rule.count);
}

FaultPlan FaultBook::ForRequest(RequestKind kind, std::string_view item, std::string_view scheme) {
  std::lock_guard lock(m_mutex);
  FaultPlan plan;
  for (Entry& entry : m_entries) {
    if (entry.rule.kind == FaultKind::ConnectDelay) continue;
    // Matches comes first, so requests the rule does not pick leave its counter alone.
    if (!Matches(entry.rule, kind, item, scheme) || !Hits(entry)) continue;
    if (entry.rule.kind == FaultKind::Delay) {
      plan.delay += entry.rule.duration;
    } else if (!plan.answer) {
      // A later rule that also hits is dropped here, yet its counter has moved, so it uses up part
      // of its `count`.
      plan.answer = entry.rule;
    }
  }
  return plan;
}

std::chrono::milliseconds FaultBook::ForConnection(std::string_view scheme) {
  std::lock_guard lock(m_mutex);
  std::chrono::milliseconds delay{0};
  for (Entry& entry : m_entries) {
    if (entry.rule.kind != FaultKind::ConnectDelay) continue;
    if ((entry.rule.scheme.empty() || entry.rule.scheme == scheme) && Hits(entry)) {
      delay += entry.rule.duration;
    }
  }
  return delay;
}

}  // namespace kestrim::sandbox
