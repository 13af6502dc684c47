// kestrim-sandbox: the practice auction site as a program (command_line.h for its options).

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "common/data_folder.h"
#include "practice_rest_account.h"
#include "practice_site.h"

namespace {

using namespace kestrim::sandbox;

void Fail(const std::string& message) { std::cerr << "kestrim-sandbox: " << message << std::endl; }

sigset_t HandledSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGCHLD);
  return signals;
}

// The environment the program gets: ours with `variables` set over it.
std::vector<std::string> ProgramEnvironment(const std::map<std::string, std::string>& variables) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!variables.contains(std::string(text.substr(0, text.find('=')))))
      entries.emplace_back(text);
  }
  for (const auto& [name, value] : variables)
    entries.push_back(std::string(name).append("=").append(value));
  return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program in `folder` with the variables set; the child gets the default signal
// dispositions and an empty signal mask back (the site ignores SIGPIPE and blocks the signals
// it waits for). It leads a process group of its own, which the programs it hands over to
// inherit, so that they can be ended together. posix_spawn rather than fork: the site's threads
// are already running, and a forked child that touches the heap or the environment can wait
// forever for a lock one of them held at the fork.
// Returns the child, or -1 with the reason written to stderr.
pid_t StartProgram(std::vector<std::string> program, const std::filesystem::path& folder,
                   const std::map<std::string, std::string>& variables) {
  if (access(folder.c_str(), X_OK) != 0) {
    Fail("cannot enter " + folder.string() + ": " + std::strerror(errno));
    return -1;
  }
  std::vector<std::string> environment = ProgramEnvironment(variables);
  const std::vector<char*> argv = PointersTo(program);
  const std::vector<char*> envp = PointersTo(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults = HandledSignals();
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t child = -1;
  const int failure =
      posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    Fail("cannot start " + program.front() + ": " + std::strerror(failure));
    return -1;
  }
  return child;
}

void PrintBanner(const PracticeSite& site, bool demo, const std::filesystem::path& folder) {
  std::cout << "# Kestrim practice site on 127.0.0.1: http " << site.HttpPort() << ", https "
            << site.HttpsPort() << ", time server (udp) " << site.SntpPort() << "\n";
  for (const Account& account : site.GetScenario().accounts) {
    // Only the built-in practice account's password is shown; a scenario's stay unwritten.
    std::cout << "# account: " << account.user
              << (demo ? " (password " + account.password + ")" : "") << "\n";
  }
  for (const AuctionSpec& auctionSpec : site.GetScenario().auctions) {
    const auto auction = site.FindAuction(auctionSpec.item);
    std::cout << "# item " << auctionSpec.item << " ends "
              << (auction ? auction->end.ToString() : "?") << " site time: " << auctionSpec.title
              << "\n";
  }
  std::cout << "# request log: " << (folder / kLogFileName).string() << "\n# stop with Ctrl-C"
            << std::endl;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reaps every child that has ended, keeping the exit code of the last one in `lastCode`.
// Returns whether a child is still running.
bool ReapChildren(int& lastCode) {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return pid == 0;  // -1 with ECHILD: no child left
    lastCode = ExitCode(status);
  }
}

// Asks the started program and the programs it handed over to (its process group) to end, and
// ends them after 1.5 seconds if they have not (the suite's programs end within about one), so
// the site too ends within 2 s of SIGTERM.
void EndPrograms(pid_t group) {
  int code = 0;
  kill(-group, SIGTERM);
  for (int tenths = 0; tenths < 15 && ReapChildren(code); ++tenths) usleep(100'000);
  kill(-group, SIGKILL);
  while (waitpid(-group, nullptr, 0) > 0) {
  }
}

// Waits for SIGINT, SIGTERM or, when a program was started, the end of the last program of the
// suite: the suite's programs hand over to one another (the launcher starts the bidder and
// ends), and those whose starter has ended become our children (we are their subreaper).
// Returns the exit status to leave with: that of the last program to end.
int WaitForEnd(pid_t child) {
  const sigset_t signals = HandledSignals();
  int lastCode = 0;
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGCHLD) {
      if (child <= 0 || ReapChildren(lastCode)) continue;
      return lastCode;
    }
    if (child > 0) EndPrograms(child);
    return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so every thread inherits the mask and only sigwait
  // below sees these signals.
  const sigset_t signals = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  CommandLine line;
  try {
    line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const CommandLineError& error) {
    Fail(error.what());
    return 2;
  }
  if (line.help) {
    std::cout << UsageText();
    return 0;
  }

  Scenario scenario;
  try {
    scenario = line.scenario ? Scenario::FromFile(*line.scenario) : Scenario::Demo();
  } catch (const ScenarioError& error) {
    Fail(std::string("bad scenario: ") + error.what());
    return 2;
  }
  if (line.clockOffset) scenario.clockOffset = *line.clockOffset;
  if (line.sntpDelayMax) scenario.sntpDelayMax = *line.sntpDelayMax;
  if (line.sntpDelaySeed) scenario.sntpDelaySeed = *line.sntpDelaySeed;

  std::error_code error;
  std::filesystem::path folder =
      line.workFolder.empty() ? std::filesystem::current_path(error) : line.workFolder;
  if (line.userPracticeFolder) {
    const std::filesystem::path userFolder =
        kestrim::UserDataFolder([](const char* name) { return std::getenv(name); });
    if (userFolder.empty()) {
      Fail("no data folder: neither XDG_DATA_HOME nor HOME is set to a full path");
      return 1;
    }
    folder = UserPracticeFolder(line, userFolder);
    if (const std::error_code made = kestrim::MakePrivateFolder(folder)) {
      Fail("cannot make " + folder.string() + ": " + made.message());
      return 1;
    }
  }
  std::filesystem::create_directories(folder, error);
  folder = std::filesystem::absolute(folder, error);

  kestrim::SystemPcClock clock;
  PracticeSite site(std::move(scenario), clock,
                    PracticeSiteOptions{line.httpPort, line.httpsPort, line.sntpPort, folder, true,
                                        line.idleLimit});
  try {
    site.Start();
  } catch (const PracticeSiteError& failure) {
    Fail(failure.what());
    return 1;
  }

  if (line.rest) {
    // Before the program starts, so that it finds the folder connected.
    const PracticeAccountResult account = ConnectPracticeAccount(site, folder, clock);
    if (account.outcome == PracticeAccountOutcome::Failed) {
      Fail("cannot connect the practice eBay account: " + account.message);
      site.Stop();
      return 1;
    }
    std::cerr << "# REST: " << account.message << std::endl;
  }
  const auto variables = site.Environment();
  if (const Scenario& running = site.GetScenario(); running.sntpDelayMax.count() > 0) {
    // On standard error, so that it shows beside a program run under the site as well.
    std::cerr << "# time server: each request and answer held back by 0 to "
              << running.sntpDelayMax.count() << " ms at random, seed "
              << running.sntpDelaySeed.value_or(0) << " (--sntp-delay-seed "
              << running.sntpDelaySeed.value_or(0) << " repeats the draws)" << std::endl;
  }
  if (line.program.empty() || line.printEnvironment) {
    for (const auto& [name, value] : variables) std::cout << ExportLine(name, value) << "\n";
    std::cout.flush();
  }
  pid_t child = 0;
  if (line.program.empty()) {
    PrintBanner(site, !line.scenario.has_value(), folder);
  } else {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    child = StartProgram(line.program, folder, variables);
    if (child < 0) {
      site.Stop();
      return 127;  // as a shell answers for a program it cannot start
    }
  }
  const int status = WaitForEnd(child);
  site.Stop();
  return status;
}
