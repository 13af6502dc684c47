/*
 * Writes each request as a JSON line to the file, if one is open, and keeps it in memory, under
 * one mutex, so that both hold the entries in the same order.
 */
#include "request_log.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrim::sandbox {

std::string ToJsonLine(const RequestLogEntry& entry) {
  // ordered_json keeps the keys in this order; plain json would sort them by name.
  const nlohmann::ordered_json line = {
      {"time", entry.time},       {"scheme", entry.scheme},   {"method", entry.method},
      {"host", entry.host},       {"path", entry.path},       {"query", entry.query},
      {"session", entry.session}, {"request", entry.request}, {"outcome", entry.outcome},
      {"fault", entry.fault},     {"port", entry.port},
  };
  // Bytes that are no UTF-8 (a hostile query) are replaced rather than stopping the log.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void RequestLog::OpenFile(const std::filesystem::path& file) {
  std::lock_guard lock(m_mutex);
  m_file.open(file, std::ios::app);
  if (!m_file) throw std::runtime_error("cannot write the request log " + file.string());
}

void RequestLog::Add(RequestLogEntry entry) {
  std::lock_guard lock(m_mutex);
  if (m_file.is_open()) m_file << ToJsonLine(entry) << '\n' << std::flush;
  m_entries.push_back(std::move(entry));
  // Only memory is bounded; the file keeps the older lines.
  if (m_entries.size() > kMaxKept) m_entries.pop_front();
}

std::vector<RequestLogEntry> RequestLog::Entries() const {
  std::lock_guard lock(m_mutex);
  // A copy, so the caller can walk it while other threads add.
  return {m_entries.begin(), m_entries.end()};
}

}  // namespace kestrim::sandbox
