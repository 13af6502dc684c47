#pragma once
// The frame of every end-to-end test: the real programs of the build, a fresh working folder
// in the build tree (kept after the run, with the site's request log and each program's output,
// for a look after a failure), the practice site as a child process, screenshots kept, and
// every process the test started ended when it ends, passed or failed.
//
//   TEST_F(EndToEnd, ...) {
//     StartSite(Scenario({{.item = "1000000101", .title = "Walnut mantel clock", .endsIn = 60}}));
//     const pid_t bidder = StartProgram(BidderProgram());
//     const auto window = WaitForMainWindow(bidder, kWindowTimeout);
//     KeepScreenshot(*window, "bidder_counting_down");
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "practice_site_process.h"
#include "started_processes.h"
#include "x_desktop.h"

namespace kestrim::e2e {

// The programs under test, as built.
std::filesystem::path MenuProgram();
std::filesystem::path PasswordProgram();
std::filesystem::path BidEntryProgram();
std::filesystem::path BidderProgram();
std::filesystem::path SandboxProgram();
std::filesystem::path ConnectProgram();

// The developer keyset a scenario holds when an auction has a twelve-digit number (for the
// REST APIs).
inline constexpr const char* kClientId = "e2e-client";
inline constexpr const char* kClientSecret = "e2e-secret&key";
inline constexpr const char* kRuName = "e2e-runame";

// The account every scenario of these tests holds. The password has an "&" in it, which must
// reach the site intact through every query that carries it.
inline constexpr const char* kUser = "e2e-buyer";
inline constexpr const char* kPassword = "tide&pool7";

// How long a program may take to show its window (its start-up asks the site's clock).
inline constexpr std::chrono::seconds kWindowTimeout{20};

struct AuctionSetup {
  std::string item;
  std::string title;
  int endsIn = 0;  // seconds after the site starts
  std::string price = "10.00";
  std::string increment = "0.50";
  std::optional<std::string> competitorMax;
  std::string longItem;  // twelve digits the REST APIs also know it by; "" for none
};

// A scenario with kUser's account and `auctions`, the site's clock `clockOffsetMs` ahead of
// the PC's.
std::string Scenario(const std::vector<AuctionSetup>& auctions, int clockOffsetMs = 0);

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Folder() const { return m_folder; }
  PracticeSiteProcess& Site() { return *m_site; }

  // Starts the practice site in the working folder; an empty scenario is the built-in demo.
  PracticeSiteProcess& StartSite(const std::string& scenarioJson);
  // Starts a program in the working folder, pointed at the site; its output goes to
  // <folder>/<program>.out.
  pid_t StartProgram(const std::filesystem::path& program);
  // The same with more arguments and `extra` variables beside the site's.
  pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extra);

  // The file names of the suite's programs running now among the test's processes.
  std::vector<std::string> RunningSuitePrograms();

  // Saves the window as <build>/tests/e2e/screenshots/<Test>-<name>.png; a failure of the test
  // when it cannot.
  void KeepScreenshot(WindowId window, const std::string& name);

  // The whole file in the working folder, or nothing when it does not exist.
  std::optional<std::string> ReadFile(const std::string& name) const;

  // Polls `condition` every 100 ms until it holds or `timeout` passes; returns it.
  static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

  StartedProcesses m_processes;

 private:
  std::filesystem::path m_folder;
  std::unique_ptr<PracticeSiteProcess> m_site;
};

}  // namespace kestrim::e2e
