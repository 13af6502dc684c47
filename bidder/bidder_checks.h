#pragma once
// The bidder's checks beside its bids, for the scheduler: the check ahead of each bid
// (PreBidChecks) and the result of each attempted auction after its end (ResultChecks), with
// what they find put on the status line and handed to the attempt observer (notification,
// history). At the first load it takes over the result checks that the history shows are
// still owed from an earlier run.
//
// The scheduler calls Loaded after each load, Attempted after each attempt, Abandon right
// before each placement, and Pass at the end of every pass; NextPassAt joins its own timer.
// Runs on the window's thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bidder/bidder_context.h"
#include "bidder/pre_bid_check.h"
#include "bidder/result_check.h"
#include "common/site_clock.h"

namespace kestrim::bidder {

class BidderChecks {
 public:
  explicit BidderChecks(BidderContext& context);

  // After a load whose site time is `anchor`: the bids the list now holds.
  void Loaded(const std::vector<PlannedBid>& bids, const SiteTime& anchor);
  // After the attempt on `item` of the auction that ends at `end` (site time).
  void Attempted(const std::string& item, const DateTime& end, const SiteTime& anchor);
  // Whether it changed `statusLine`. `nextFire` is the next bid's fire instant, if any.
  bool Pass(std::optional<BootInstant> nextFire, const CheckAccount& credentials,
            std::string& statusLine);
  std::optional<BootInstant> NextPassAt(std::optional<BootInstant> nextFire) const;
  // The next bid waits for the results of `items` (ResultChecks::Hurry).
  void Hurry(const std::vector<std::string>& items);
  // The results told in this run: item -> the status line's text.
  const std::map<std::string, std::string>& Told() const { return m_told; }
  // Right before a placement: returns at once.
  void Abandon();

  // Whether a check runs on its thread and has not answered yet.
  bool Running() const { return m_results.Running() || m_preBid.Running(); }
  const ResultChecks& Results() const { return m_results; }
  const PreBidChecks& PreBid() const { return m_preBid; }

 private:
  BidderContext& m_context;
  ResultChecks m_results;
  PreBidChecks m_preBid;
  bool m_restored = false;
  std::map<std::string, std::string> m_told;
  // The latest reading of the site clock, by which the messages tell a bid's time.
  SiteTime m_anchor;
};

}  // namespace kestrim::bidder
