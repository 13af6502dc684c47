#pragma once
// After the end of every auction the bidder attempted, what the site says became of it, told
// in the bidder's own words ("WON ITEM 1000000001 AT $12.50"). The first read is 5 seconds
// after the end; while the site does not yet show the auction as ended (or cannot be reached,
// or shows a page we cannot read), it is read again at the times of kResultCheckTimes after
// the end, and after the last one, 30 minutes after the end, the check gives up and says so.
// A check owed from an earlier run of the bidder counts those times from its restart.
//
// Reads run on a thread of their own (CheckThread) with the checks' own web client. The next
// bid always comes first: no read starts, and no result is told, while a fire instant is less
// than kCheckRoom away; a read still running at a bid is abandoned and made again later.
// Runs on the window's thread, called by the scheduler's passes.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bidder/attempt_history.h"
#include "bidder/check_thread.h"
#include "platform/pc_clock.h"
#include "site/site_checks.h"

namespace kestrim::bidder {

// A result another bid waits for (Hurry) is read again this long after each read that did not
// give it, besides the times of kResultCheckTimes.
inline constexpr std::chrono::seconds kHurriedReread{5};

inline constexpr std::chrono::seconds kResultCheckTimes[] = {
    std::chrono::seconds{5},   std::chrono::seconds{15},   std::chrono::seconds{30},
    std::chrono::seconds{60},  std::chrono::seconds{120},  std::chrono::seconds{300},
    std::chrono::seconds{600}, std::chrono::seconds{1200}, std::chrono::seconds{1800}};

// "WON ITEM n AT $12.50", "LOST ITEM n - SOLD AT $12.50", "ITEM n SOLD AT $12.50" (no stored
// user ID), "ITEM n ENDED WITHOUT A SALE", "ITEM n WAS ENDED EARLY BY THE SELLER - NOT SOLD";
// nothing while the auction has not ended.
std::optional<std::string> ResultText(const std::string& item, const AuctionState& state);
// When the result could not be read in time.
std::string NoResultText(const std::string& item);
// Whether `text` is one of the texts above (for the journal's priority of a final result).
bool IsResultText(const std::string& text);

struct ResultReport {
  OwedResult auction;
  std::string text;
};

class ResultChecks {
 public:
  explicit ResultChecks(SiteChecksFactory factory) : m_factory(std::move(factory)) {}

  // Owes the result of `auction`, which ends at `endAt` on the boot clock: read first
  // kResultCheckTimes[0] after max(endAt, now). An auction already owed is not owed twice.
  void Owe(const OwedResult& auction, BootInstant endAt, BootInstant now);
  // Takes a finished read and starts the next one that is due, unless `nextFire` (the next
  // bid's fire instant) is less than kCheckRoom away. `account` tells a win from a loss.
  std::vector<ResultReport> Pass(BootInstant now, std::optional<BootInstant> nextFire,
                                 const CheckAccount& account);
  // When Pass has something to do next (while a read runs, kCheckPoll from now); never
  // within kCheckRoom of `nextFire`, where Pass does nothing.
  std::optional<BootInstant> NextPassAt(BootInstant now, std::optional<BootInstant> nextFire) const;
  // The next bid waits for the result of `item`: read again kHurriedReread after each read
  // that did not give it, until it is known (the reads of kResultCheckTimes count as before).
  void Hurry(const std::string& item);
  // Whether the result of `item` is still owed.
  bool Owes(const std::string& item) const;
  // Right before a bid: a read still running is dropped and made again later.
  void Abandon();
  std::size_t OwedCount() const { return m_owed.size(); }
  // Whether a read runs and has not answered yet.
  bool Running() const { return m_thread.Running(); }

 private:
  struct Owed {
    OwedResult auction;
    BootInstant base;         // the times of kResultCheckTimes count from here
    std::size_t attempt = 0;  // the next read's index in kResultCheckTimes
    bool hurried = false;
    BootInstant lastRead;  // of a read that did not give the result
    BootInstant Regular() const { return base + kResultCheckTimes[attempt]; }
    BootInstant Due() const {
      if (!hurried) return Regular();
      return std::min(Regular(), std::max(base + kResultCheckTimes[0], lastRead + kHurriedReread));
    }
  };
  struct Read {
    std::optional<std::string> text;  // the result, when the site showed one
  };

  SiteChecksFactory m_factory;
  std::vector<Owed> m_owed;
  std::optional<std::size_t> m_reading;  // index in m_owed of the read that runs
  bool m_readingRegular = false;         // it is one of kResultCheckTimes
  CheckThread<Read> m_thread;
};

}  // namespace kestrim::bidder
