#include "bidder/status_line_log.h"

#include <string_view>
#include <utility>

#include "bidder/bid_scheduler.h"
#include "bidder/desktop_reports.h"
#include "bidder/result_check.h"
#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "site/classic/outcome_messages.h"

namespace kestrim::bidder {

namespace {
bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }
}  // namespace

LogPriority StatusPriority(const std::string& text) {
  for (const char* error :
       {kNoConnectionMessage, kUnreadableBidListMessage, kCredentialFileDamagedMessage,
        kCredentialFileUnreadableMessage, kCredentialFileNotRegularMessage}) {
    if (StartsWith(text, error)) return LogPriority::Err;
  }
  for (const BidListFormat& list : {kClassicBidList, kRestBidList}) {
    if (StartsWith(text, UnreadableListMessage(list, true))) return LogPriority::Err;
  }
  if (Contains(text, kListNotSavedSuffix) || Contains(text, kHistoryNotSavedSuffix)) {
    return LogPriority::Err;
  }
  for (const char* warning : {kNoPowerWarning, kNoKeepAwakeWarning, kNoWakeWarning,
                              kCredentialFileMadePrivateMessage, kCredentialFileOpenMessage}) {
    if (StartsWith(text, warning)) return LogPriority::Warning;
  }
  return IsOutcomeMessage(text) || IsResultText(text) ? LogPriority::Notice : LogPriority::Info;
}

void StatusLineLog::Shown(const std::string& text) {
  // The new text is stored before the early return, so a blank line resets the comparison and the
  // same text shown after it is logged again.
  const std::string previous = std::exchange(m_previous, text);
  if (IsBlank(text) || text == previous) return;
  const std::string extended = previous + kWarningSeparator;
  // "A" followed by "A", separator, "B" logs "B" with B's own priority.
  if (!IsBlank(previous) && text.size() > extended.size() && StartsWith(text, extended)) {
    const std::string added = text.substr(extended.size());
    m_log.Write(StatusPriority(added), added);
    return;
  }
  m_log.Write(StatusPriority(text), text);
}

}  // namespace kestrim::bidder
