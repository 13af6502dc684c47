#include "practice_site_process.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kestrim::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kScenarioFile = "e2e-scenario.json";
constexpr const char* kOutputFile = "sandbox.out";
constexpr const char* kLogFile = "sandbox-requests.log";
constexpr const char* kReadyLine = "# stop with Ctrl-C";

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of a POSIX shell word made of single-quoted parts and backslash escapes:
// 'it'\''s' gives it's.
std::string Unquote(const std::string& word) {
  std::string value;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\'') {
      const auto close = word.find('\'', i + 1);
      if (close == std::string::npos) throw std::runtime_error("unclosed quote in " + word);
      value += word.substr(i + 1, close - i - 1);
      // Jumps to the closing quote, and the loop's increment then steps past it. In 'it'\''s' the
      // first part runs from 0 to 3, the escape at 4 adds the quote at 5, and the last part runs
      // from 6 to 8.
      i = close;
    } else if (word[i] == '\\' && i + 1 < word.size()) {
      // Takes the escaped character as it is, so an escaped quote does not open a quoted part.
      value += word[++i];
    } else {
      value += word[i];
    }
  }
  return value;
}

// "2026-12-24 18:30:00"
std::optional<SiteTime> ParseSiteTime(const std::string& text) {
  SiteTime time;
  char dash1 = 0, dash2 = 0, colon1 = 0, colon2 = 0;
  std::istringstream in(text);
  in >> time.year >> dash1 >> time.month >> dash2 >> time.day >> time.hour >> colon1 >>
      time.minute >> colon2 >> time.second;
  // The separators are read as characters of their own; left in place, a dash would turn the month
  // into a negative number. Only the shape is checked, not the ranges.
  if (!in || dash1 != '-' || dash2 != '-' || colon1 != ':' || colon2 != ':') return std::nullopt;
  return time;
}

}  // namespace

std::vector<LoggedRequest> ReadRequestLog(const fs::path& file) {
  std::vector<LoggedRequest> requests;
  std::istringstream lines(ReadWhole(file));
  for (std::string line; std::getline(lines, line);) {
    // getline reaches the end of the file only when the last line has no newline yet. Such a line
    // is dropped even if it would parse, and a later call picks it up whole.
    if (lines.eof()) break;  // a line still being written
    // With exceptions off, a line that is not JSON comes back as discarded and is skipped below.
    const auto entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) continue;
    const auto text = [&entry](const char* key) { return entry.value(key, std::string()); };
    requests.push_back(LoggedRequest{text("time"), text("scheme"), text("method"), text("host"),
                                     text("path"), text("query"), entry.value("session", false),
                                     text("request"), text("outcome"), text("fault")});
  }
  return requests;
}

std::optional<std::string> QueryValue(const std::string& query, const std::string& name) {
  std::istringstream pairs(query);
  for (std::string pair; std::getline(pairs, pair, '&');) {
    const auto equals = pair.find('=');
    // Without an "=" the whole pair is the name and its value is empty. The first match wins, and
    // the value is returned as it stands in the query, still percent-encoded.
    if (pair.substr(0, equals) == name) {
      return equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    }
  }
  return std::nullopt;
}

PracticeSiteProcess::PracticeSiteProcess(StartedProcesses& processes, const fs::path& sandbox,
                                         const fs::path& folder, const std::string& scenarioJson,
                                         std::chrono::milliseconds timeout,
                                         const std::vector<std::string>& options)
    : m_folder(folder) {
  std::vector<std::string> argv{sandbox.string(), "--workdir", folder.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  if (!scenarioJson.empty()) {
    std::ofstream(folder / kScenarioFile, std::ios::binary) << scenarioJson;
    argv.push_back("--scenario");
    argv.push_back((folder / kScenarioFile).string());
  }
  const fs::path output = folder / kOutputFile;
  m_pid = processes.Start(argv, folder, {}, output);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string printed;
  for (;;) {
    printed = ReadWhole(output);
    if (printed.find(kReadyLine) != std::string::npos) break;
    if (processes.ExitStatus(m_pid) || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the practice site did not come up; it printed:\n" + printed);
    }
    std::this_thread::sleep_for(50ms);
  }

  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("export ")) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      m_variables[line.substr(7, equals - 7)] = Unquote(line.substr(equals + 1));
    } else if (line.starts_with("# item ")) {
      // "# item 1000000001 ends 2026-12-24 18:30:00 site time: title"
      std::istringstream words(line.substr(7));
      std::string item, ends, date, time;
      words >> item >> ends >> date >> time;
      if (const auto end = ParseSiteTime(date.append(" ").append(time)); ends == "ends" && end) {
        m_ends[item] = *end;
      }
    }
  }
  if (m_variables.empty()) throw std::runtime_error("the practice site printed no variables");
}

fs::path PracticeSiteProcess::LogFile() const { return m_folder / kLogFile; }

std::vector<LoggedRequest> PracticeSiteProcess::Requests() const {
  return ReadRequestLog(LogFile());
}

}  // namespace kestrim::e2e
