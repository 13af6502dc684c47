// kestrim-bids group and ungroup in a classic folder: the groups beside the bid list, which
// stays byte for byte as it was; list and status name each row's group; a refusal for an item
// not listed, a bad name or more wins than items; a warning when two rows end too close.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

class GroupCommands : public ::testing::Test {
 protected:
  GroupCommands() {
    BidSlots rows;
    const DateTime end(2026, 7, 1, 13, 0, 0);
    for (int i = 0; i < 3; ++i) {
      BidSlot& slot = rows[static_cast<std::size_t>(i)];
      slot.itemNumber = "100000000" + std::to_string(i + 1);
      slot.statusFlag = 'V';
      slot.description = std::string("Camera ") + std::to_string(i + 1) + std::string(32, ' ');
      slot.maxBidDollars = 20;
      slot.end = end + DateTimeSpan(std::int64_t{90} * i);
      slot.leadTime = 15;
    }
    // The fourth ends 30 s after the third: too close for the third's result.
    rows[3] = rows[2];
    rows[3].itemNumber = "1000000004";
    rows[3].end = rows[2].end + DateTimeSpan(30);
    EXPECT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));
    m_listBefore = ScratchDir::ReadFile(BidListFile::PathIn(m_scratch.Folder()));
  }

  BidsAnswer Run(const std::vector<std::string>& arguments) {
    std::string error;
    const std::optional<BidsCommand> command = ParseBidsCommand(arguments, error);
    EXPECT_TRUE(command) << error;
    BidsServices services{.siteClock = m_siteTime,
                          .site = *m_site,
                          .settings = m_settings,
                          .folder = m_scratch.Folder(),
                          .pc = m_pc,
                          .ask = {}};
    return RunBidsCommand(*command, services);
  }
  std::string Groups() const {
    return ScratchDir::ReadFile(BidGroupFile::PathIn(m_scratch.Folder()));
  }

  ScratchDir m_scratch;
  ManualPcClock m_pc{sys_days{year{2026} / July / 1} + hours{19}};
  testing::FakeSiteClock m_siteTime{m_pc};
  testing::ScriptedWebClient m_web;
  NetworkRetry m_retry{m_pc};
  Settings m_settings = testing::DefaultSettings();
  // The commands look no item up and send nothing.
  ~GroupCommands() override { EXPECT_TRUE(m_web.Requests().empty()) << "a request was sent"; }

  std::unique_ptr<AuctionSite> m_site = site::MakeAuctionSite({.web = m_web,
                                                               .settings = m_settings,
                                                               .folder = m_scratch.Folder(),
                                                               .pc = m_pc,
                                                               .retry = m_retry});
  std::string m_listBefore;
};

TEST(GroupCommandLine, group_and_ungroup_take_their_arguments) {
  std::string error;
  const std::optional<BidsCommand> group = ParseBidsCommand(
      {"group", "cameras", "1000000001", "1000000002", "--wins", "2", "--if-unknown", "skip"},
      error);
  ASSERT_TRUE(group) << error;
  EXPECT_EQ(group->verb, FindBidsVerb("group"));
  EXPECT_EQ(group->operands, (std::vector<std::string>{"cameras", "1000000001", "1000000002"}));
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
  const Case cases[] = {
      {{"group", "cameras"}, "group takes at least 2 arguments (G ITEM...)"},
      {{"ungroup"}, "ungroup takes at least 1 argument (ITEM...)"},
      {{"group", "g", "1000000001", "--wins", "0"}, "the wins must be 1 to 5 (got \"0\")"},
      {{"group", "g", "1000000001", "--wins"}, "--wins needs a number"},
      {{"group", "g", "1000000001", "--if-unknown", "maybe"},
       "--if-unknown takes bid or skip (got \"maybe\")"},
      {{"list", "--wins", "2"}, "--wins belongs to group, not to list"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseBidsCommand(c.arguments, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(GroupCommands, group_list_status_and_ungroup) {
  BidsAnswer answer = Run({"group", "cameras", "1000000001", "1000000002", "--wins", "1"});
  ASSERT_EQ(answer.status, 0) << answer.err;
  EXPECT_EQ(Groups(), "group=cameras\twins=1\tif-unknown=bid\titems=1000000001,1000000002\n");
  EXPECT_NE(answer.out.find("1  1000000001       20.00  2026-07-01 13:00:00  Camera 1  GROUP "
                            "cameras\n"),
            std::string::npos)
      << answer.out;
  EXPECT_NE(answer.out.find("3  1000000003       20.00  2026-07-01 13:03:00  Camera 3\n"),
            std::string::npos)
      << answer.out;

  // Added to the group, with the setting for an unknown result; the warning names the rows
  // too close together.
  answer = Run({"--json", "group", "cameras", "1000000003", "1000000004", "--if-unknown", "skip"});
  ASSERT_EQ(answer.status, 0) << answer.out;
  const nlohmann::json out = nlohmann::json::parse(answer.out);
  EXPECT_EQ(out["message"],
            "GROUP cameras CANNOT WORK: ITEM 1000000004 ENDS TOO SOON AFTER ITEM "
            "1000000003");
  EXPECT_EQ(out["rows"][0]["group"], "cameras");
  EXPECT_EQ(out["rows"][4]["item"], nullptr);
  EXPECT_EQ(out["groups"], nlohmann::json::parse(R"([{"name":"cameras","wins":1,
      "if_unknown":"skip","items":["1000000001","1000000002","1000000003","1000000004"]}])"));

  answer = Run({"--json", "status"});
  EXPECT_EQ(nlohmann::json::parse(answer.out)["next_bid"]["group"], "cameras") << answer.out;

  // Ungrouped rows leave their group; the bid list itself is never touched.
  answer = Run({"ungroup", "1000000001", "1000000004"});
  ASSERT_EQ(answer.status, 0) << answer.err;
  EXPECT_EQ(Groups(), "group=cameras\twins=1\tif-unknown=skip\titems=1000000002,1000000003\n");
  EXPECT_EQ(ScratchDir::ReadFile(BidListFile::PathIn(m_scratch.Folder())), m_listBefore);
  // A group none of whose items is listed any more is forgotten at the next change.
  ASSERT_EQ(Run({"group", "lenses", "1000000001"}).status, 0);
  ASSERT_TRUE(BidListFile::Modify(m_scratch.Folder(), BlankRowForm::Long,
                                  [](BidSlots& rows) { rows[0] = BidSlot{}; }));
  ASSERT_EQ(Run({"ungroup", "1000000002"}).status, 0);
  EXPECT_EQ(Groups(), "group=cameras\twins=1\tif-unknown=skip\titems=1000000003\n");
}

TEST_F(GroupCommands, refusals_leave_the_groups_as_they_were) {
  ASSERT_EQ(Run({"group", "cameras", "1000000001", "1000000002"}).status, 0);
  const std::string before = Groups();
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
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
  const BidsAnswer answer = Run({"group", "cameras", "1000000003"});
  EXPECT_EQ(answer.err, "kestrim-bids: UNABLE TO READ groups.txt\n");
  EXPECT_EQ(Groups().size(), 70U * 1024);
  EXPECT_NE(Run({"list"}).out.find("UNABLE TO READ groups.txt\n"), std::string::npos);
}

}  // namespace group_commands_test
}  // namespace kestrim::bids
