// The real `kestrim-bidder --headless` against the real practice site, with no display at all
// (DISPLAY and WAYLAND_DISPLAY unset): it bids at the lead time, tells each status on standard
// output with a site-time stamp, runs the outcome command, and ends cleanly on SIGTERM in the
// middle of a countdown.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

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
  // it with lead time kLeadTime. The site's time server runs `timeServerAhead` ahead of the
  // site's own clock.
  void StartSiteWithListedAuction(
      int endsIn, std::chrono::milliseconds timeServerAhead = std::chrono::milliseconds{0}) {
    nlohmann::json scenario = nlohmann::json::parse(
        Scenario({{.item = kClockItem, .title = kClockTitle, .endsIn = endsIn}}));
    if (timeServerAhead.count() != 0) scenario["time_server_offset_ms"] = timeServerAhead.count();
    m_site = std::make_unique<PracticeSiteProcess>(m_processes, SandboxProgram(), m_folder,
                                                   scenario.dump(2));
    WriteCredentials(m_folder, m_site->Variables());
    std::ofstream(m_folder / "bid.txt", std::ios::binary) << BidListText(
        {VerifiedRow(kClockItem, kClockTitle, 25, 50, m_site->EndTime(kClockItem), kLeadTime),
         LongBlankRow(), LongBlankRow(), LongBlankRow(), LongBlankRow()});
  }

  pid_t StartHeadlessBidder(const std::string& output = "kestrim-bidder.out",
                            const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> variables = SiteVariables();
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

  // Runs kestrim-bids in the folder with `arguments`, `input` on its standard input; waits.
  struct BidsRun {
    int status = -1;
    std::string out;
    std::string err;
  };
  BidsRun RunBids(const std::vector<std::string>& arguments, const std::string& input = {}) {
    std::ofstream(m_folder / "bids.in") << input;
    std::vector<std::string> argv{
        "/bin/sh", "-c", "exec \"$0\" \"$@\" <bids.in >bids.out 2>bids.err", KESTRIM_E2E_BIDS};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = m_processes.Start(argv, m_folder, SiteVariables(), m_folder / "sh.out");
    BidsRun run;
    run.status = m_processes.WaitForExit(pid, 60s).value_or(-1);
    run.out = Read("bids.out");
    run.err = Read("bids.err");
    return run;
  }

  // The site's variables for the programs, with `m_onlyRestHosts` applied.
  std::map<std::string, std::string> SiteVariables() const {
    std::map<std::string, std::string> variables = m_site->Variables();
    if (!m_onlyRestHosts) return variables;
    // Every host but the API and consent hosts leads to a loopback port where nothing listens.
    const std::string api = variables.at("KESTRIM_EBAY_API_HOST");
    const std::string auth = variables.at("KESTRIM_EBAY_AUTH_HOST");
    std::istringstream entries(variables.at("KESTRIM_CONNECT_TO"));
    std::string kept;
    for (std::string entry; std::getline(entries, entry, ',');) {
      const std::string host = entry.substr(0, entry.find(':'));
      if (host != api && host != auth) entry = entry.substr(0, entry.rfind(':') + 1) + "1";
      kept += (kept.empty() ? "" : ",") + entry;
    }
    variables["KESTRIM_CONNECT_TO"] = kept;
    return variables;
  }

  fs::path m_folder;
  StartedProcesses m_processes;
  std::unique_ptr<PracticeSiteProcess> m_site;
  bool m_onlyRestHosts = false;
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
  // The auction's result, read a few seconds after its end; then the scheduler has nothing
  // left, and the program waits for the list to change.
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "WON ITEM 1000000101 AT $", 60s))
      << Read("kestrim-bidder.out");
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "NOTHING TO BID ON - WAITING", 10s))
      << Read("kestrim-bidder.out");
  EXPECT_EQ(ListedRows(Read("bid.txt")), 0) << Read("bid.txt");
  EXPECT_THAT(PlacementSteps(m_site->Requests()),
              ElementsAre("sign_in_page", "sign_in", std::string("bid_form ") + kClockItem,
                          std::string("confirm ") + kClockItem));
  EXPECT_THAT(Read("history.txt"), HasSubstr("outcome=SUCCESSFUL BID ON ITEM 1000000101"));
  // Told twice: the outcome, then the outcome with the final result (the file keeps the last).
  EXPECT_TRUE(WaitForText("told.txt", "|WON ITEM 1000000101 AT $", 10s));
  EXPECT_THAT(Read("told.txt"),
              StartsWith("1000000101|SUCCESSFUL BID ON ITEM 1000000101|WON ITEM 1000000101 AT $"));
  EXPECT_THAT(Read("told.txt"), EndsWith("|1000000101|"));
  // A classic folder's bidder never loads the keyring module, nor what it brings.
  std::ifstream mapsFile("/proc/" + std::to_string(bidder) + "/maps");
  const std::string maps((std::istreambuf_iterator<char>(mapsFile)), {});
  EXPECT_THAT(maps, HasSubstr("kestrim-bidder-headless")) << "not the bidder's maps";
  for (const char* library : {"kestrim-keyring", "libsecret", "libglib", "libgio"}) {
    EXPECT_THAT(maps, Not(HasSubstr(library))) << library;
  }

  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
  const std::string output = Read("kestrim-bidder.out");
  EXPECT_THAT(output, HasSubstr("NEXT BID: ITEM 1000000101, MAX 25.50"));
  EXPECT_THAT(output, HasSubstr("KESTRIM BIDDER ENDED ON SIGTERM"));
  EXPECT_THAT(output, Not(HasSubstr("Gtk"))) << "GTK was started";
  ExpectStampedLines(output);
}

// A time server thirty years ahead (broken, or a forged answer) is not believed: the bidder
// times the bid by the site's own clock, the Date of its answers, says so once, and keeps it in
// the history. A functional check with a generous bound; the precise figures are the
// benchmarks'.
TEST_F(HeadlessBidder,
       bids_at_its_planned_instant_by_the_sites_clock_with_a_time_server_30_years_ahead) {
  constexpr std::chrono::milliseconds kThirtyYears{std::int64_t{30} * 365 * 24 * 3600 * 1000};
  const std::string notice =
      "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 946080000 S - USING EBAY'S CLOCK";
  StartSiteWithListedAuction(30, kThirtyYears);
  // kestrim-bids verifies by the same clock, and says why it does not go by the time server.
  const BidsRun added = RunBids({"add", kClockItem, "25.50"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_THAT(added.err, HasSubstr("kestrim-bids: " + notice));
  const pid_t bidder = StartHeadlessBidder();

  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "SUCCESSFUL BID ON ITEM 1000000101", 90s))
      << Read("kestrim-bidder.out");
  const auto signInPages = RequestsOf(m_site->Requests(), "sign_in_page");
  ASSERT_EQ(signInPages.size(), 1u);
  const auto planned = PcInstantOf(m_site->EndTime(kClockItem), std::chrono::milliseconds{0}) -
                       std::chrono::seconds{kLeadTime + 2};
  const auto arrived = ParseLogStamp(signInPages[0].time);
  // The middle of a bound an eighth of a second wide after the probes at the second's edges.
  EXPECT_LE(std::chrono::abs(arrived - planned), 150ms)
      << "the first request reached the site "
      << std::chrono::duration<double, std::milli>(arrived - planned).count()
      << " ms after its planned instant";
  const std::string output = Read("kestrim-bidder.out");
  EXPECT_THAT(output, HasSubstr(notice));
  EXPECT_EQ(output.find(notice), output.rfind(notice)) << "told more than once";
  EXPECT_THAT(Read("history.txt"), HasSubstr("\tclock.notice=" + notice));

  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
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
  // The check ahead of the bid may have signed in; no bid form was asked, no bid confirmed.
  EXPECT_TRUE(RequestsOf(m_site->Requests(), "bid_form").empty()) << "a bid was begun";
  EXPECT_TRUE(RequestsOf(m_site->Requests(), "confirm").empty()) << "a bid was sent";
  EXPECT_THAT(Read("kestrim-bidder.out"), HasSubstr("KESTRIM BIDDER ENDED ON SIGTERM"));
}

// A REST folder reaches eBay through the API host alone: with every other host of the site out
// of reach the bidder has a connection and bids. The placement is answered 200 with a captcha
// page, which is no bid: the status line says so, and the history keeps the answer's status.
TEST_F(HeadlessBidder, a_rest_placement_answered_with_a_page_is_a_may_be_bad_bid) {
  constexpr const char* kItem = "1000000501";
  constexpr const char* kLongItem = "110000000501";
  nlohmann::json scenario = nlohmann::json::parse(
      Scenario({{.item = kItem, .title = "Ship's bell", .endsIn = 40, .longItem = kLongItem}}));
  scenario["faults"] = nlohmann::json::array(
      {{{"fault", "page"},
        {"request", "place_proxy_bid"},
        {"text", "<html><title>Security measure</title><form id=\"captcha\"></form></html>"}}});
  m_site = std::make_unique<PracticeSiteProcess>(m_processes, SandboxProgram(), m_folder,
                                                 scenario.dump(), 20s,
                                                 std::vector<std::string>{"--rest"});
  m_onlyRestHosts = true;
  ASSERT_TRUE(fs::exists(m_folder / "ebay-account.json")) << "the practice account is connected";
  const BidsRun added = RunBids({"add", kLongItem, "25.50", "--lead", "5"});
  ASSERT_EQ(added.status, 0) << added.err;

  const pid_t bidder = StartHeadlessBidder();
  const std::string told = std::string("MAY BE BAD BID ON ITEM ") + kLongItem;
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", told, 90s)) << Read("kestrim-bidder.out");
  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);

  const std::string output = Read("kestrim-bidder.out");
  EXPECT_THAT(output, Not(HasSubstr("BID PLACED ON ITEM")));
  EXPECT_THAT(output, Not(HasSubstr("unable to connect to internet")));
  const std::string rest = "BIDS GO THROUGH THE EBAY REST API";
  const std::size_t first = output.find(rest);
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_EQ(output.find(rest, first + 1), std::string::npos) << "told once: " << output;
  EXPECT_THAT(Read("history.txt"), HasSubstr("proxyBidId=-\tP.status=200\tR.status=-\terrors=-"));
  EXPECT_THAT(Read("history.txt"), HasSubstr("outcome=" + told));
  // The one placement went out, and was the one spoilt.
  const auto requests = m_site->Requests();
  ASSERT_EQ(RequestsOf(requests, "place_proxy_bid").size(), 1u);
  EXPECT_EQ(RequestsOf(requests, "place_proxy_bid")[0].fault, "page");
  // Nothing of the classic pages reached the site (their hosts lead nowhere).
  for (const char* classic : {"probe", "item_view", "sign_in", "bid_form", "confirm"}) {
    EXPECT_TRUE(RequestsOf(requests, classic).empty()) << classic;
  }
}

// A FIFO blocks whoever opens it until someone opens its other end: in place of wor.txt it held
// the bidder in open(), past SIGTERM. Now the bidder says what is wrong, and SIGTERM ends it at
// once.
TEST_F(HeadlessBidder, a_fifo_in_place_of_wor_txt_is_refused_and_sigterm_ends_the_bidder_at_once) {
  StartSiteWithListedAuction(120);
  fs::remove(m_folder / "wor.txt");
  ASSERT_EQ(::mkfifo((m_folder / "wor.txt").c_str(), 0600), 0);
  const pid_t bidder = StartHeadlessBidder();
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "wor.txt IS NOT A REGULAR FILE", 30s))
      << Read("kestrim-bidder.out");
  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0) << Read("kestrim-bidder.out");
  EXPECT_THAT(Read("kestrim-bidder.out"), HasSubstr("KESTRIM BIDDER ENDED ON SIGTERM"));

  EXPECT_TRUE(fs::is_fifo(m_folder / "wor.txt")) << "the FIFO was replaced";

  // kestrim-bids reads history.txt for its status: a FIFO there reads as no history.
  ASSERT_EQ(::mkfifo((m_folder / "history.txt").c_str(), 0600), 0);
  const BidsRun status = RunBids({"status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_TRUE(fs::is_fifo(m_folder / "history.txt"));
}

// kestrim-bids beside a running headless bidder: rows are added (each verified on the site),
// refused, listed and removed while the bidder counts down, and every row is accounted for: the
// one bid on leaves with its outcome, the removed one is never bid on, the last one waits.
TEST_F(HeadlessBidder, kestrim_bids_edits_the_list_beside_a_running_bidder) {
  m_site = std::make_unique<PracticeSiteProcess>(
      m_processes, SandboxProgram(), m_folder,
      Scenario({{.item = "1000000101", .title = "Walnut mantel clock", .endsIn = 45},
                {.item = "1000000102", .title = "Brass ships clock", .endsIn = 600},
                {.item = "1000000103", .title = "Oak barometer", .endsIn = 900}}));
  // Sign-in details from standard input, one per line, as a script gives them.
  BidsRun signIn = RunBids({"sign-in"}, std::string(kUser) + "\n" + kPassword + "\n");
  ASSERT_EQ(signIn.status, 0) << signIn.err;
  EXPECT_THAT(signIn.out, HasSubstr("SIGN-IN DETAILS SAVED FOR e2e-buyer"));
  EXPECT_THAT(signIn.out + signIn.err, Not(HasSubstr(kPassword)));
  EXPECT_EQ(RunBids({"sign-in"}, "e2e-buyer\nwrong\n").err,
            "kestrim-bids: INVALID USERID OR PASSWORD\n");

  const pid_t bidder = StartHeadlessBidder();
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "WAITING FOR CHANGES TO bid.txt", 30s))
      << Read("kestrim-bidder.out");

  EXPECT_EQ(RunBids({"add", "1000000101", "25.50", "--lead", "5"}).status, 0) << Read("bids.err");
  EXPECT_EQ(RunBids({"add", "1000000102", "30"}).status, 0) << Read("bids.err");
  const BidsRun unknown = RunBids({"add", "1234567890", "10"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "kestrim-bids: ITEM 1234567890 NOT LISTED ON EBAY\n");
  EXPECT_EQ(RunBids({"add", "1000000103", "12.50"}).status, 0) << Read("bids.err");
  EXPECT_EQ(RunBids({"remove", "1000000102"}).status, 0) << Read("bids.err");
  EXPECT_EQ(RunBids({"add", "1000000101"}).status, 2) << "a missing argument";
  EXPECT_EQ(RunBids({"remove", "4"}).err, "kestrim-bids: ROW 4 IS EMPTY\n");

  const BidsRun listed = RunBids({"--json", "list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json rows = nlohmann::json::parse(listed.out)["rows"];
  ASSERT_EQ(rows.size(), 5u);
  ASSERT_FALSE(rows[2]["item"].is_null()) << listed.out;
  EXPECT_EQ(rows[0]["item"], "1000000101");
  EXPECT_EQ(rows[0]["max_bid"], "25.50");
  EXPECT_EQ(rows[0]["description"], "Walnut mantel clock");
  EXPECT_EQ(rows[0]["verified"], true);
  EXPECT_TRUE(rows[1]["item"].is_null()) << "the removed row";
  EXPECT_EQ(rows[2]["item"], "1000000103");
  EXPECT_EQ(rows[2]["max_bid"], "12.50");
  EXPECT_EQ(rows[2]["lead_time"], 5);

  // The bidder noticed the list, and bids on the first row at its lead time.
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "SUCCESSFUL BID ON ITEM 1000000101", 90s))
      << Read("kestrim-bidder.out");
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "NEXT BID: ITEM 1000000103", 10s))
      << Read("kestrim-bidder.out");
  const BidsRun status = RunBids({"status", "--json"});
  ASSERT_EQ(status.status, 0) << status.err;
  const nlohmann::json told = nlohmann::json::parse(status.out);
  EXPECT_EQ(told["bidder_running"], true);
  EXPECT_THAT(told["bidder"].get<std::string>(),
              HasSubstr("the headless bidder (process " + std::to_string(bidder) + ")"));
  EXPECT_EQ(told["next_bid"]["item"], "1000000103");
  ASSERT_EQ(told["last_outcomes"].size(), 1u);
  EXPECT_EQ(told["last_outcomes"][0]["outcome"], "SUCCESSFUL BID ON ITEM 1000000101");

  // Every row accounted for: 101 bid on and gone, 102 removed and never bid on, 103 waiting.
  const nlohmann::json after = nlohmann::json::parse(RunBids({"list", "--json"}).out)["rows"];
  int listedRows = 0;
  for (const auto& row : after) listedRows += row["item"].is_null() ? 0 : 1;
  EXPECT_EQ(listedRows, 1);
  EXPECT_EQ(after[2]["item"], "1000000103");
  EXPECT_THAT(PlacementSteps(m_site->Requests()),
              ElementsAre("sign_in_page", "sign_in", "bid_form 1000000101", "confirm 1000000101"));
  EXPECT_TRUE(RunBids({"status"}).out.starts_with("BIDDER RUNNING: the headless bidder"));

  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);
  EXPECT_THAT(RunBids({"status"}).out, HasSubstr("NO BIDDER RUNNING IN THIS FOLDER"));
}

// Rows nobody can read are nobody's to erase: kestrim-bids refuses a lead time the list could
// not hold, and the headless bidder bids on the readable row of a list holding two damaged
// ones, names them, and leaves them byte for byte as they were.
TEST_F(HeadlessBidder, keeps_rows_it_cannot_read_byte_for_byte_and_bids_on_the_others) {
  StartSiteWithListedAuction(30);
  const std::string leadOf100 =
      "1000000102Brass ships clock                       V^30^0^2026^7^1^12^0^0^100^";
  const std::string garbage = std::string(10, '\0') + "\x01\xff^7^";
  const std::string listed = Read("bid.txt");
  const std::string first = listed.substr(0, listed.find("\r\n"));
  std::ofstream(m_folder / "bid.txt", std::ios::binary | std::ios::trunc)
      << BidListText({first, leadOf100, LongBlankRow(), garbage, LongBlankRow()});
  const std::string before = Read("bid.txt");

  const BidsRun refused = RunBids({"lead", "100"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("SECONDS BEFORE BID MUST BE 0 TO 99"));
  EXPECT_EQ(Read("bid.txt"), before) << "kestrim-bids changed the list";
  const BidsRun refusedAdd = RunBids({"add", "1000000101", "30", "--lead", "100"});
  EXPECT_EQ(refusedAdd.status, 1);
  EXPECT_EQ(Read("bid.txt"), before) << "kestrim-bids changed the list";

  const pid_t bidder = StartHeadlessBidder();
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "SUCCESSFUL BID ON ITEM 1000000101", 90s))
      << Read("kestrim-bidder.out");
  ASSERT_TRUE(WaitForText("kestrim-bidder.out", "NOTHING TO BID ON - WAITING", 60s))
      << Read("kestrim-bidder.out");
  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);

  // The attempted row goes; the others are written as they were, blank ones in the bidder's form.
  EXPECT_EQ(Read("bid.txt"),
            BidListText({ShortBlankRow(), leadOf100, ShortBlankRow(), garbage, ShortBlankRow()}));
  EXPECT_THAT(Read("kestrim-bidder.out"),
              HasSubstr("ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS; "
                        "ROW 4 OF bid.txt CANNOT BE READ - KEPT AS IT IS"));
  EXPECT_THAT(PlacementSteps(m_site->Requests()),
              ElementsAre("sign_in_page", "sign_in", std::string("bid_form ") + kClockItem,
                          std::string("confirm ") + kClockItem));
  for (const auto& entry : fs::directory_iterator(m_folder)) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".unreadable-")));
  }
}

// Nothing waits for a click: what would be a message box is a log line and an exit status.
TEST_F(HeadlessBidder, a_malformed_setting_is_a_log_line_and_an_exit_status) {
  const pid_t bad = m_processes.Start({BidderProgram().string(), "--headless"}, m_folder,
                                      {{"KESTRIM_REQUEST_DEADLINE_MS", "0"}}, m_folder / "bad.out");
  EXPECT_EQ(m_processes.WaitForExit(bad, 20s), 2);
  const std::string told = Read("bad.out");
  EXPECT_THAT(told, HasSubstr("KESTRIM_REQUEST_DEADLINE_MS must be a whole number"));
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << "told once: " << told;
  ExpectStampedLines(told);
  EXPECT_FALSE(fs::exists(m_folder / "bid.txt")) << "a file was touched";
}

// Three auctions of one bid group ending 90 s apart, grouped with kestrim-bids: won the first,
// the bidder sends no bid request for the other two and says why in history.txt; outbid on the
// first by a rival, it bids on the second, wins it, and does not bid on the third.
// Each case waits some 200 s for its auctions: one test each, within the suite's time limit.
class HeadlessBidGroup : public HeadlessBidder {
 protected:
  void RunGroupOfThree(bool rivalOnFirst);
};

void HeadlessBidGroup::RunGroupOfThree(bool rivalOnFirst) {
  const std::vector<std::string> items = {"1000000201", "1000000202", "1000000203"};
  nlohmann::json scenario =
      nlohmann::json::parse(Scenario({{.item = items[0], .title = "Lens 1", .endsIn = 40},
                                      {.item = items[1], .title = "Lens 2", .endsIn = 130},
                                      {.item = items[2], .title = "Lens 3", .endsIn = 220}}));
  if (rivalOnFirst) {
    scenario["auctions"][0]["late_bid"] = {{"max", "40.00"}, {"seconds_before_end", 1}};
  }
  m_site = std::make_unique<PracticeSiteProcess>(m_processes, SandboxProgram(), m_folder,
                                                 scenario.dump());
  WriteCredentials(m_folder, m_site->Variables());
  std::vector<std::string> rows;
  rows.reserve(items.size() + 2);
  for (int i = 0; i < 3; ++i) {
    rows.push_back(VerifiedRow(items[i], "Lens " + std::to_string(i + 1), 25, 50,
                               m_site->EndTime(items[i]), kLeadTime));
  }
  rows.insert(rows.end(), {LongBlankRow(), LongBlankRow()});
  std::ofstream(m_folder / "bid.txt", std::ios::binary) << BidListText(rows);
  const std::string listBefore = Read("bid.txt");
  const BidsRun grouped = RunBids({"group", "lenses", items[0], items[1], items[2]});
  ASSERT_EQ(grouped.status, 0) << grouped.err;
  EXPECT_EQ(Read("groups.txt"),
            "group=lenses\twins=1\tif-unknown=bid\titems=1000000201,1000000202,1000000203\n");
  EXPECT_EQ(Read("bid.txt"), listBefore);

  const pid_t bidder = StartHeadlessBidder();
  const std::string won = rivalOnFirst ? items[1] : items[0];
  const std::string lastNotBid =
      "ITEM 1000000203 NOT BID ON - GROUP lenses ALREADY WON WITH ITEM " + won;
  ASSERT_TRUE(WaitForText("history.txt", lastNotBid, 280s)) << Read("kestrim-bidder.out");
  ::kill(bidder, SIGTERM);
  EXPECT_EQ(m_processes.WaitForExit(bidder, 10s), 0);

  const std::string output = Read("kestrim-bidder.out");
  EXPECT_THAT(output, HasSubstr("NEXT BID: ITEM 1000000201, MAX 25.50"));
  EXPECT_THAT(output, HasSubstr("LEAD TIME 5 S, GROUP lenses"));
  EXPECT_THAT(output, HasSubstr(lastNotBid));
  // The bid requests (the checks ahead of the bids sign in for the later rows too).
  std::vector<std::string> expected = {"bid_form 1000000201", "confirm 1000000201"};
  if (rivalOnFirst) {
    EXPECT_THAT(Read("history.txt"), HasSubstr("result=LOST ITEM 1000000201"));
    expected.insert(expected.end(), {"bid_form 1000000202", "confirm 1000000202"});
  } else {
    EXPECT_THAT(Read("history.txt"),
                HasSubstr("outcome=ITEM 1000000202 NOT BID ON - GROUP lenses ALREADY WON WITH "
                          "ITEM 1000000201\tgroup=lenses"));
  }
  EXPECT_THAT(Read("history.txt"), HasSubstr("result=WON ITEM " + won));
  std::vector<std::string> bidRequests;
  for (const std::string& step : PlacementSteps(m_site->Requests())) {
    if (step.starts_with("bid_form ") || step.starts_with("confirm ")) bidRequests.push_back(step);
  }
  EXPECT_EQ(bidRequests, expected);
  EXPECT_EQ(ListedRows(Read("bid.txt")), 0) << Read("bid.txt");
}

TEST_F(HeadlessBidGroup, won_first_no_bid_request_for_the_other_two) { RunGroupOfThree(false); }

TEST_F(HeadlessBidGroup, outbid_on_the_first_the_second_is_bid_on) { RunGroupOfThree(true); }

TEST_F(HeadlessBidder, an_unusable_data_folder_is_one_log_line_and_an_exit_status) {
  std::ofstream(m_folder / "not-a-folder") << "a file\n";
  const pid_t bad = m_processes.Start(
      {BidderProgram().string(), "--headless", "--data-folder=user"}, m_folder,
      {{"XDG_DATA_HOME", (m_folder / "not-a-folder").string()}}, m_folder / "bad.out");
  EXPECT_EQ(m_processes.WaitForExit(bad, 20s), 2);
  const std::string told = Read("bad.out");
  EXPECT_THAT(told, HasSubstr("Cannot use the data folder"));
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << "told once: " << told;
  ExpectStampedLines(told);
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
