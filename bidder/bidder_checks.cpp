/*
 * Runs two checkers side by side and merges what they report. Loads and attempts feed them, always
 * with a fresh site clock reading that turns site-time ends into boot instants. Each pass then
 * collects their texts for the status line and, when an observer is set, hands them on to it.
 */
#include "bidder/bidder_checks.h"

#include <cstdio>

#include "bidder/attempt_observer.h"

namespace kestrim::bidder {

using namespace std::chrono;

BidderChecks::BidderChecks(BidderContext& context)
    : m_context(context),
      m_results(context.site->ChecksFactory()),
      m_preBid(context.site->ChecksFactory(), context.services.settings.preBidCheckLead) {}

void BidderChecks::Loaded(const std::vector<PlannedBid>& bids, const SiteTime& anchor) {
  m_anchor = anchor;
  const BootInstant now = m_context.services.pc.BootNow();
  // Only the first load takes over owed results; a second round would owe the same auctions again.
  // The plan below is renewed at every load.
  if (!m_restored) {
    m_restored = true;
    if (m_context.attempts != nullptr) {
      for (const OwedResult& owed : m_context.attempts->OwedResults()) {
        m_results.Owe(owed, anchor.BootAt(owed.end), now);
      }
    }
  }
  m_preBid.Plan(bids, now);
}

void BidderChecks::Attempted(const std::string& item, const DateTime& end, const SiteTime& anchor) {
  m_anchor = anchor;
  m_results.Owe(OwedResult{item, end}, anchor.BootAt(end), m_context.services.pc.BootNow());
}

bool BidderChecks::Pass(std::optional<BootInstant> nextFire, const CheckAccount& credentials,
                        std::string& statusLine) {
  PcClock& pc = m_context.services.pc;
  const auto clockText = [this](BootInstant instant) { return SiteSecondText(m_anchor, instant); };
  bool changed = false;
  for (const std::string& trouble : m_preBid.Pass(pc.BootNow(), nextFire, credentials, clockText)) {
    statusLine = trouble;
    changed = true;
    if (m_context.attempts != nullptr) m_context.attempts->TroubleFound(statusLine);
  }
  // Results come after the troubles, so when both report in one pass the line ends up with the
  // last result's text. Each trouble has reached the observer by then.
  for (const ResultReport& report : m_results.Pass(pc.BootNow(), nextFire, credentials)) {
    statusLine = report.text;
    changed = true;
    // A later report on the same item replaces the earlier text.
    m_told[report.auction.item] = report.text;
    if (m_context.attempts != nullptr) m_context.attempts->ResultFound(report.auction, statusLine);
  }
  return changed;
}

std::optional<BootInstant> BidderChecks::NextPassAt(std::optional<BootInstant> nextFire) const {
  const BootInstant now = m_context.services.pc.BootNow();
  const std::optional<BootInstant> preBid = m_preBid.NextPassAt(now, nextFire);
  const std::optional<BootInstant> results = m_results.NextPassAt(now, nextFire);
  // Empty only when neither checker wants a pass.
  if (!preBid) return results;
  if (!results) return preBid;
  return std::min(*preBid, *results);
}

void BidderChecks::Hurry(const std::vector<std::string>& items) {
  for (const std::string& item : items) m_results.Hurry(item);
}

void BidderChecks::Abandon() {
  m_preBid.Abandon();
  m_results.Abandon();
}

}  // namespace kestrim::bidder
