#pragma once
// Every request the practice site answers, one JSON object per line, in a file and in memory
// (for tests). Passwords never appear: the query is logged with every password value masked
// (query_string.h), and nothing else carries one.
//
// {"time":"2026-12-24T18:29:58.123Z","scheme":"https","method":"GET","host":"signin.sandbox.test",
//  "path":"/ws/eBayISAPI.dll","query":"MfcISAPICommand=SignInWelcome&...&userid=demo&pass=***",
//  "session":false,"request":"sign_in","outcome":"signed_in","fault":"","port":41720}

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace kestrim::sandbox {

struct RequestLogEntry {
  std::string time;  // UTC of the site's PC clock, with milliseconds
  std::string scheme;
  std::string method;
  std::string host;
  std::string path;
  std::string query;     // passwords masked
  bool session = false;  // whether a session cookie came with the request
  std::string request;   // the request kind (request_kind.h)
  std::string outcome;   // what the site answered: "high_bidder", "not_found", ...
  std::string fault;     // the fault that spoilt the answer, or ""
  int port = 0;          // the client's port: requests with the same one came on one connection
};

std::string ToJsonLine(const RequestLogEntry& entry);

class RequestLog {
 public:
  static constexpr std::size_t kMaxKept = 100000;

  // Appends to `file` from now on (created when missing). Throws std::runtime_error when it
  // cannot be opened.
  void OpenFile(const std::filesystem::path& file);
  void Add(RequestLogEntry entry);
  std::vector<RequestLogEntry> Entries() const;

 private:
  mutable std::mutex m_mutex;
  std::deque<RequestLogEntry> m_entries;  // the newest kMaxKept
  std::ofstream m_file;
};

}  // namespace kestrim::sandbox
