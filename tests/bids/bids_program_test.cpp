// The built kestrim-bids as a script or a user meets it: its standard output, standard error
// and exit status for each kind of command line, in a folder of its own, with every host
// setting on a closed loopback port (none of these commands needs the site).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/site_protocol.h"
#include "list_stand_ins.h"
#include "scratch_dir.h"

namespace kestrim::bids {
namespace {

using kestrim::testing::CheckStandIn;
using kestrim::testing::IsStandIn;
using kestrim::testing::kListStandIns;
using kestrim::testing::ListStandInCase;
using kestrim::testing::MakeStandIn;
using kestrim::testing::ScratchDir;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

class BidsProgram : public ::testing::Test {
 protected:
  ProgramRun Bids(const std::vector<std::string>& arguments) {
    std::string command =
        "cd '" + m_dir.Path().string() + "' && env -i PATH=/usr/bin:/bin HOME='" +
        m_dir.Path().string() +
        "' KESTRIM_EBAY_ITEM_HOST=127.0.0.1:9 KESTRIM_EBAY_SIGN_IN_HOST=127.0.0.1:9"
        " KESTRIM_EBAY_BID_HOST=127.0.0.1:9 KESTRIM_TIME_SERVER_HOST=127.0.0.1:9 "
        "ASAN_OPTIONS=detect_leaks=0 '" KESTRIM_TEST_BIDS "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " >bids.out 2>bids.err";
    // A run that cannot even start (the streams' files not the user's) reads no earlier run's.
    std::filesystem::remove(m_dir.File("bids.out"));
    std::filesystem::remove(m_dir.File("bids.err"));
    const int status = std::system(command.c_str());
    return {.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            .out = ScratchDir::ReadFile(m_dir.File("bids.out")),
            .err = ScratchDir::ReadFile(m_dir.File("bids.err"))};
  }
  ScratchDir m_dir;
};

TEST_F(BidsProgram, each_outcome_has_its_streams_and_exit_status) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string outStart;  // what standard output starts with
    std::string err;       // standard error, whole
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: kestrim-bids ", ""},
      {{"-h"}, 0, "usage: kestrim-bids ", ""},
      {{"help"}, 0, "usage: kestrim-bids ", ""},
      {{"help", "remove"}, 0, "usage: kestrim-bids [OPTIONS] remove ROW|ITEM\n", ""},
      {{"--version"}, 0, "kestrim-bids 2.", ""},
      {{"list"}, 0, "ROW ITEM ", ""},
      {{"status"}, 0, "NO BIDDER RUNNING IN THIS FOLDER\n", ""},
      {{}, 2, "", "kestrim-bids: no command (see kestrim-bids --help)\n"},
      {{"frob"}, 2, "", "kestrim-bids: unknown command frob (see kestrim-bids --help)\n"},
      {{"remove", "9"},
       2,
       "",
       "kestrim-bids: remove: there is no row 9 (rows are 1 to 5) (see kestrim-bids --help)\n"},
      {{"remove", "abc"},
       2,
       "",
       "kestrim-bids: remove: abc is neither a row (1 to 5) nor an item number (see "
       "kestrim-bids --help)\n"},
      {{"--data-folder=no-such-folder", "list"},
       2,
       "",
       "kestrim-bids: THE DATA FOLDER no-such-folder IS NOT A FOLDER\n"},
      {{"remove", "2"}, 1, "", "kestrim-bids: ROW 2 IS EMPTY\n"},
      {{"remove", "1000000101"}, 1, "", "kestrim-bids: ITEM 1000000101 IS NOT IN THE BID LIST\n"},
  };
  for (const Case& c : cases) {
    const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
    const ProgramRun run = Bids(c.arguments);
    EXPECT_EQ(run.status, c.status) << name << ": " << run.err;
    EXPECT_TRUE(run.out.starts_with(c.outStart)) << name << ": " << run.out;
    EXPECT_EQ(run.err, c.err) << name;
  }
}

// With --json every outcome is one JSON object on standard output, a failure included, and the
// failure is still one line on standard error.
TEST_F(BidsProgram, json_answers_every_outcome_in_one_shape) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool ok;
  };
  const Case cases[] = {
      {{"--json", "list"}, 0, true},
      {{"--json", "--version"}, 0, true},
      {{"--json", "help", "add"}, 0, true},
      {{"--json", "status"}, 0, true},
      {{"--json", "frob"}, 2, false},
      {{"--json", "remove", "0"}, 2, false},
      {{"--json", "--data-folder=no-such-folder", "list"}, 2, false},
      {{"--json", "remove", "3"}, 1, false},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Bids(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[1];
    const nlohmann::json answer = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << c.arguments[1] << ": " << run.out;
    EXPECT_EQ(answer["ok"], c.ok) << c.arguments[1];
    if (c.ok) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(answer["exit_status"], c.status) << c.arguments[1];
    EXPECT_EQ(run.err.find("kestrim-bids: " + answer["error"].get<std::string>()), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(BidsProgram, status_shows_each_auctions_outcome_and_final_result) {
  ScratchDir::WriteFile(
      m_dir.File("history.txt"),
      "item=1000000011\tplanned=2026-06-15 11:00:43.000\toutcome=SUCCESSFUL BID ON ITEM "
      "1000000011\tend=2026-06-15 11:00:50\n"
      "item=1000000012\tplanned=2026-06-15 11:01:43.000\toutcome=YOU WERE OUTBIDDED ON ITEM "
      "1000000012\tend=2026-06-15 11:01:50\n"
      "item=1000000011\tend=2026-06-15 11:00:50\tresult=WON ITEM 1000000011 AT $12.50\n"
      "item=1000000012\tend=2026-06-15 11:01:50\tresult=LOST ITEM 1000000012 - SOLD AT $30.50\n"
      "item=1000000013\tplanned=2026-06-15 11:02:43.000\toutcome=SUCCESSFUL BID ON ITEM "
      "1000000013\tend=2026-06-15 11:02:50\n");
  const ProgramRun text = Bids({"status"});
  EXPECT_NE(text.out.find("  2026-06-15 11:00:43.000  1000000011  SUCCESSFUL BID ON ITEM "
                          "1000000011 - WON ITEM 1000000011 AT $12.50\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("1000000012 - LOST ITEM 1000000012 - SOLD AT $30.50\n"),
            std::string::npos)
      << text.out;

  const nlohmann::json outcomes =
      nlohmann::json::parse(Bids({"--json", "status"}).out)["last_outcomes"];
  ASSERT_EQ(outcomes.size(), 3u) << outcomes;
  EXPECT_EQ(outcomes[0]["final"], "won");
  EXPECT_EQ(outcomes[0]["price"], "12.50");
  EXPECT_EQ(outcomes[0]["outcome"], "SUCCESSFUL BID ON ITEM 1000000011");
  EXPECT_EQ(outcomes[1]["final"], "lost");
  EXPECT_EQ(outcomes[1]["price"], "30.50");
  EXPECT_EQ(outcomes[2]["item"], "1000000013");
  EXPECT_TRUE(outcomes[2]["result"].is_null()) << "the result is not known yet";
}

// A list whose lock another program keeps: the user is told after a second, and the command
// gives up with its own exit status instead of waiting for ever.
TEST_F(BidsProgram, a_list_locked_by_another_program_is_told_and_given_up) {
  ScratchDir::WriteFile(m_dir.File("bid.txt"), "");
  const int fd = ::open(m_dir.File("bid.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // A reader (which would wait for a shared lock) and a writer alike.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--json", "list"},
        std::vector<std::string>{"--json", "remove", "1"}}) {
    const ProgramRun run = Bids(arguments);
    EXPECT_EQ(run.status, 3) << arguments[1];
    EXPECT_EQ(run.err,
              "kestrim-bids: WAITING FOR bid.txt - ANOTHER PROGRAM HOLDS ITS LOCK\n"
              "kestrim-bids: bid.txt IS LOCKED BY ANOTHER PROGRAM - GAVE UP AFTER 10 SECONDS\n");
    EXPECT_EQ(nlohmann::json::parse(run.out)["exit_status"], 3) << run.out;
  }
  ::close(fd);
  EXPECT_EQ(Bids({"list"}).status, 0) << "free again";
}

// A list that cannot be read refuses every command that reads it, in the words of the other
// programs: a list that is no regular file is named. Nothing is made in its place.
TEST_F(BidsProgram, a_list_that_cannot_be_read_is_told_why) {
  for (const ListStandInCase& c : kListStandIns) {
    const bool rest = c.protocol == SiteProtocolKind::Rest;
    // Any account file makes the folder a REST folder; none of these commands reads it.
    if (rest) ScratchDir::WriteFile(m_dir.File("ebay-account.json"), "{}");
    const std::filesystem::path list = m_dir.File(rest ? "bid-rest.txt" : "bid.txt");
    MakeStandIn(list, c.standIn);
    const std::string wrong = CheckStandIn(m_dir.Path(), c.standIn, [&]() -> std::string {
      for (const std::vector<std::string>& arguments :
           {std::vector<std::string>{"list"}, std::vector<std::string>{"status"},
            std::vector<std::string>{"add", "1000000101", "30"}}) {
        const ProgramRun run = Bids(arguments);
        if (run.status != 1 || run.err != "kestrim-bids: " + std::string(c.told) + "\n") {
          return arguments[0] + " ended " + std::to_string(run.status) + ": " + run.err;
        }
      }
      const ProgramRun json = Bids({"--json", "list"});
      if (nlohmann::json::parse(json.out, nullptr, false)["error"] != c.told) {
        return "--json list answered " + json.out;
      }
      return "";
    });
    EXPECT_EQ(wrong, "") << c.name;
    EXPECT_TRUE(IsStandIn(list, c.standIn)) << c.name;
    std::filesystem::remove(list);
    std::filesystem::remove(m_dir.File("ebay-account.json"));
  }
}

}  // namespace
}  // namespace kestrim::bids
