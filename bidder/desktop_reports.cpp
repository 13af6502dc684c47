/*
 * Turns the scheduler's events into history lines, command runs and desktop notifications.
 * AttemptStarting opens a record and hands out the recorder for its requests; AttemptEnded closes
 * it and keeps the outcome per item, which ResultFound later passes to the command beside the
 * result. The history is written first, because a failed write lengthens the status line that the
 * command and the notification then get.
 */
#include "bidder/desktop_reports.h"

#include <utility>

namespace kestrim::bidder {

void AddWarning(std::string& statusLine, const std::string& warning) {
  // A line of nothing but spaces counts as blank and is replaced whole.
  if (statusLine.find_first_not_of(' ') == std::string::npos) {
    statusLine = warning;
  } else {
    statusLine += kWarningSeparator + warning;
  }
}

DesktopReports::DesktopReports(PcClock& clock, DesktopNotifier& notifier, const DataFolder& folder)
    : m_notifier(notifier),
      m_historyFile(folder.File(kHistoryFileName)),
      m_recorder(clock, m_attempt.requests) {}

SiteRequestRecorder* DesktopReports::AttemptStarting(
    const std::string& item, const DateTime& plannedSiteTime,
    const std::optional<DateTime>& auctionEnd, const SiteTime& siteTime,
    const std::vector<std::optional<SiteTime>>& clockReadings, const std::string& requestSteps) {
  // Assigning into the same object resets the fields not named here, requests among them, while
  // m_attempt.requests stays the object the recorder was constructed with.
  m_attempt = AttemptRecord{.item = item,
                            .planned = plannedSiteTime,
                            .steps = requestSteps,
                            .auctionEnd = auctionEnd,
                            .clockAnchor = siteTime,
                            .clockReadings = clockReadings};
  m_recorder.UseSiteTime(siteTime);
  m_recorder.UseSteps(requestSteps);
  m_attemptOpen = true;
  return &m_recorder;
}

void DesktopReports::AttemptEnded(std::string& statusLine, const std::string& protocolFields) {
  // Without an open attempt only the notification goes out, so a second call cannot append the
  // same attempt twice.
  if (m_attemptOpen) {
    // Copied before the suffix can be added, so the history line holds the bare outcome.
    m_attempt.outcome = statusLine;
    m_attempt.protocolFields = protocolFields;
    m_historyFailed = !AppendHistoryLine(HistoryLine(m_attempt), m_historyFile);
    m_attemptOpen = false;
    if (m_historyFailed) statusLine += kHistoryNotSavedSuffix;
    if (m_outcomeCommand != nullptr) m_outcomeCommand->Run(m_attempt.item, statusLine);
    m_outcomes[m_attempt.item] = statusLine;
  }
  m_notifier.Notify(statusLine, NotificationUrgency::Normal);
}

void DesktopReports::PowerChecked(bool keptAwake, bool wakeTimerSet, std::string& statusLine) {
  // Each of the two lacks is told once. If the first call finds only keep-awake missing and the
  // next finds both missing, the second call warns only about waking.
  const bool tellNoKeepAwake = !keptAwake && !m_toldNoKeepAwake;
  const bool tellNoWake = !wakeTimerSet && !m_toldNoWake;
  m_toldNoKeepAwake = m_toldNoKeepAwake || tellNoKeepAwake;
  m_toldNoWake = m_toldNoWake || tellNoWake;
  const char* warning = tellNoKeepAwake && tellNoWake ? kNoPowerWarning
                        : tellNoKeepAwake             ? kNoKeepAwakeWarning
                        : tellNoWake                  ? kNoWakeWarning
                                                      : nullptr;
  // Nothing new to tell: the status line stays as it is.
  if (warning == nullptr) return;
  AddWarning(statusLine, warning);
  m_notifier.Notify(warning, NotificationUrgency::Critical);
}

void DesktopReports::ResultFound(const OwedResult& auction, std::string& statusLine) {
  if (!AppendHistoryLine(ResultHistoryLine(auction, statusLine), m_historyFile)) {
    statusLine += kHistoryNotSavedSuffix;
  }
  if (m_outcomeCommand != nullptr) {
    // The attempt's outcome as this run told it; a result owed from an earlier run has none.
    const auto outcome = m_outcomes.find(auction.item);
    m_outcomeCommand->Run(auction.item, outcome == m_outcomes.end() ? "" : outcome->second,
                          statusLine);
  }
  m_notifier.Notify(statusLine, NotificationUrgency::Normal);
}

// Leaves m_outcomes alone, as no attempt was made; a later result for this item would reach the
// command with an empty outcome unless an attempt had stored one.
void DesktopReports::NotBidOn(const std::string& item, const DateTime& plannedSiteTime,
                              const std::string& group, std::string& statusLine) {
  if (!AppendHistoryLine(NotBidHistoryLine(item, plannedSiteTime, group, statusLine),
                         m_historyFile)) {
    statusLine += kHistoryNotSavedSuffix;
  }
  if (m_outcomeCommand != nullptr) m_outcomeCommand->Run(item, statusLine);
  m_notifier.Notify(statusLine, NotificationUrgency::Normal);
}

void DesktopReports::TroubleFound(const std::string& statusLine) {
  m_notifier.Notify(statusLine, NotificationUrgency::Critical);
}

}  // namespace kestrim::bidder
