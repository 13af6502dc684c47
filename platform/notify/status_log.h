#pragma once
// Where a program without a window tells what it would show: one line per text, each with a
// time stamp, on standard output; or, when standard output or error is connected to the
// systemd journal (JOURNAL_STREAM names it), straight to the journal with a priority, so that
// `journalctl -p warning` finds the warnings and errors.
//
//   2026-06-15 11:00:43.002 SUCCESSFUL BID ON ITEM 1000000001
//
// Every line is whole: line breaks inside a text become spaces. Safe to call from any thread.

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kestrim {

// The syslog priorities the programs use, with syslog's numbers.
enum class LogPriority { Err = 3, Warning = 4, Notice = 5, Info = 6 };

class StatusLog {
 public:
  virtual ~StatusLog() = default;
  virtual void Write(LogPriority priority, const std::string& text) = 0;
};

// The time stamp put before each line ("2026-06-15 11:00:43.002").
using LogStamp = std::function<std::string()>;

// `text` on one line: CR and LF become spaces.
std::string OneLine(const std::string& text);

// Lines on a stream (standard output), "STAMP TEXT\n", flushed at once.
class StreamStatusLog final : public StatusLog {
 public:
  StreamStatusLog(std::FILE* stream, LogStamp stamp)
      : m_stream(stream), m_stamp(std::move(stamp)) {}
  void Write(LogPriority priority, const std::string& text) override;

 private:
  std::mutex m_mutex;
  std::FILE* m_stream;
  LogStamp m_stamp;
};

// Entries in the systemd journal: MESSAGE "STAMP TEXT", PRIORITY, SYSLOG_IDENTIFIER.
class JournalStatusLog final : public StatusLog {
 public:
  JournalStatusLog(std::string identifier, LogStamp stamp)
      : m_identifier(std::move(identifier)), m_stamp(std::move(stamp)) {}
  void Write(LogPriority priority, const std::string& text) override;

 private:
  std::mutex m_mutex;
  std::string m_identifier;
  LogStamp m_stamp;
};

// Whether `journalStream` ("DEVICE:INODE", the value of JOURNAL_STREAM) names the file behind
// descriptor 1 or 2.
bool ConnectedToJournal(const char* journalStream);

// The journal when this process's output goes to it, else standard output.
std::unique_ptr<StatusLog> MakeStatusLog(const std::string& identifier, LogStamp stamp);

}  // namespace kestrim
