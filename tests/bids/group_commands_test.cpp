// kestrim-bids group and ungroup in a classic folder: the groups beside the bid list, which
// stays byte for byte as it was; list and status name each row's group; a refusal for an item
// not listed, a bad name or more wins than items; a warning when two rows end too close. The
// next bid status names is the one the bidder's group rule lets it place.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidder/attempt_history.h"
#include "bids/bids_runner.h"
#include "common/bid_group_file.h"
#include "default_settings.h"
#include "fake_site_clock.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/folder_site.h"

namespace kestrim::bids {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace group_commands_test {

using namespace std::chrono;
using testing::ScratchDir;

// Runs commands inside the test process on a scratch folder whose bid list holds four rows, with a
// clock that is set by hand and a web client that must stay unused. The constructor writes the
// list and keeps its bytes, Run parses and carries out one command, and Groups shows what it left
// in the group file. The folder lasts for one test, so several Runs in a test build on each other.
class GroupCommands : public ::testing::Test {
 protected:
  // The first three auctions end 90 seconds apart, at 13:00:00, 13:01:30 and 13:03:00, and the
  // fourth at 13:03:30. The expected texts below depend on these times and on the item numbers
  // 1000000001 to 1000000004.
  GroupCommands() {
    BidSlots rows;
    const DateTime end(2026, 7, 1, 13, 0, 0);
    for (int i = 0; i < 3; ++i) {
      BidSlot& slot = rows[static_cast<std::size_t>(i)];
      slot.itemNumber = "100000000" + std::to_string(i + 1);
      slot.statusFlag = 'V';
      // The description is padded with blanks that must not reach the listing, which expects
      // "Camera 1" followed directly by its group or the end of the line.
      slot.description = std::string("Camera ") + std::to_string(i + 1) + std::string(32, ' ');
      slot.maxBidDollars = 20;
      slot.end = end + DateTimeSpan(std::int64_t{90} * i);
      slot.leadTime = 15;
    }
    // The fourth ends 30 s after the third: too close for the third's result.
    rows[3] = rows[2];
    // Everything but the item number and the end is copied from the third row, so this one is
    // called "Camera 3" as well. The row after it stays blank, which the JSON listing has to show
    // as a null item.
    rows[3].itemNumber = "1000000004";
    rows[3].end = rows[2].end + DateTimeSpan(30);
    // A constructor cannot use the ASSERT macros, as they return from the function, so a failed
    // write is recorded and the constructor goes on.
    EXPECT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));
    m_listBefore = ScratchDir::ReadFile(BidListFile::PathIn(m_scratch.Folder()));
  }

  // Meant for command lines that parse; those the parser refuses are tested through
  // ParseBidsCommand itself. A refusal seen here therefore comes from the command's own work and
  // shows in the answer's status and err.
  BidsAnswer Run(const std::vector<std::string>& arguments) {
    std::string error;
    const std::optional<BidsCommand> command = ParseBidsCommand(arguments, error);
    EXPECT_TRUE(command) << error;
    // Made anew for each command, while the clock, site and folder behind it are the fixture's, so
    // only those carry over from one Run to the next.
    BidsServices services{.siteClock = m_siteTime,
                          .site = *m_site,
                          .settings = m_settings,
                          .folder = m_scratch.Folder(),
                          .pc = m_pc,
                          .ask = {}};
    return RunBidsCommand(*command, services);
  }
  // The raw text of the file, so that tests compare its exact lines, including the order of the
  // items.
  std::string Groups() const {
    return ScratchDir::ReadFile(BidGroupFile::PathIn(m_scratch.Folder()));
  }

  ScratchDir m_scratch;
  // This start is in UTC and the rows' ends are in site time, so the two hours cannot be compared
  // directly. Status has to find the first auction still ahead at this moment.
  ManualPcClock m_pc{sys_days{year{2026} / July / 1} + hours{19}};
  testing::FakeSiteClock m_siteTime{m_pc};
  testing::ScriptedWebClient m_web;
  NetworkRetry m_retry{m_pc};
  Settings m_settings = testing::DefaultSettings();
  // The commands look no item up and send nothing.
  ~GroupCommands() override { EXPECT_TRUE(m_web.Requests().empty()) << "a request was sent"; }

  // Built from the folder, clock, web client, retry and settings, so it must stay declared after
  // them: members are initialised in the order of their declaration and destroyed in reverse.
  std::unique_ptr<AuctionSite> m_site = site::MakeAuctionSite({.web = m_web,
                                                               .settings = m_settings,
                                                               .folder = m_scratch.Folder(),
                                                               .pc = m_pc,
                                                               .retry = m_retry});
  // The bid list's bytes as the constructor wrote them. Tests compare the file with them at the
  // end to show that commands on groups leave the list alone.
  std::string m_listBefore;
};

// Needs no folder, as only the parser is called. The options' values are taken out of the
// operands, which keep the group's name first and then the items in the order given.
TEST(GroupCommandLine, group_and_ungroup_take_their_arguments) {
  std::string error;
  const std::optional<BidsCommand> group = ParseBidsCommand(
      {"group", "cameras", "1000000001", "1000000002", "--wins", "2", "--if-unknown", "skip"},
      error);
  ASSERT_TRUE(group) << error;
  // Compares pointers: the parsed command points at the entry of the command table that a lookup
  // by name finds.
  EXPECT_EQ(group->verb, FindBidsVerb("group"));
  EXPECT_EQ(group->operands, (std::vector<std::string>{"cameras", "1000000001", "1000000002"}));
  // The number of wins stays text in the command although the parser has already checked its
  // range, as the refusal of "0" below shows.
  EXPECT_EQ(group->wins, "2");
  EXPECT_EQ(group->ifUnknown, "skip");
  const std::optional<BidsCommand> ungroup = ParseBidsCommand({"ungroup", "1000000001"}, error);
  ASSERT_TRUE(ungroup) << error;
  EXPECT_EQ(ungroup->verb, FindBidsVerb("ungroup"));
  EXPECT_EQ(ungroup->operands, (std::vector<std::string>{"1000000001"}));

  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The parser judges a command line without knowing any group. It holds the wins to 1 to 5, but
  // whether a group has enough items for them is found out only when the command runs.
  const Case cases[] = {
      {{"group", "cameras"}, "group takes at least 2 arguments (G ITEM...)"},
      {{"ungroup"}, "ungroup takes at least 1 argument (ITEM...)"},
      {{"group", "g", "1000000001", "--wins", "0"}, "the wins must be 1 to 5 (got \"0\")"},
      {{"group", "g", "1000000001", "--wins"}, "--wins needs a number"},
      {{"group", "g", "1000000001", "--if-unknown", "maybe"},
       "--if-unknown takes bid or skip (got \"maybe\")"},
      {{"list", "--wins", "2"}, "--wins belongs to group, not to list"},
  };
  // The same error string serves every row, so each refusal has to replace the text of the one
  // before.
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseBidsCommand(c.arguments, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// One story in steps, each working on the group file that the step before left, so their order
// matters.
TEST_F(GroupCommands, group_list_status_and_ungroup) {
  BidsAnswer answer = Run({"group", "cameras", "1000000001", "1000000002", "--wins", "1"});
  ASSERT_EQ(answer.status, 0) << answer.err;
  // The command gave no --if-unknown, so the file shows the default, bid.
  EXPECT_EQ(Groups(), "group=cameras\twins=1\tif-unknown=bid\titems=1000000001,1000000002\n");
  EXPECT_NE(answer.out.find("1  1000000001       20.00  2026-07-01 13:00:00  Camera 1  GROUP "
                            "cameras\n"),
            std::string::npos)
      << answer.out;
  // The line break right after the description proves that a row outside the group gets no GROUP
  // mark.
  EXPECT_NE(answer.out.find("3  1000000003       20.00  2026-07-01 13:03:00  Camera 3\n"),
            std::string::npos)
      << answer.out;

  // Added to the group, with the setting for an unknown result; the warning names the rows
  // too close together.
  answer = Run({"--json", "group", "cameras", "1000000003", "1000000004", "--if-unknown", "skip"});
  // The warning does not stop the command: the status is 0 and all four items are in the group.
  // Only the last pair is named, being 30 seconds apart; the 90 seconds between the others are
  // enough.
  ASSERT_EQ(answer.status, 0) << answer.out;
  const nlohmann::json out = nlohmann::json::parse(answer.out);
  EXPECT_EQ(out["message"],
            "GROUP cameras CANNOT WORK: ITEM 1000000004 ENDS TOO SOON AFTER ITEM "
            "1000000003");
  EXPECT_EQ(out["rows"][0]["group"], "cameras");
  // Index 4 is the fifth row, which the fixture left blank.
  EXPECT_EQ(out["rows"][4]["item"], nullptr);
  // Compared as parsed JSON, so blanks and the order of keys do not count, but the order of the
  // items does. The wins are still 1 although this command did not repeat them.
  EXPECT_EQ(out["groups"], nlohmann::json::parse(R"([{"name":"cameras","wins":1,
      "if_unknown":"skip","items":["1000000001","1000000002","1000000003","1000000004"]}])"));

  answer = Run({"--json", "status"});
  EXPECT_EQ(nlohmann::json::parse(answer.out)["next_bid"]["group"], "cameras") << answer.out;

  // Ungrouped rows leave their group; the bid list itself is never touched.
  answer = Run({"ungroup", "1000000001", "1000000004"});
  ASSERT_EQ(answer.status, 0) << answer.err;
  // The first and last items are gone, the two between keep their order, and the group keeps its
  // wins and its skip setting.
  EXPECT_EQ(Groups(), "group=cameras\twins=1\tif-unknown=skip\titems=1000000002,1000000003\n");
  EXPECT_EQ(ScratchDir::ReadFile(BidListFile::PathIn(m_scratch.Folder())), m_listBefore);
  // A group none of whose items is listed any more is forgotten at the next change.
  ASSERT_EQ(Run({"group", "lenses", "1000000001"}).status, 0);
  // Empties the first row through the list file alone, so nothing tells the group file that the
  // only item of lenses is no longer listed.
  ASSERT_TRUE(BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Long,
                                  [](BidSlots& rows) { rows[0] = BidSlot{}; }));
  ASSERT_EQ(Run({"ungroup", "1000000002"}).status, 0);
  // The ungroup named only an item of cameras, yet the line of lenses has gone too.
  EXPECT_EQ(Groups(), "group=cameras\twins=1\tif-unknown=skip\titems=1000000003\n");
}

// Each refused command must give the refusal status and its exact message, and leave the group
// file byte for byte as it was.
TEST_F(GroupCommands, refusals_leave_the_groups_as_they_were) {
  // Gives the refusals an existing group that they could damage.
  ASSERT_EQ(Run({"group", "cameras", "1000000001", "1000000002"}).status, 0);
  const std::string before = Groups();
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Each row fails for one reason. "two words" is short enough and fails on its blank, lenses
  // would have 1 item for 2 wins, and 1000000003 is listed but in no group.
  const Case cases[] = {
      {{"group", "cameras", "1000000009"},
       "kestrim-bids: ITEM 1000000009 IS NOT IN THE BID LIST\n"},
      {{"group", "two words", "1000000003"},
       "kestrim-bids: A GROUP NAME IS 1 TO 20 LETTERS, DIGITS, \"-\", \"_\" OR \".\" (GOT \"two "
       "words\")\n"},
      {{"group", "lenses", "1000000003", "--wins", "2"},
       "kestrim-bids: GROUP lenses HAS 1 ITEM(S) AND CANNOT WANT 2 WINS\n"},
      {{"ungroup", "1000000003"}, "kestrim-bids: ITEM 1000000003 IS IN NO GROUP\n"},
  };
  for (const Case& c : cases) {
    const BidsAnswer answer = Run(c.arguments);
    EXPECT_EQ(answer.status, kBidsRefusedExitStatus) << c.arguments[1];
    EXPECT_EQ(answer.err, c.error);
    EXPECT_EQ(Groups(), before);
  }
  // A group file that cannot be read is said so and kept, never rewritten as empty.
  ScratchDir::WriteFile(BidGroupFile::PathIn(m_scratch.Folder()),
                        std::string(std::size_t{70} * 1024, 'x'));
  // The item is listed and the name is valid, so only the state of the group file can refuse this
  // command.
  const BidsAnswer answer = Run({"group", "cameras", "1000000003"});
  EXPECT_EQ(answer.err, "kestrim-bids: UNABLE TO READ groups.txt\n");
  // All 71680 bytes are still there, so nothing was written over them.
  EXPECT_EQ(Groups().size(), 70U * 1024);
  // Listing still works without the groups and reports the trouble in its ordinary output.
  EXPECT_NE(Run({"list"}).out.find("UNABLE TO READ groups.txt\n"), std::string::npos);
}

// The history of an earlier auction, 1000000000, as the bidder writes it: its attempt, and
// the line of its result once read ("" while still owed).
std::string EarlierAuction(const std::string& result) {
  // Ends well before the first row's 13:00:00, so this auction is over when the listed ones are
  // decided.
  const DateTime end(2026, 7, 1, 11, 31, 0);
  const bidder::AttemptRecord attempt{.item = "1000000000",
                                      .planned = DateTime(2026, 7, 1, 11, 30, 43),
                                      .outcome = "SUCCESSFUL BID ON ITEM 1000000000",
                                      .auctionEnd = end};
  // The attempt comes first and its result follows as a line of its own. Both carry the same item
  // and end, which tie the result to the attempt; without the second line the result counts as
  // owed.
  std::string lines = bidder::HistoryLine(attempt);
  if (!result.empty()) lines += bidder::ResultHistoryLine({"1000000000", end}, result);
  return lines;
}

// Status decides each row by the bidder's group rule from the history: a row whose group has
// its win is passed over (and said so), an unknown result or an unreadable group file keeps
// the row as the next bid with the bidder's words for it. Without groups, as always.
TEST_F(GroupCommands, status_names_the_bid_the_bidder_will_place) {
  // The bid is planned for 12:59:43, 17 seconds before the end, which is 2 more than the row's
  // lead time of 15. The other planned times below keep the same distance from their ends.
  const std::string next1 =
      "NEXT BID: ITEM 1000000001, MAX 20.00, AT 2026-07-01 12:59:43 SITE TIME (AUCTION ENDS "
      "2026-07-01 13:00:00)";
  const std::string won = "WON ITEM 1000000000 AT $12.50";
  // Starts with a blank because it is joined to "ITEM" and a number, both in the printed lines and
  // in the JSON decisions.
  const std::string wonSkip = " NOT BID ON - GROUP cameras ALREADY WON WITH ITEM 1000000000";
  // This text and the next one answer the same situation, an earlier result still owed: this one
  // under if-unknown=bid, the next under if-unknown=skip.
  const std::string unsure =
      "RESULT OF ITEM 1000000000 NOT KNOWN - BIDDING ON ITEM 1000000001 OF GROUP cameras: BOTH "
      "MAY BE WON";
  const std::string unknownSkip =
      "ITEM 1000000001 NOT BID ON - RESULT OF ITEM 1000000000 OF GROUP cameras NOT KNOWN";
  const std::string unreadable = "ITEM 1000000001 NOT BID ON - groups.txt CANNOT BE READ";
  // A row that is passed over. The group is not kept here because the loop expects cameras for
  // each, so a case with another group would need a new field.
  struct Skipped {
    std::string item;
    std::string text;
  };
  // Fields a case leaves out are empty and still checked: no group file, no next bid, a null
  // decision and no skipped rows.
  struct Case {
    const char* name;
    std::string groups;  // groups.txt; "" for none
    std::string history;
    std::string text;      // the output from the next bid to the last outcomes
    std::string next;      // the next bid's item; "" for none
    std::string decision;  // its group_decision; "" for null
    std::vector<Skipped> skipped;
  };
  // The item 1000000000 is no longer in the bid list but stands in the groups, which is how its
  // result counts. With wins=1 a win there passes over 1000000001 and 1000000002, so the next bid
  // is 1000000003 at 13:02:43. The same win without a group file changes nothing, and a loss
  // leaves the group's one win open, so its row stays next.
  const Case cases[] = {
      {.name = "no group",
       .history = EarlierAuction(won),
       .text = next1 + "\n",
       .next = "1000000001"},
      {.name = "won earlier: the group's rows are passed over",
       .groups = "group=cameras\twins=1\tif-unknown=bid\titems=1000000000,1000000001,1000000002\n",
       .history = EarlierAuction(won),
       .text = "NEXT BID: ITEM 1000000003, MAX 20.00, AT 2026-07-01 13:02:43 SITE TIME (AUCTION "
               "ENDS 2026-07-01 13:03:00)\n"
               "WILL BE SKIPPED: ITEM 1000000001" +
               wonSkip + "\nWILL BE SKIPPED: ITEM 1000000002" + wonSkip + "\n",
       .next = "1000000003",
       .skipped = {{"1000000001", "ITEM 1000000001" + wonSkip},
                   {"1000000002", "ITEM 1000000002" + wonSkip}}},
      {.name = "won earlier, every row grouped",
       .groups = "group=cameras\twins=1\tif-unknown=bid\titems=1000000000,1000000001,1000000002,"
                 "1000000003,1000000004\n",
       .history = EarlierAuction(won),
       .text = "NEXT BID: NONE\nWILL BE SKIPPED: ITEM 1000000001" + wonSkip +
               "\nWILL BE SKIPPED: ITEM 1000000002" + wonSkip +
               "\nWILL BE SKIPPED: ITEM 1000000003" + wonSkip +
               "\nWILL BE SKIPPED: ITEM 1000000004" + wonSkip + "\n",
       .skipped = {{"1000000001", "ITEM 1000000001" + wonSkip},
                   {"1000000002", "ITEM 1000000002" + wonSkip},
                   {"1000000003", "ITEM 1000000003" + wonSkip},
                   {"1000000004", "ITEM 1000000004" + wonSkip}}},
      {.name = "lost earlier",
       .groups = "group=cameras\twins=1\tif-unknown=bid\titems=1000000000,1000000001\n",
       .history = EarlierAuction("LOST ITEM 1000000000 - SOLD AT $30.50"),
       .text = next1 + "  GROUP cameras\n",
       .next = "1000000001"},
      {.name = "result owed, if-unknown=bid",
       .groups = "group=cameras\twins=1\tif-unknown=bid\titems=1000000000,1000000001\n",
       .history = EarlierAuction(""),
       .text = next1 + "  GROUP cameras\n" + unsure + "\n",
       .next = "1000000001",
       .decision = unsure},
      {.name = "result owed, if-unknown=skip",
       .groups = "group=cameras\twins=1\tif-unknown=skip\titems=1000000000,1000000001\n",
       .history = EarlierAuction(""),
       .text = "NEXT BID: ITEM 1000000002, MAX 20.00, AT 2026-07-01 13:01:13 SITE TIME (AUCTION "
               "ENDS 2026-07-01 13:01:30)\nWILL BE SKIPPED: " +
               unknownSkip + "\n",
       .next = "1000000002",
       .skipped = {{"1000000001", unknownSkip}}},
      {.name = "unreadable groups.txt",
       .groups = std::string(std::size_t{70} * 1024, 'x'),
       .history = EarlierAuction(won),
       .text = next1 + "\n" + unreadable + "\n",
       .next = "1000000001",
       .decision = unreadable},
  };
  for (const Case& c : cases) {
    const std::filesystem::path groups = BidGroupFile::PathIn(m_scratch.Folder());
    // The cases share one folder, so the group file of the case before has to go, or a case
    // without groups would still find it. The history needs no removal, as every case writes it
    // anew.
    std::filesystem::remove(groups);
    if (!c.groups.empty()) ScratchDir::WriteFile(groups, c.groups);
    ScratchDir::WriteFile(m_scratch.File(bidder::kHistoryFileName), c.history);

    const BidsAnswer text = Run({"status"});
    ASSERT_EQ(text.status, 0) << c.name << ": " << text.err;
    // Only the part before the last outcomes is compared, but that part in full, so a stray line
    // about a skipped bid or a decision fails the case.
    EXPECT_EQ(text.out.substr(0, text.out.find("LAST OUTCOMES:\n")),
              "NO BIDDER RUNNING IN THIS FOLDER\n" + c.text)
        << c.name;

    // A second run on the same files: the JSON answer has to tell the same decisions as the text.
    const nlohmann::json out = nlohmann::json::parse(Run({"--json", "status"}).out);
    const nlohmann::json& next = out["next_bid"];
    if (c.next.empty()) {
      EXPECT_TRUE(next.is_null()) << c.name << ": " << next;
    } else {
      EXPECT_EQ(next["item"], c.next) << c.name;
      // The JSON here is const, and reading a key from it requires the key to exist. The decision
      // must therefore be present as null when there is none, not left out.
      EXPECT_EQ(next["group_decision"],
                c.decision.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.decision))
          << c.name;
    }
    // Fatal, because the loop below indexes the answer by the number of expected rows.
    ASSERT_EQ(out["skipped_bids"].size(), c.skipped.size()) << c.name << ": " << out;
    for (std::size_t i = 0; i < c.skipped.size(); ++i) {
      // The skipped bids are expected in the order of the list's rows.
      EXPECT_EQ(out["skipped_bids"][i]["item"], c.skipped[i].item) << c.name;
      EXPECT_EQ(out["skipped_bids"][i]["group"], "cameras") << c.name;
      EXPECT_EQ(out["skipped_bids"][i]["group_decision"], c.skipped[i].text) << c.name;
    }
  }
  // Checked once after all the cases, so it covers every status run above, text and JSON.
  EXPECT_EQ(ScratchDir::ReadFile(BidListFile::PathIn(m_scratch.Folder())), m_listBefore)
      << "status changes nothing";
}

}  // namespace group_commands_test
}  // namespace kestrim::bids
