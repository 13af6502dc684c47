#include "bidder/attempt_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/site_zone_rule.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;

std::string Clean(const std::string& text) {
  std::string clean = text;
  for (char& c : clean) {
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

std::string SiteTimeText(system_clock::time_point utc) {
  const auto millis = floor<milliseconds>(utc);
  const auto whole = floor<seconds>(millis);
  return DateTimeText(SiteZoneRule::ToSiteTime(DateTime(whole)),
                      static_cast<int>((millis - whole).count()));
}

std::string HistoryLine(const AttemptRecord& record) {
  std::string line = "item=" + Clean(record.item) + "\tplanned=" + DateTimeText(record.planned, 0);
  const char steps[] = {'A', 'B', 'C', 'D'};
  for (std::size_t i = 0; i < record.requests.size(); ++i) {
    const RequestTimes& request = record.requests[i];
    const std::string step(1, steps[i]);
    line += "\t" + step + ".sent=" + TimeField(request.sent);
    line += "\t" + step + ".answered=" + TimeField(request.answered);
    line += "\t" + step + ".date=" + (request.date.empty() ? "-" : Clean(request.date));
  }
  return line + "\toutcome=" + Clean(record.outcome) + "\n";
}

bool AppendHistoryLine(const std::string& line, const std::string& file) {
  const int fd =
      open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  struct stat status {};
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // Receipts name the user's items and bids: readable by the user alone.
  if (ok && (status.st_mode & 07777) != (S_IRUSR | S_IWUSR))
    ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  // One write of the whole line: with O_APPEND it lands whole after any other process's line.
  if (ok) ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return close(fd) == 0 && ok;
}

RequestTimes* RequestTimesRecorder::Step(char step) {
  if (step < 'A' || step > 'D') return nullptr;
  return &m_requests[static_cast<std::size_t>(step - 'A')];
}

system_clock::time_point RequestTimesRecorder::Now() {
  const system_clock::time_point utc = m_clock.UtcNow();
  if (!m_siteTime) return utc;
  // Site time by the reading, carried on by the boot clock, against site time by the PC's
  // UTC and the zone rule: the difference is how far the PC's clock is off.
  const auto bySiteClock =
      m_siteTime->civil.Civil() + m_siteTime->fraction + (m_clock.BootNow() - m_siteTime->boot);
  const auto utcSecond = floor<seconds>(utc);
  const auto byPc = SiteZoneRule::ToSiteTime(DateTime(utcSecond)).Civil() + (utc - utcSecond);
  return utc + duration_cast<system_clock::duration>(bySiteClock - byPc);
}

void RequestTimesRecorder::RequestSent(char step) {
  if (RequestTimes* request = Step(step)) *request = RequestTimes{.sent = Now()};
}

void RequestTimesRecorder::AnswerArrived(char step, const std::string& dateHeader) {
  if (RequestTimes* request = Step(step)) {
    request->answered = Now();
    request->date = dateHeader;
  }
}

}  // namespace kestrim::bidder
