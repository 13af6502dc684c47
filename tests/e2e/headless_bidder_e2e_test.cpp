// The real `kestrim-bidder --headless` against the real practice site, with no display at all
// (DISPLAY and WAYLAND_DISPLAY unset): it bids at the lead time, tells each status on standard
// output with a site-time stamp, runs the outcome command, and ends cleanly on SIGTERM in the
// middle of a countdown.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "bid_rows.h"
#include "e2e_fixture.h"
#include "practice_site_process.h"
#include "site_credentials.h"
#include "site_log_checks.h"
#include "started_processes.h"

namespace kestrim::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kClockItem = "1000000101";
constexpr const char* kClockTitle = "Walnut mantel clock";
constexpr int kLeadTime = 5;

class HeadlessBidder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = fs::path(KESTRIM_E2E_OUTPUT_DIR) / "work" /
               (std::string(test->test_suite_name()) + "." + test->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    m_processes.EndAll();
    if (HasFailure()) std::cout << "The working folder is " << m_folder << "\n";
  }

  // The site with one auction ending `endsIn` seconds from now, wor.txt, and bid.txt listing
  // it with lead time kLeadTime.
  void StartSiteWithListedAuction(int endsIn) {
    m_site = std::make_unique<PracticeSiteProcess>(
        m_processes, SandboxProgram(), m_folder,
        Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = endsIn}}));
    WriteCredentials(m_folder, m_site->Variables());
    std::ofstream(m_folder / "bid.txt", std::ios::binary) << BidListText(
        {VerifiedRow(kClockItem, kClockTitle, 25, 50, m_site->EndTime(kClockItem), kLeadTime),
         LongBlankRow(), LongBlankRow(), LongBlankRow(), LongBlankRow()});
  }

  pid_t StartHeadlessBidder(const std::string& output = "kestrim-bidder.out",
                            const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> variables = m_site->Variables();
    variables.insert(more.begin(), more.end());
    return m_processes.Start({BidderProgram().string(), "--headless"}, m_folder, variables,
                             m_folder / output);
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(m_folder / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits until the file holds `part`.
  bool WaitForText(const std::string& name, const std::string& part,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Read(name).find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  // Whether this process can take the folder's bidder lock now (and lets it go again).
  bool LockIsFree() const {
    const int fd = ::open((m_folder / "bidder.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
  }

  fs::path m_folder;
  StartedProcesses m_processes;
  std::unique_ptr<PracticeSiteProcess> m_site;
};

// Every line the bidder printed, each "YYYY-MM-DD HH:MM:SS.mmm TEXT".
void ExpectStampedLines(const std::string& output) {
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S.*)");
  std::istringstream lines(output);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, stamped)) << "not a stamped status line: " << line;
  }
  EXPECT_GT(count, 0);
}

TEST_F(HeadlessBidder, bids_at_the_lead_time_with_no_display_and_tells_each_status_on_stdout) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  StartSiteWithListedAuction(30);
  // The outcome command: a script that keeps what it was given.
  const fs::path tellMe = m_folder / "tell-me";
  std::ofstream(tellMe) << "#!/bin/sh\nprintf '%s|' \"$@\" \"$KESTRIM_ITEM\" > told.txt\n";
  fs::permissions(tellMe, fs::perms::owner_all);
  const pid_t bidder =
      StartHeadlessBidder("kestrim-bidder.out", {{"KESTRIM_OUTCOME_COMMAND", tellMe.string()}});

  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "SUCCESSFUL BID ON ITEM 1000000101", 90s))
      << Read("kestrim-bidder.out");
  // The scheduler has nothing left, and the program waits for the list to change.
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "NOTHING TO BID ON - WAITING", 10s))
      << Read("kestrim-bidder.out");
  EXPECT_EQ(ListedRows(Read("bid.txt")), 0) << Read("bid.txt");
  EXPECT_THAT(PlacementSteps(m_site->Requests()),
              ElementsAre("sign_in_page", "sign_in", std::string("bid_form ") + kClockItem,
                          std::string("confirm ") + kClockItem));
  EXPECT_THAT(Read("history.txt"), HasSubstr("outcome=SUCCESSFUL BID ON ITEM 1000000101"));
  EXPECT_TRUE(WaitForText("told.txt", "|", 10s));
  EXPECT_EQ(Read("told.txt"), "1000000101|SUCCESSFUL BID ON ITEM 1000000101|1000000101|");

  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
  const std::string output = Read("kestrim-bidder.out");
  EXPECT_THAT(output, HasSubstr("NEXT BID: ITEM 1000000101, MAX 25.50"));
  EXPECT_THAT(output, HasSubstr("KESTRIM BIDDER ENDED ON SIGTERM"));
  EXPECT_THAT(output, Not(HasSubstr("Gtk"))) << "GTK was started";
  ExpectStampedLines(output);
}

TEST_F(HeadlessBidder, ends_cleanly_on_sigterm_in_the_middle_of_a_countdown) {
  StartSiteWithListedAuction(120);
  const std::string listBefore = Read("bid.txt");
  const pid_t bidder = StartHeadlessBidder();
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "NEXT BID: ITEM 1000000101", 30s))
      << Read("kestrim-bidder.out");
  EXPECT_FALSE(LockIsFree());
  EXPECT_THAT(Read("bidder.lock"),
              HasSubstr("the headless bidder (process " + std::to_string(bidder) + ")"));

  // A second bidder in the folder says which one runs there, and ends (status 3).
  const pid_t second = StartHeadlessBidder("second.out");
  EXPECT_EQ(m_processes.WaitForExit(second, 20s), 3);
  EXPECT_THAT(Read("second.out"), HasSubstr("KESTRIM BIDDER IS ALREADY RUNNING IN THIS FOLDER "
                                            "Running: the headless bidder (process " +
                                            std::to_string(bidder) + ")"));

  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
  EXPECT_TRUE(LockIsFree()) << "the folder lock was kept";
  EXPECT_EQ(Read("bid.txt"), listBefore) << "bid.txt changed";
  for (const auto& entry : fs::directory_iterator(m_folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("bid.txt."))
        << "a temporary file was left: " << entry.path();
  }
  EXPECT_TRUE(PlacementSteps(m_site->Requests()).empty()) << "a bid was sent";
  EXPECT_THAT(Read("kestrim-bidder.out"), HasSubstr("KESTRIM BIDDER ENDED ON SIGTERM"));
}

}  // namespace
}  // namespace kestrim::e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No display, whatever the caller's session has: the bidder must not need one.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  return RUN_ALL_TESTS();
}
