// CPU time and resident memory of the real kestrim-bidder, while it watches an auction that is
// far away and while it counts down the last minutes of one. The bidder runs as a child process
// against the practice site in-process. The window needs a display (xvfb-run -a); with
// --headless the bidder runs as `kestrim-bidder --headless`, without one.
//
//   cmake --build <dir> --target bidder_cpu_bench kestrim-bidder
//   xvfb-run -a <dir>/bin/bidder_cpu_bench [SECONDS]
//   <dir>/bin/bidder_cpu_bench [SECONDS] --headless
//
// CPU is user + system time from /proc/PID/stat over the measured span, scaled to one minute.
// Resident memory is VmRSS at the end of the span, split into the program's own memory
// (RssAnon) and the pages of files it maps (RssFile: its code and its shared libraries), with
// the number of shared libraries mapped. PSS (/proc/PID/smaps_rollup) charges each shared page
// to the processes that map it in equal parts, and the private pages are those no other
// process maps: together they say how much of the resident figure is the bidder's own.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "common/data_folder.h"
#include "common/settings.h"
#include "platform/pc_clock.h"
#include "practice_site.h"

extern char** environ;

namespace kestrim {
namespace {
using namespace std::chrono;

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "Name:   1234 kB" field of /proc/PID/<file> (status, smaps_rollup), in KiB.
long ProcKiB(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream fields("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(fields, line)) {
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  }
  return 0;
}

// Distinct shared libraries in /proc/PID/maps.
std::size_t SharedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  std::string line;
  while (std::getline(maps, line)) {
    const auto path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
      libraries.insert(line.substr(path));
    }
  }
  return libraries.size();
}

// The bidder is started in `folder`, its data folder, as the launcher starts it.
void Measure(const char* mode, int endSeconds, int span, const std::string& bidder, bool headless,
             const DataFolder& folder) {
  SystemPcClock clock;
  sandbox::Scenario scenario;
  scenario.accounts = {{.user = "bench", .password = "bench-pass"}};
  scenario.auctions = {{.item = "3000000001",
                        .title = "CPU benchmark lamp",
                        .end = seconds{endSeconds},
                        .price = 100,
                        .increment = 10}};
  sandbox::PracticeSite site(
      scenario, clock,
      sandbox::PracticeSiteOptions{.workFolder = folder.Path(), .writeLogFile = false});
  site.Start();
  const auto environment = site.Environment();
  const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(environment));
  CredentialFile::Write(folder, "bench", "bench-pass", settings.credentialKey);
  const sandbox::Auction auction = *site.FindAuction("3000000001");
  BidSlots rows;
  rows[0].itemNumber = auction.item;
  rows[0].statusFlag = 'V';
  rows[0].description = std::string(40, ' ');
  rows[0].maxBidDollars = 5;
  rows[0].end = auction.end;
  rows[0].leadTime = 5;
  BidListFile::Write(folder, rows, BlankRowForm::Long);

  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  if (headless) unsetenv("DISPLAY");  // it needs none
  std::string path = bidder;
  std::string headlessOption = "--headless";
  std::vector<char*> argv{path.data()};
  if (headless) argv.push_back(headlessOption.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
  // The headless bidder's log lines stay out of the figures.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", path.c_str());
    return;
  }
  std::this_thread::sleep_for(seconds{5});  // start-up and first load
  const double before = CpuSeconds(pid);
  std::this_thread::sleep_for(seconds{span});
  const double used = CpuSeconds(pid) - before;
  const long rss = ProcKiB(pid, "status", "VmRSS");
  const long own = ProcKiB(pid, "status", "RssAnon");
  const long mapped = ProcKiB(pid, "status", "RssFile");
  const long pss = ProcKiB(pid, "smaps_rollup", "Pss");
  const long privatePages =
      ProcKiB(pid, "smaps_rollup", "Private_Clean") + ProcKiB(pid, "smaps_rollup", "Private_Dirty");
  const std::size_t libraries = SharedLibraries(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf(
      "%-9s CPU %.3f s per minute, resident %ld KiB (own %ld KiB, mapped files %ld KiB, "
      "%zu shared libraries), PSS %ld KiB, private %ld KiB\n",
      mode, used * 60.0 / span, rss, own, mapped, libraries, pss, privatePages);
}

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  int span = 60;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--headless") {
      headless = true;
    } else {
      span = std::max(5, std::atoi(argv[i]));
    }
  }
  const std::filesystem::path bidder =
      std::filesystem::canonical("/proc/self/exe").parent_path() / "kestrim-bidder";
  char folder[] = "/tmp/kestrim-cpu-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const kestrim::DataFolder dataFolder(folder);
  kestrim::Measure("watching", 3600, span, bidder.string(), headless, dataFolder);  // an hour away
  // Under four minutes to the end.
  kestrim::Measure("countdown", span + 60, span, bidder.string(), headless, dataFolder);
  std::filesystem::remove_all(folder);
  return 0;
}
