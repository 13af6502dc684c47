/*
 * Sets up each end-to-end test: it builds the site's scenario, makes an empty folder, and starts
 * the site and then the programs in it. StartSite has to come before StartProgram or Site(),
 * because both use the site object it creates. The programs, the site and ReadFile all work in the
 * same folder, which is how a test sees what a program wrote. TearDown ends the processes but
 * leaves the folder.
 */
#include "e2e_fixture.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace kestrim::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path MenuProgram() { return KESTRIM_E2E_MENU; }
fs::path PasswordProgram() { return KESTRIM_E2E_PASSWORD; }
fs::path BidEntryProgram() { return KESTRIM_E2E_BID_ENTRY; }
fs::path BidderProgram() { return KESTRIM_E2E_BIDDER; }
fs::path SandboxProgram() { return KESTRIM_E2E_SANDBOX; }
fs::path ConnectProgram() { return KESTRIM_E2E_CONNECT; }

std::string Scenario(const std::vector<AuctionSetup>& auctions, int clockOffsetMs) {
  nlohmann::json scenario = {
      {"accounts", nlohmann::json::array({{{"user", kUser}, {"password", kPassword}}})},
      {"auctions", nlohmann::json::array()},
      {"clock_offset_ms", clockOffsetMs},
  };
  for (const AuctionSetup& auction : auctions) {
    nlohmann::json entry = {{"item", auction.item},
                            {"title", auction.title},
                            {"end", "+" + std::to_string(auction.endsIn)},
                            {"price", auction.price},
                            {"increment", auction.increment}};
    if (auction.competitorMax) entry["competitor_max"] = *auction.competitorMax;
    if (!auction.longItem.empty()) {
      entry["long_item"] = auction.longItem;
      // Assigned, not appended, so several auctions with a long item still give the scenario one
      // keyset.
      scenario["keysets"] = nlohmann::json::array(
          {{{"client_id", kClientId}, {"client_secret", kClientSecret}, {"ru_name", kRuName}}});
    }
    scenario["auctions"].push_back(entry);
  }
  return scenario.dump(2);
}

void EndToEnd::SetUp() {
  const char* display = std::getenv("DISPLAY");
  // The skip returns from SetUp at once, so m_folder stays empty; TearDown still runs and allows
  // for that.
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (Xvfb)";
  for (const char* tool : {"xdotool", "import", "xwininfo"}) {
    ASSERT_TRUE(HasTool(tool)) << tool << " is missing (packages xdotool, imagemagick, x11-utils)";
  }
  // The pointer rests in a corner, where it lights up no button in the screenshots.
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "0", "0"}).status, 0) << "xdotool cannot reach X";
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  m_folder = fs::path(KESTRIM_E2E_OUTPUT_DIR) / "work" /
             (std::string(test->test_suite_name()) + "." + test->name());
  // Files of an earlier run, such as an old history.txt, would otherwise satisfy a wait in this
  // one.
  fs::remove_all(m_folder);
  fs::create_directories(m_folder);
}

void EndToEnd::TearDown() {
  // The site object does not stop its own process; the site ends here together with the programs.
  m_processes.EndAll();
  if (HasFailure() && !m_folder.empty()) {
    std::cout << "The working folder, with the site's request log and each program's output, is "
              << m_folder << "\n";
  }
}

PracticeSiteProcess& EndToEnd::StartSite(const std::string& scenarioJson) {
  // Returns only once the site is up and its variables are read; a site that does not come up
  // throws out of here, and m_site is left as it was.
  m_site =
      std::make_unique<PracticeSiteProcess>(m_processes, SandboxProgram(), m_folder, scenarioJson);
  return *m_site;
}

pid_t EndToEnd::StartProgram(const fs::path& program) { return StartProgram(program, {}, {}); }

pid_t EndToEnd::StartProgram(const fs::path& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& extra) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Needs a started site: m_site is null until StartSite has run.
  std::map<std::string, std::string> variables = m_site->Variables();
  // Applied after the site's variables, so an extra one replaces a site variable of the same name.
  for (const auto& [name, value] : extra) variables[name] = value;
  return m_processes.Start(argv, m_folder, variables,
                           m_folder / (program.filename().string() + ".out"));
}

std::vector<std::string> EndToEnd::RunningSuitePrograms() {
  std::vector<std::string> names;
  for (const fs::path& program :
       {MenuProgram(), PasswordProgram(), BidEntryProgram(), BidderProgram()}) {
    // One name for each running process, so two bidders at once show up as two equal entries.
    for (std::size_t i = m_processes.Running(program).size(); i > 0; --i) {
      names.push_back(program.filename().string());
    }
  }
  return names;
}

void EndToEnd::KeepScreenshot(WindowId window, const std::string& name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path file = fs::path(KESTRIM_E2E_OUTPUT_DIR) / "screenshots" /
                        (std::string(test->name()) + "-" + name + ".png");
  // The window draws its latest state after the event that changed it has been handled.
  std::this_thread::sleep_for(400ms);
  // An EXPECT, so a missing screenshot fails the test but lets the steps after it run.
  EXPECT_TRUE(Screenshot(window, file)) << "no screenshot " << file;
}

std::optional<std::string> EndToEnd::ReadFile(const std::string& name) const {
  std::ifstream in(m_folder / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool EndToEnd::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the clock is looked at, so the condition is tried at least once even with a
    // zero timeout, and once more after the last sleep. A slow condition can overrun the timeout,
    // since it is not interrupted.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

}  // namespace kestrim::e2e
