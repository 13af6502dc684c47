/*
 * Turns the arguments into a CommandLine and produces the texts the program prints about its
 * options. ParseCommandLine walks the arguments once, passes numeric values to three
 * range-checking helpers and stores the results; anything malformed ends in a CommandLineError
 * that names the option. The fields it fills later steer UserPracticeFolder, which picks the
 * folder name from the rest flag. Nothing here touches the file system or keeps state between
 * calls.
 */
#include "command_line.h"

#include "scenario.h"

namespace kestrim::sandbox {
namespace {

// At most five digits are let through, so std::stoi sees no more than 99999 and cannot throw; the
// comparison then refuses 65536 to 99999. The length is that of the text, so "00080" passes as 80
// but "000080" does not.
int ParsePort(const std::string& option, const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(text) > 65535) {
    throw CommandLineError(option + " needs a port number from 0 to 65535 (got \"" + text + "\")");
  }
  return std::stoi(text);
}

// Whole milliseconds, within ten years either way (as the scenario's key).
std::chrono::milliseconds ParseOffset(const std::string& option, const std::string& text) {
  // Only one sign is taken off: "+-5" leaves "-5", which the digit test refuses, and a lone "-"
  // leaves nothing, which is refused as empty.
  const std::string digits = text.starts_with('-') || text.starts_with('+') ? text.substr(1) : text;
  // 3660 days make 316,224,000,000 ms, a number of 12 digits, which is why 12 is the length limit
  // below. Raising the one may mean raising the other.
  constexpr long long kLongest = 10LL * 366 * 24 * 3600 * 1000;
  const bool whole = !digits.empty() && digits.size() <= 12 &&
                     digits.find_first_not_of("0123456789") == std::string::npos;
  if (!whole || std::stoll(digits) > kLongest) {
    throw CommandLineError(
        option + " needs whole milliseconds, at most ten years either way (got \"" + text + "\")");
  }
  const long long value = std::stoll(digits);
  return std::chrono::milliseconds{text.starts_with('-') ? -value : value};
}

// A whole number from 0 to `high`, digits only.
std::uint64_t ParseWhole(const std::string& option, const std::string& text, std::uint64_t high) {
  // Nineteen digits are at most 9,999,999,999,999,999,999, which still fits in 64 unsigned bits,
  // so std::stoull cannot overflow before the comparison with `high`.
  const bool digits = !text.empty() && text.size() <= 19 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoull(text) > high) {
    throw CommandLineError(option + " needs a whole number from 0 to " + std::to_string(high) +
                           " (got \"" + text + "\")");
  }
  return std::stoull(text);
}

}  // namespace

// Options may come in any order, and a repeated one overwrites the earlier value. --help does not
// stop the walk, so a bad option after it still throws.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::optional<std::string> inlineValue;
    // Splits at the first "=", so a value may itself contain one: "--workdir=a=b" gives the folder
    // "a=b". Arguments without the leading "--" are left whole.
    if (option.starts_with("--") && option.find('=') != std::string::npos) {
      inlineValue = option.substr(option.find('=') + 1);
      option.resize(option.find('='));
    }
    // Call this once per option: without an inline value it advances `i`, so that the loop does
    // not read the value as the next option. The next argument is taken whatever it looks like,
    // which is what lets "--clock-offset-ms -1500" work.
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= arguments.size()) throw CommandLineError(option + " needs a value");
      return arguments[++i];
    };
    if (option == "--") {
      // Everything after "--" belongs to the program, so the walk ends here and the program's own
      // options are not parsed as ours.
      line.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      if (line.program.empty()) throw CommandLineError("-- must be followed by a program to run");
      break;
    }
    if (option == "--scenario") {
      line.scenario = value();
    } else if (option == "--http-port") {
      line.httpPort = ParsePort(option, value());
    } else if (option == "--https-port") {
      line.httpsPort = ParsePort(option, value());
    } else if (option == "--sntp-port") {
      line.sntpPort = ParsePort(option, value());
    } else if (option == "--clock-offset-ms") {
      line.clockOffset = ParseOffset(option, value());
    } else if (option == "--sntp-delay-max-ms") {
      // ParseWhole keeps the number at or below the limit's own count, so the cast back to a
      // signed type cannot change it.
      line.sntpDelayMax = std::chrono::milliseconds{static_cast<std::int64_t>(
          ParseWhole(option, value(), static_cast<std::uint64_t>(kLongestSntpDelay.count())))};
    } else if (option == "--sntp-delay-seed") {
      line.sntpDelaySeed = ParseWhole(option, value(), static_cast<std::uint64_t>(kLargestSeed));
    } else if (option == "--idle-limit-s") {
      line.idleLimit =
          std::chrono::seconds{static_cast<std::int64_t>(ParseWhole(option, value(), 3600))};
      // ParseWhole accepts from 0 upwards, so zero has to be refused separately.
      if (line.idleLimit.count() == 0) throw CommandLineError("--idle-limit-s must be 1 to 3600");
    } else if (option == "--workdir") {
      line.workFolder = value();
      if (line.workFolder.empty()) throw CommandLineError("--workdir needs a folder");
    } else if (option == "--data-folder") {
      if (value() != "user") throw CommandLineError("--data-folder takes only the value user");
      line.userPracticeFolder = true;
    } else if (option == "--rest" && !inlineValue) {
      // Flags match only without an inline value; "--rest=yes" falls through to the unknown option
      // error, which quotes the whole argument because `option` has been cut at the "=".
      line.rest = true;
    } else if (option == "--print-env" && !inlineValue) {
      line.printEnvironment = true;
    } else if ((option == "--help" || option == "-h") && !inlineValue) {
      line.help = true;
    } else {
      throw CommandLineError("unknown option \"" + arguments[i] + "\" (see --help)");
    }
  }
  // Checked after the loop, so that the conflict is found whichever of the two options came first.
  if (line.userPracticeFolder && !line.workFolder.empty()) {
    throw CommandLineError("--workdir and --data-folder=user exclude each other");
  }
  return line;
}

std::filesystem::path UserPracticeFolder(const CommandLine& line,
                                         const std::filesystem::path& userDataFolder) {
  return userDataFolder / (line.rest ? "practice-rest" : "practice");
}

std::string UsageText() {
  // The limits and defaults are written out by hand here; a change to the idle limit's 3600 or its
  // default of 5 must be repeated in this text.
  return "usage: kestrim-sandbox [--scenario FILE] [--http-port N] [--https-port N]\n"
         "                       [--sntp-port N] [--clock-offset-ms N]\n"
         "                       [--sntp-delay-max-ms N] [--sntp-delay-seed N]\n"
         "                       [--idle-limit-s N]\n"
         "                       [--workdir DIR | --data-folder=user] [--rest]\n"
         "                       [--print-env]\n"
         "                       [-- PROGRAM ARGS...]\n"
         "Runs the practice auction site on 127.0.0.1. Without a scenario file the demo\n"
         "scenario is used. Without PROGRAM it prints the KESTRIM_* variables as export lines\n"
         "and runs until interrupted; with one, it starts PROGRAM in the work folder with them\n"
         "set and stops when PROGRAM ends. The certificate (sandbox-ca.pem) and the request\n"
         "log (sandbox-requests.log) are written to the work folder: the current directory,\n"
         "DIR, or with --data-folder=user the folder practice in the per-user data folder\n"
         "($XDG_DATA_HOME/kestrim/practice, made private). --rest connects the scenario's\n"
         "developer keyset (demo-client) to the work folder before PROGRAM starts, so that\n"
         "bids go through the eBay REST API; its secrets are kept in ebay-secrets.json there,\n"
         "readable only by you, never in the desktop keyring. With --data-folder=user the\n"
         "folder is then practice-rest instead of practice. --clock-offset-ms sets how far the\n"
         "site's clock runs ahead of the PC's (negative: behind), in place of the scenario's\n"
         "clock_offset_ms. --sntp-delay-max-ms holds back each time server request and each\n"
         "answer by a random delay of its own, up to N ms (a jittery, asymmetric path), drawn\n"
         "from --sntp-delay-seed or else a seed that is reported; they replace the scenario's\n"
         "sntp_delay_max_ms and sntp_delay_seed. --idle-limit-s closes a connection left idle\n"
         "for N seconds (1 to 3600, default 5), as real servers do.\n";
}

// Inside single quotes a shell takes every character literally except the single quote itself.
// Each one therefore closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. The name is written unquoted, so it must already be a valid variable name.
std::string ExportLine(const std::string& name, const std::string& value) {
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return "export " + name + "=" + quoted + "'";
}

}  // namespace kestrim::sandbox
