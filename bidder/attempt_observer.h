#pragma once
// What the bidder's scheduler tells beyond its window: each bid attempt (for the history file
// and a desktop notification of its outcome), the result of each attempted auction after its
// end, trouble found by the check ahead of a bid, and, after each load, whether the machine
// will stay awake and wake up for the bid. DesktopReports is the real one.
// Runs on the window's thread, called by the scheduler.

#include <optional>
#include <string>
#include <vector>

#include "bidder/attempt_history.h"
#include "common/site_clock.h"
#include "platform/date_time.h"
#include "site/classic/place_bid.h"

namespace kestrim::bidder {

class BidAttemptObserver {
 public:
  virtual ~BidAttemptObserver() = default;
  // Just before PlaceBid for `item`, planned for `plannedSiteTime`, of the auction that ends at
  // `auctionEnd` (site time; none for the test item, which has no auction): the recorder to hand
  // to the placement, or null. `siteTime` is the site clock's reading the countdown runs from,
  // chosen among `clockReadings` (in the order taken; no value: no answer). `requestSteps` are
  // the letters the protocol names its requests by (AuctionSite::RequestSteps).
  virtual SiteRequestRecorder* AttemptStarting(
      const std::string& item, const DateTime& plannedSiteTime,
      const std::optional<DateTime>& auctionEnd, const SiteTime& siteTime,
      const std::vector<std::optional<SiteTime>>& clockReadings,
      const std::string& requestSteps) = 0;
  // After the status line shows the attempt's outcome; `protocolFields` are what the protocol
  // adds to the history line (SiteBidOutcome::historyFields). A failure to keep the receipt is
  // added to `statusLine` (kHistoryNotSavedSuffix).
  virtual void AttemptEnded(std::string& statusLine, const std::string& protocolFields) = 0;
  // After a load that chose an auction: whether keep-awake and the wake timer took effect.
  // A warning the user has not had yet is added to `statusLine` (see AddWarning).
  virtual void PowerChecked(bool keptAwake, bool wakeTimerSet, std::string& statusLine) = 0;
  // After the status line shows the result of an attempted auction (or that none could be
  // read). A failure to keep it in the history is added to `statusLine`.
  virtual void ResultFound(const OwedResult& auction, std::string& statusLine) {
    static_cast<void>(auction);
    static_cast<void>(statusLine);
  }
  // After the status line shows that the row of `item`, planned for `plannedSiteTime`, was not
  // bid on for its group `group`. A failure to keep it in the history is added to `statusLine`.
  virtual void NotBidOn(const std::string& item, const DateTime& plannedSiteTime,
                        const std::string& group, std::string& statusLine) {
    static_cast<void>(item);
    static_cast<void>(plannedSiteTime);
    static_cast<void>(group);
    static_cast<void>(statusLine);
  }
  // After the status line shows trouble that the check ahead of a bid found.
  virtual void TroubleFound(const std::string& statusLine) { static_cast<void>(statusLine); }
  // The result checks that the history shows are still owed; asked once, at the first load.
  virtual std::vector<OwedResult> OwedResults() { return {}; }
};

}  // namespace kestrim::bidder
