#pragma once
// The receipt of every bid attempt: one line appended to "history.txt" in the data folder.
// Times are site time to the millisecond. Tab-separated name=value fields, always all of
// them and always in this order, "-" where there is nothing to tell (a request not sent, an
// answer that never came, an answer without a Date header):
//
//   item=1000000001  planned=2026-06-15 11:00:43.000
//   A.sent=2026-06-15 11:00:43.002  A.answered=2026-06-15 11:00:43.031  A.date=Mon, 15 Jun 2026
//   18:00:43 GMT B.sent=...  B.answered=...  B.date=...   C.sent=... (and D, likewise)
//   outcome=SUCCESSFUL BID ON ITEM 1000000001  end=2026-06-15 11:01:00
//   clock.offset=+412.3ms  clock.delay=6.2ms  clock.readings=+430.1ms/48.0ms,-,+412.3ms/6.2ms
//
// When the site clock did not believe the time server (or the PC clock) in this run, its notice
// follows the clock's fields, before the protocol's:
//
//   ... clock.readings=...  clock.notice=THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 3 S -
//   USING EBAY'S CLOCK
//
// A bid through the REST API has two requests, P (the placement) and R (the reading of its
// result), in place of A to D, and the API's own fields after the clock's:
//
//   ... P.sent=...  P.answered=...  P.date=...  R.sent=...  R.answered=...  R.date=...
//   outcome=...  end=...  clock.offset=...  clock.delay=...  clock.readings=...
//   proxyBidId=8A3F..  P.status=200  R.status=200  errors=-
//
// `end` (site time, whole seconds) is the auction's end, for the check of its result; a line
// without it owes no check. Once the result is known (or the check gave up), a second line
// names the item again, with the same end:
//
//   item=1000000001  end=2026-06-15 11:01:00  result=WON ITEM 1000000001 AT $12.50
//
// A row of a bid group that the bidder did not bid on has a line of its own, with no end (it
// owes no result check) and its group:
//
//   item=1000000002  planned=2026-06-15 11:02:43.000
//   outcome=ITEM 1000000002 NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 1000000001
//   group=cameras
//
// An attempt line with `end` and no result line after it is a result check still owed, which
// a bidder started later finishes (OwedResultChecks).
// "answered" is when the answer's headers were in; "date" the Date header the server put on
// that answer. The clock fields trace the bid's timing to the path to the time server: the
// offset of the time server's clock to the PC's and the round-trip delay of the reading the
// bid was timed by, then every reading it was chosen from, in the order taken (offset/delay;
// "-": no answer, the PC clock as it stands), to a tenth of a millisecond. A request repeated by
// the network retry shows its last sending. No password, cookie or page content is ever written
// here. The file is created with mode 0600.

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/site_clock.h"
#include "platform/date_time.h"
#include "platform/pc_clock.h"
#include "site/classic/place_bid.h"

namespace kestrim::bidder {

inline constexpr const char* kHistoryFileName = "history.txt";

struct RequestTimes {
  std::optional<std::chrono::system_clock::time_point> sent;      // UTC
  std::optional<std::chrono::system_clock::time_point> answered;  // UTC
  std::string date;                                               // "" when none
};

struct AttemptRecord {
  std::string item;
  DateTime planned;                                    // site time
  std::string steps = "ABCD";                          // the requests' letters, at most 4
  std::array<RequestTimes, 4> requests;                // in the order of `steps`
  std::string outcome;                                 // the status line's text
  std::optional<DateTime> auctionEnd;                  // site time; none: owes no result check
  std::optional<SiteTime> clockAnchor;                 // the reading the bid was timed by
  std::vector<std::optional<SiteTime>> clockReadings;  // those it was chosen from
  std::string protocolFields;  // tab-separated, added by the protocol (REST); "" for none
};

// An attempted auction whose result is still to be told.
struct OwedResult {
  std::string item;
  DateTime end;  // site time
  bool operator==(const OwedResult&) const = default;
};

// "2026-06-15 11:00:43.031": a civil time and its milliseconds.
std::string DateTimeText(const DateTime& time, int millis);
// "2026-06-15 11:00:43.031": the site time of a UTC instant.
std::string SiteTimeText(std::chrono::system_clock::time_point utc);
// The record as one line, ending in "\n". Control characters in the item, the Date headers
// and the outcome become "?" so that a field can never break the line or its columns.
std::string HistoryLine(const AttemptRecord& record);
// The line of an auction's result, ending in "\n"; control characters become "?".
std::string ResultHistoryLine(const OwedResult& auction, const std::string& result);
// The line of a row not bid on for its group, ending in "\n"; control characters become "?".
std::string NotBidHistoryLine(const std::string& item, const DateTime& planned,
                              const std::string& group, const std::string& outcome);
// The latest result line of each item in `file` (item -> result); a file that cannot be read
// has none.
std::map<std::string, std::string> ResultsInHistory(const std::filesystem::path& file);
// The attempts of `file` with an end and no result line yet, oldest first, each once. Lines
// that are not whole or not ours are passed over; a file that cannot be read owes nothing.
std::vector<OwedResult> OwedResultChecks(const std::filesystem::path& file);
// Appends one line to `file` (created 0600, a wider mode is narrowed); false when it cannot.
bool AppendHistoryLine(const std::string& line, const std::filesystem::path& file);

// Fills a record's request times from the placement, read from `clock`. Given the site clock's
// latest reading (UseSiteTime), each time is corrected by how far the site's clock stands from
// the PC's, so that the history shows the site's own time; without one, the PC's UTC is taken.
class RequestTimesRecorder final : public SiteRequestRecorder {
 public:
  RequestTimesRecorder(PcClock& clock, std::array<RequestTimes, 4>& requests)
      : m_clock(clock), m_requests(requests) {}
  void UseSiteTime(std::optional<SiteTime> reading) { m_siteTime = reading; }
  // The letters the placement names its requests by, in the record's order.
  void UseSteps(std::string steps) { m_steps = std::move(steps); }
  void RequestSent(char step) override;
  void AnswerArrived(char step, const std::string& dateHeader) override;

 private:
  RequestTimes* Step(char step);
  // UTC now, corrected by the site clock's reading when there is one.
  std::chrono::system_clock::time_point Now();

  PcClock& m_clock;
  std::array<RequestTimes, 4>& m_requests;
  std::optional<SiteTime> m_siteTime;
  std::string m_steps = "ABCD";
};

}  // namespace kestrim::bidder
