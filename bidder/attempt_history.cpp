/*
 * Writes and reads the bidder's history, a text file whose lines are tab-separated name=value
 * fields. The line builders turn attempts, results and bids not made into one line each, and
 * AppendHistoryLine adds a line to the file. The readers go the other way: a line with an outcome
 * and an end time makes a result owed, and a later line with the result settles it.
 * RequestTimesRecorder supplies the times of an attempt's requests, corrected by the site clock's
 * reading.
 */
#include "bidder/attempt_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "common/data_file_open.h"
#include "common/site_zone_rule.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;

// Control characters become "?"; with `keepTabs`, tabs stay (fields the protocol joined).
std::string Clean(const std::string& text, bool keepTabs = false) {
  std::string clean = text;
  for (char& c : clean) {
    if (keepTabs && c == '\t') continue;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, count as below
    // 0x20 and turn accented letters into "?".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return clean;
}

std::string TimeField(const std::optional<system_clock::time_point>& time) {
  return time ? SiteTimeText(*time) : "-";
}

}  // namespace

std::string DateTimeText(const DateTime& time, int millis) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time.Year(), time.Month(),
                time.Day(), time.Hour(), time.Minute(), time.Second(), millis);
  return text;
}

namespace {

// The first 19 characters end with the seconds: "2026-06-15 11:01:00.000" loses its ".000" and has
// the form ReadEnd takes.
std::string EndText(const DateTime& end) { return DateTimeText(end, 0).substr(0, 19); }

// "2026-06-15 11:01:00", strictly.
std::optional<DateTime> ReadEnd(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  int fields[6] = {};
  const std::size_t starts[6] = {0, 5, 8, 11, 14, 17};
  const std::size_t lengths[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    for (std::size_t k = starts[i]; k < starts[i] + lengths[i]; ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
      fields[i] = fields[i] * 10 + (text[k] - '0');
    }
  }
  const DateTime end(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  // Digits in the right places can still name no real date, such as month 13; that too counts as
  // no end time.
  if (!end.IsValid()) return std::nullopt;
  return end;
}

// The value of `name=` among the tab-separated fields of `line`, if it has one.
std::optional<std::string_view> Field(std::string_view line, std::string_view name) {
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view field =
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    // The name must start the field and be followed directly by "=", so "date" does not match a
    // step's "x.date=". The first match wins.
    if (field.size() > name.size() && field.substr(0, name.size()) == name &&
        field[name.size()] == '=') {
      return field.substr(name.size() + 1);
    }
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return std::nullopt;
}

// "+412.3ms": signed milliseconds to a tenth.
std::string MillisecondsText(nanoseconds span, bool sign) {
  char text[40];
  std::snprintf(text, sizeof text, sign ? "%+.1fms" : "%.1fms",
                duration<double, std::milli>(span).count());
  return text;
}

// "+412.3ms/6.2ms", or "-" for a reading without an answer of the time server.
std::string ReadingText(const std::optional<SiteTime>& reading) {
  if (!reading || !reading->roundTripDelay) return "-";
  return MillisecondsText(reading->offset, true) + "/" +
         MillisecondsText(*reading->roundTripDelay, false);
}

}  // namespace

std::string SiteTimeText(system_clock::time_point utc) {
  // Rounding down, not towards zero, keeps the milliseconds within 0 to 999 even before 1970:
  // -0.25 s becomes second -1 and 750 ms.
  const auto millis = floor<milliseconds>(utc);
  const auto whole = floor<seconds>(millis);
  return DateTimeText(SiteZoneRule::ToSiteTime(DateTime(whole)),
                      static_cast<int>((millis - whole).count()));
}

std::string HistoryLine(const AttemptRecord& record) {
  std::string line = "item=" + Clean(record.item) + "\tplanned=" + DateTimeText(record.planned, 0);
  // Requests and step letters are paired by position; the shorter of the two ends the loop.
  for (std::size_t i = 0; i < record.requests.size() && i < record.steps.size(); ++i) {
    const RequestTimes& request = record.requests[i];
    const std::string step(1, record.steps[i]);
    line += "\t" + step + ".sent=" + TimeField(request.sent);
    line += "\t" + step + ".answered=" + TimeField(request.answered);
    line += "\t" + step + ".date=" + (request.date.empty() ? "-" : Clean(request.date));
  }
  line += "\toutcome=" + Clean(record.outcome);
  // Without an end time the field is left out, and OwedResultChecks then passes over the line, so
  // no result is owed for it.
  if (record.auctionEnd) line += "\tend=" + EndText(*record.auctionEnd);
  const std::optional<SiteTime>& anchor = record.clockAnchor;
  const bool answered = anchor && anchor->roundTripDelay;
  line += "\tclock.offset=" + (answered ? MillisecondsText(anchor->offset, true) : "-");
  line += "\tclock.delay=" + (answered ? MillisecondsText(*anchor->roundTripDelay, false) : "-");
  std::string readings;
  for (const std::optional<SiteTime>& reading : record.clockReadings) {
    readings += (readings.empty() ? "" : ",") + ReadingText(reading);
  }
  line += "\tclock.readings=" + (readings.empty() ? "-" : readings);
  if (!record.protocolFields.empty()) line += "\t" + Clean(record.protocolFields, true);
  return line + "\n";
}

// Item and end must be written as in the attempt's line, because OwedResultChecks uses them to
// find the auction this result settles.
std::string ResultHistoryLine(const OwedResult& auction, const std::string& result) {
  return "item=" + Clean(auction.item) + "\tend=" + EndText(auction.end) +
         "\tresult=" + Clean(result) + "\n";
}

// The line has an outcome but no end field, so it never makes a result owed.
std::string NotBidHistoryLine(const std::string& item, const DateTime& planned,
                              const std::string& group, const std::string& outcome) {
  return "item=" + Clean(item) + "\tplanned=" + DateTimeText(planned, 0) +
         "\toutcome=" + Clean(outcome) + "\tgroup=" + Clean(group) + "\n";
}

std::map<std::string, std::string> ResultsInHistory(const std::filesystem::path& file) {
  std::map<std::string, std::string> results;
  // A file that cannot be read counts as an empty one and gives no results.
  std::istringstream in(ReadDataFile(file).text.value_or(""));
  for (std::string line; std::getline(in, line);) {
    const auto item = Field(line, "item");
    const auto result = Field(line, "result");
    // Lines are taken from the top, so a later result for the same item replaces an earlier one.
    if (item && result && !item->empty()) results[std::string(*item)] = std::string(*result);
  }
  return results;
}

std::vector<OwedResult> OwedResultChecks(const std::filesystem::path& file) {
  std::vector<OwedResult> owed;
  std::istringstream in(ReadDataFile(file).text.value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    const auto item = Field(line, "item");
    const auto endText = Field(line, "end");
    if (!item || !endText || item->empty()) continue;
    const auto end = ReadEnd(*endText);
    if (!end) continue;
    const OwedResult auction{std::string(*item), *end};
    const auto known = std::find(owed.begin(), owed.end(), auction);
    // Two attempts on one auction owe a single result, and one result line settles it. The order
    // of the lines counts: an outcome that follows the result makes the auction owed again.
    if (Field(line, "result")) {
      if (known != owed.end()) owed.erase(known);
    } else if (Field(line, "outcome") && known == owed.end()) {
      owed.push_back(auction);
    }
  }
  return owed;
}

bool AppendHistoryLine(const std::string& line, const std::filesystem::path& file) {
  const int fd = OpenDataFile(file, O_WRONLY | O_APPEND | O_CREAT, S_IRUSR | S_IWUSR).fd.Release();
  if (fd < 0) return false;
  struct stat status {};
  // The mode given to open applies only to a file it creates, so an existing file's rights are
  // checked here, before the line is written; if they cannot be narrowed, nothing is written.
  bool ok = fstat(fd, &status) == 0;
  // Receipts name the user's items and bids: readable by the user alone.
  if (ok && (status.st_mode & 07777) != (S_IRUSR | S_IWUSR))
    ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  // One write of the whole line: with O_APPEND it lands whole after any other process's line.
  if (ok) ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // close stands first so that it runs even when ok is already false; the other way round the
  // descriptor would leak after a failure.
  return close(fd) == 0 && ok;
}

// A step's letter is found by its position in m_steps, which is also its index in m_requests: with
// steps "ab", 'b' gives 1. An unknown letter gives null, and the callers then record nothing.
RequestTimes* RequestTimesRecorder::Step(char step) {
  const std::size_t index = m_steps.find(step);
  if (index == std::string::npos || index >= m_requests.size()) return nullptr;
  return &m_requests[index];
}

system_clock::time_point RequestTimesRecorder::Now() {
  const system_clock::time_point utc = m_clock.UtcNow();
  if (!m_siteTime) return utc;
  // Site time by the reading, carried on by the boot clock, against site time by the PC's
  // UTC and the zone rule: the difference is how far the PC's clock is off.
  const auto bySiteClock =
      m_siteTime->civil.Civil() + m_siteTime->fraction + (m_clock.BootNow() - m_siteTime->boot);
  const auto utcSecond = floor<seconds>(utc);
  // The zone rule is given whole seconds, so the fraction is taken off before and added back
  // after; losing it would put the correction off by up to a second.
  const auto byPc = SiteZoneRule::ToSiteTime(DateTime(utcSecond)).Civil() + (utc - utcSecond);
  // The result stays in UTC: if the site clock gives 12:00:00.4 where the PC gives 12:00:00.0, 0.4
  // s is added to the PC's UTC.
  return utc + duration_cast<system_clock::duration>(bySiteClock - byPc);
}

void RequestTimesRecorder::RequestSent(char step) {
  // The whole entry is replaced, so a step that is sent again loses the answer time and date of
  // its earlier try.
  if (RequestTimes* request = Step(step)) *request = RequestTimes{.sent = Now()};
}

void RequestTimesRecorder::AnswerArrived(char step, const std::string& dateHeader) {
  if (RequestTimes* request = Step(step)) {
    request->answered = Now();
    request->date = dateHeader;
  }
}

}  // namespace kestrim::bidder
