#pragma once
// The receipt of every bid attempt: one line appended to "history.txt" in the data folder.
// Times are site time to the millisecond. Tab-separated name=value fields, always all of
// them and always in this order, "-" where there is nothing to tell (a request not sent, an
// answer that never came, an answer without a Date header):
//
//   item=1000000001  planned=2026-06-15 11:00:43.000
//   A.sent=2026-06-15 11:00:43.002  A.answered=2026-06-15 11:00:43.031  A.date=Mon, 15 Jun 2026
//   18:00:43 GMT B.sent=...  B.answered=...  B.date=...   C.sent=... (and D, likewise)
//   outcome=SUCCESSFUL BID ON ITEM 1000000001
//
// "answered" is when the answer's headers were in; "date" the Date header the server put on
// that answer. A request repeated by the network retry shows its last sending. No password,
// cookie or page content is ever written here. The file is created with mode 0600.

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "bidder/place_bid.h"
#include "common/site_clock.h"
#include "platform/date_time.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

inline constexpr const char* kHistoryFileName = "history.txt";

struct RequestTimes {
  std::optional<std::chrono::system_clock::time_point> sent;      // UTC
  std::optional<std::chrono::system_clock::time_point> answered;  // UTC
  std::string date;                                               // "" when none
};

struct AttemptRecord {
  std::string item;
  DateTime planned;                      // site time
  std::array<RequestTimes, 4> requests;  // A to D
  std::string outcome;                   // the status line's text
};

// "2026-06-15 11:00:43.031": a civil time and its milliseconds.
std::string DateTimeText(const DateTime& time, int millis);
// "2026-06-15 11:00:43.031": the site time of a UTC instant.
std::string SiteTimeText(std::chrono::system_clock::time_point utc);
// The record as one line, ending in "\n". Control characters in the item, the Date headers
// and the outcome become "?" so that a field can never break the line or its columns.
std::string HistoryLine(const AttemptRecord& record);
// Appends one line to `file` (created 0600, a wider mode is narrowed); false when it cannot.
bool AppendHistoryLine(const std::string& line, const std::string& file = kHistoryFileName);

// Fills a record's request times from the placement, read from `clock`. Given the site clock's
// latest reading (UseSiteTime), each time is corrected by how far the site's clock stands from
// the PC's, so that the history shows the site's own time; without one, the PC's UTC is taken.
class RequestTimesRecorder final : public PlacementRecorder {
 public:
  RequestTimesRecorder(PcClock& clock, std::array<RequestTimes, 4>& requests)
      : m_clock(clock), m_requests(requests) {}
  void UseSiteTime(std::optional<SiteTime> reading) { m_siteTime = reading; }
  void RequestSent(char step) override;
  void AnswerArrived(char step, const std::string& dateHeader) override;

 private:
  RequestTimes* Step(char step);
  // UTC now, corrected by the site clock's reading when there is one.
  std::chrono::system_clock::time_point Now();

  PcClock& m_clock;
  std::array<RequestTimes, 4>& m_requests;
  std::optional<SiteTime> m_siteTime;
};

}  // namespace kestrim::bidder
