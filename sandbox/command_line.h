#pragma once
// kestrim-sandbox's options:
//
//   kestrim-sandbox [--scenario FILE] [--http-port N] [--https-port N] [--sntp-port N]
//                   [--clock-offset-ms N] [--sntp-delay-max-ms N] [--sntp-delay-seed N]
//                   [--idle-limit-s N]
//                   [--workdir DIR | --data-folder=user] [--rest] [--print-env]
//                   [-- PROGRAM ARGS...]
//
// --data-folder=user makes the work folder "practice" in the per-user data folder
// (common/data_folder.h), e.g. ~/.local/share/kestrim/practice: the practice entry of the
// application menu keeps its files apart from the real ones and out of the desktop's folder.
//
// --rest makes the work folder a REST folder before PROGRAM starts: the scenario's first keyset
// (the demo scenario's demo-client) is connected to it as a user connects one, its secrets in
// the folder's 0600 file (practice_rest_account.h), so that bids go through the REST APIs
// without a developer account of one's own. The site's tokens last only while it runs, so the
// keyset is connected afresh at each start; an account of another keyset is left as it is.
// With --data-folder=user the work folder is then "practice-rest", so that the classic practice
// folder never turns REST.
//
// --clock-offset-ms sets how far the site's clock (time server and auctions) runs ahead of
// the PC's, in milliseconds, negative for behind ("250" or "-1500"); it replaces the
// scenario's "clock_offset_ms". --sntp-delay-max-ms holds back each request to the time server
// and each answer by a random delay of its own up to N ms (0 to 2000), --sntp-delay-seed seeds
// the draws (0 to 2^63 - 1; without one the site picks a seed and reports it, so a run can be
// repeated); they replace the scenario's "sntp_delay_max_ms" and "sntp_delay_seed".
// --idle-limit-s sets how many seconds a connection may stand idle before the site closes it
// (1 to 3600, default 5). Ports default to 0 (any free port). With a PROGRAM, it is started in the
// work folder with the KESTRIM_* variables set, and the site stops when it and every program it
// handed over to have ended (leaving with the exit status of the last one); without one, the
// variables are printed as `export` lines and the site runs until SIGINT or SIGTERM.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrim::sandbox {

class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  std::optional<std::filesystem::path> scenario;
  int httpPort = 0;
  int httpsPort = 0;
  int sntpPort = 0;
  std::optional<std::chrono::milliseconds> clockOffset;
  std::optional<std::chrono::milliseconds> sntpDelayMax;
  std::optional<std::uint64_t> sntpDelaySeed;
  std::chrono::seconds idleLimit{5};
  std::filesystem::path workFolder;  // empty: the current directory
  bool userPracticeFolder = false;   // --data-folder=user
  bool rest = false;                 // --rest
  bool printEnvironment = false;
  bool help = false;
  std::vector<std::string> program;  // PROGRAM and its arguments, after "--"
};

// `arguments` without the program name. Throws CommandLineError with a one-line reason.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The work folder --data-folder=user names inside the per-user data folder `userDataFolder`:
// "practice", or "practice-rest" with --rest.
std::filesystem::path UserPracticeFolder(const CommandLine& line,
                                         const std::filesystem::path& userDataFolder);

std::string UsageText();

// One `export NAME='value'` line, the value quoted for a POSIX shell.
std::string ExportLine(const std::string& name, const std::string& value);

}  // namespace kestrim::sandbox
