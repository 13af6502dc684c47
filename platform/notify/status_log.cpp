/*
 * Turns status texts into single stamped lines and sends them to a C stream or to the systemd
 * journal. MakeStatusLog picks the target once, by asking ConnectedToJournal about JOURNAL_STREAM;
 * after that each Write builds its line first and emits it under the object's own mutex.
 */
#include "platform/notify/status_log.h"

#include <sys/stat.h>
#include <systemd/sd-journal.h>

#include <cstdlib>
#include <string_view>

namespace kestrim {

std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

void StreamStatusLog::Write(LogPriority /*priority*/, const std::string& text) {
  // m_stamp runs before the lock is taken, so several threads may be inside it at once.
  const std::string line = m_stamp() + " " + OneLine(text) + "\n";
  std::lock_guard lock(m_mutex);
  std::fputs(line.c_str(), m_stream);
  std::fflush(m_stream);
}

void JournalStatusLog::Write(LogPriority priority, const std::string& text) {
  const std::string message = m_stamp() + " " + OneLine(text);
  std::lock_guard lock(m_mutex);
  sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%d", static_cast<int>(priority),
                  "SYSLOG_IDENTIFIER=%s", m_identifier.c_str(), nullptr);
}

bool ConnectedToJournal(const char* journalStream) {
  if (journalStream == nullptr) return false;
  const std::string_view value(journalStream);
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string device(value.substr(0, colon));
  const std::string inode(value.substr(colon + 1));
  char* end = nullptr;
  const unsigned long long deviceNumber = std::strtoull(device.c_str(), &end, 10);
  // An empty part needs its own test: strtoull then leaves end on the terminator, just as after a
  // full number.
  if (device.empty() || *end != '\0') return false;
  const unsigned long long inodeNumber = std::strtoull(inode.c_str(), &end, 10);
  if (inode.empty() || *end != '\0') return false;
  // Child processes inherit the variable even when their output is redirected, so only matching
  // device and inode numbers count.
  for (int fd : {1, 2}) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_dev == deviceNumber && status.st_ino == inodeNumber) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<StatusLog> MakeStatusLog(const std::string& identifier, LogStamp stamp) {
  if (ConnectedToJournal(std::getenv("JOURNAL_STREAM"))) {
    return std::make_unique<JournalStatusLog>(identifier, std::move(stamp));
  }
  return std::make_unique<StreamStatusLog>(stdout, std::move(stamp));
}

}  // namespace kestrim
