#pragma once
// The bidder's reports outside its window: the history file's receipt of each attempt, a
// desktop notification of each outcome with the status line's text, and the warnings that
// the machine may sleep through the bid or will not wake for it.
//
// Each auction's result after its end goes the same ways: the status line's text in a
// notification, and a result line in the history file.
// Trouble found ahead of a bid is a notification that stays until dismissed.
// A history line that cannot be written is told on the status line (and so in the
// notification), as a list that cannot be saved is.
// A warning is told once per run, when the first load that chose an auction finds the
// service missing: in a notification that stays until dismissed, and on the status line.
// The status line keeps the outcome it may already show: a warning is added after
// " - " to a line that holds text, and stands alone on a blank one. The next outcome
// replaces the line whole, so a warning never hides an outcome.
// Each outcome may also go to a program of the user's (OutcomeCommand).
// Runs on the window's thread.

#include <map>
#include <string>

#include "bidder/attempt_history.h"
#include "bidder/attempt_observer.h"
#include "bidder/outcome_command.h"
#include "common/data_folder.h"
#include "platform/notify/desktop_notifier.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

inline constexpr const char* kNoWakeWarning =
    "WARNING: THIS PC WILL NOT WAKE FROM STANDBY FOR THE BID";
inline constexpr const char* kNoKeepAwakeWarning =
    "WARNING: THIS PC MAY GO TO STANDBY BEFORE THE BID";
inline constexpr const char* kNoPowerWarning =
    "WARNING: THIS PC MAY GO TO STANDBY AND WILL NOT WAKE FOR THE BID";
inline constexpr const char* kWarningSeparator = " - ";
// Added to the status line when the attempt's line could not be added to the history file.
inline constexpr const char* kHistoryNotSavedSuffix = " - HISTORY NOT SAVED";

// `warning` alone on a blank status line, else after the line's text and " - ".
void AddWarning(std::string& statusLine, const std::string& warning);

class DesktopReports final : public BidAttemptObserver {
 public:
  // `clock` stamps the requests; the history is the data folder's history.txt.
  DesktopReports(PcClock& clock, DesktopNotifier& notifier, const DataFolder& folder);

  SiteRequestRecorder* AttemptStarting(const std::string& item, const DateTime& plannedSiteTime,
                                       const std::optional<DateTime>& auctionEnd,
                                       const SiteTime& siteTime,
                                       const std::vector<std::optional<SiteTime>>& clockReadings,
                                       const std::string& requestSteps) override;
  // Appends the history line, then notifies the status line as it then reads.
  void AttemptEnded(std::string& statusLine, const std::string& protocolFields) override;
  void PowerChecked(bool keptAwake, bool wakeTimerSet, std::string& statusLine) override;
  // Appends the result line, then notifies the status line as it then reads.
  void ResultFound(const OwedResult& auction, std::string& statusLine) override;
  // Appends the not-bid line, then notifies the status line as it then reads.
  void NotBidOn(const std::string& item, const DateTime& plannedSiteTime, const std::string& group,
                std::string& statusLine) override;
  void TroubleFound(const std::string& statusLine) override;
  std::vector<OwedResult> OwedResults() override { return OwedResultChecks(m_historyFile); }

  // After each attempt, also runs `command` (KESTRIM_OUTCOME_COMMAND) with its item and
  // outcome; null: none.
  void TellOutcomesTo(OutcomeCommand* command) { m_outcomeCommand = command; }

  // Whether the last attempt's line could not be appended to the history file.
  bool HistoryFailed() const { return m_historyFailed; }

 private:
  DesktopNotifier& m_notifier;
  std::filesystem::path m_historyFile;
  AttemptRecord m_attempt;
  RequestTimesRecorder m_recorder;
  bool m_attemptOpen = false;
  bool m_historyFailed = false;
  bool m_toldNoWake = false;
  bool m_toldNoKeepAwake = false;
  OutcomeCommand* m_outcomeCommand = nullptr;
  std::map<std::string, std::string> m_outcomes;  // item -> the attempt's outcome, this run
};

}  // namespace kestrim::bidder
