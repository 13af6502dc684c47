#pragma once
// kestrim-sandbox run by a test as its own process: started without a program, so that it
// prints the auctions' end times as well as the KESTRIM_* variables (the test then starts the
// programs itself with those variables), and its request log read back.
//
// What it prints, and what is taken from it:
//   export KESTRIM_EBAY_ITEM_HOST='cgi.sandbox.test'
//   # item 1000000001 ends 2026-12-24 18:30:00 site time: Brass ships clock
//   # stop with Ctrl-C

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "started_processes.h"

namespace kestrim::e2e {

// One line of sandbox-requests.log.
struct LoggedRequest {
  std::string time;
  std::string scheme;
  std::string method;
  std::string host;
  std::string path;
  std::string query;
  bool session = false;
  std::string request;  // "item_view", "sign_in", "confirm", ...
  std::string outcome;  // "high_bidder", "credentials_ok", ...
  std::string fault;
};

// An end time in site time, as the site resolved it.
struct SiteTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Every complete line of a request log (sandbox-requests.log).
std::vector<LoggedRequest> ReadRequestLog(const std::filesystem::path& file);

// The value of `name` in a query ("a=1&item=42" gives "42" for "item"), or nothing.
std::optional<std::string> QueryValue(const std::string& query, const std::string& name);

class PracticeSiteProcess {
 public:
  // Writes `scenarioJson` into `folder` as e2e-scenario.json and starts the site there; an empty
  // scenario starts the built-in demo. Throws std::runtime_error, with what the site printed,
  // when it does not come up within `timeout`. `options` go to the site's command line
  // ("--rest" makes the folder a REST one with the scenario's keyset connected).
  PracticeSiteProcess(StartedProcesses& processes, const std::filesystem::path& sandbox,
                      const std::filesystem::path& folder, const std::string& scenarioJson,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20),
                      const std::vector<std::string>& options = {});

  pid_t Pid() const { return m_pid; }
  // The KESTRIM_* variables that point the suite at this site.
  const std::map<std::string, std::string>& Variables() const { return m_variables; }
  // The end time the site gave `item`; throws std::out_of_range for an item it does not list.
  const SiteTime& EndTime(const std::string& item) const { return m_ends.at(item); }
  std::filesystem::path LogFile() const;
  // Every complete line of the request log so far.
  std::vector<LoggedRequest> Requests() const;

 private:
  std::filesystem::path m_folder;
  pid_t m_pid = 0;
  std::map<std::string, std::string> m_variables;
  std::map<std::string, SiteTime> m_ends;
};

}  // namespace kestrim::e2e
