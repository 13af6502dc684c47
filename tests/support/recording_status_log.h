/*
 * Appends each priority and text to a list under a mutex, so that one thread can log while another
 * reads.
 */
#pragma once
// A StatusLog that keeps every line, for tests.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/notify/status_log.h"

namespace kestrim::testing {

class RecordingStatusLog final : public StatusLog {
 public:
  void Write(LogPriority priority, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(priority, text);
  }
  // Returns a copy made under the lock, so later writes don't disturb a caller still going through
  // it.
  std::vector<std::pair<LogPriority, std::string>> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<LogPriority, std::string>> m_lines;
};

}  // namespace kestrim::testing
