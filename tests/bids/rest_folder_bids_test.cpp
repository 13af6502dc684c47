// kestrim-bids in a REST data folder, against the practice site's REST API on 127.0.0.1: an
// added item is checked through Browse, twelve-digit items are listed whole, the rows go to
// bid-rest.txt and bid.txt is never made.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bids/bids_runner.h"
#include "common/web_client_factory.h"
#include "fake_site_clock.h"
#include "practice_site.h"
#include "rest/rest_account.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"
#include "site/folder_site.h"

namespace kestrim::bids {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_folder_bids_test {

using namespace std::chrono;
using testing::ScratchDir;

// 2026-07-01 12:00:00 PDT.
const PcClock::TimePoint kStart = sys_days{year{2026} / July / 1} + hours{19};

// Runs kestrim-bids commands in-process against the practice site. Members are built in the order
// they are declared and destroyed in reverse: m_site, m_siteTime and m_retry take m_pc, so the
// clock has to stay above them, and m_lookup is made from the web client, settings and retry, so
// it stays last.
class RestFolderBids : public testing::InScratchDir {
 protected:
  RestFolderBids() {
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::BidEntry, m_settings);
    m_siteTime.fixed = m_site.SiteNow();
    // The account and the client secret go into the folder before ProtocolOfFolder looks at it, so
    // the protocol is found from the folder's contents and not chosen by the test. The secret is
    // stored by the same File kind that the account names.
    rest::WriteRestAccount(m_scratch.Path(), {.clientId = "demo-client",
                                              .ruName = "demo-runame",
                                              .environment = rest::RestEnvironment::Sandbox,
                                              .secrets = rest::SecretStoreKind::File,
                                              .refreshExpires = kStart + hours{24 * 365}});
    rest::MakeFileSecretStore(m_scratch.Path())
        ->Store(rest::SecretKind::ClientSecret, "demo-secret");
    // As kestrim-bids' start-up does.
    const SiteProtocolKind protocol = ProtocolOfFolder(m_scratch.Path());
    m_scratch.SetProtocol(protocol);
    m_lookup = site::MakeAuctionSite({.web = *m_web,
                                      .settings = m_settings,
                                      .folder = m_scratch.Folder(),
                                      .pc = m_pc,
                                      .retry = m_retry});
    m_lookup->LookupProblem();
  }

  // Parses the arguments as typed after the program's name and runs the command on the fixture's
  // site, giving back status, output and error text. ask is empty, so this suits commands that
  // need nothing from the user, unlike sign-in.
  BidsAnswer Run(const std::vector<std::string>& arguments) {
    std::string error;
    const std::optional<BidsCommand> command = ParseBidsCommand(arguments, error);
    EXPECT_TRUE(command) << error;
    BidsServices services{.siteClock = m_siteTime,
                          .site = *m_lookup,
                          .settings = m_settings,
                          .folder = m_scratch.Folder(),
                          .pc = m_pc,
                          .ask = {}};
    return RunBidsCommand(*command, services);
  }

  // The log runs on from the site's start, so this is a total: a test compares it with a count it
  // took earlier or with the number of adds so far.
  int BrowseRequests() const {
    const auto log = m_site.RequestLog();
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const auto& entry) { return entry.request == "browse_item"; }));
  }

  ManualPcClock m_pc{kStart};
  sandbox::PracticeSite m_site{sandbox::Scenario::Demo(), m_pc, {.workFolder = m_scratch.Path()}};
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  testing::FakeSiteClock m_siteTime{m_pc};
  NetworkRetry m_retry{m_pc};
  std::unique_ptr<AuctionSite> m_lookup;
};

TEST_F(RestFolderBids, add_list_and_remove_twelve_digit_items) {
  const BidsAnswer added = Run({"add", "110000000001", "30", "--lead", "9"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find("ROW ITEM             MAX BID  ENDS (SITE TIME)"), std::string::npos)
      << added.out;
  EXPECT_NE(added.out.find("1  110000000001       30.00  "), std::string::npos) << added.out;
  EXPECT_EQ(Run({"add", "1000000002", "40"}).status, 0);
  EXPECT_EQ(BrowseRequests(), 2);

  // Twelve digits pass the item number rule, so this refusal comes from the site's answer.
  const BidsAnswer unknown = Run({"add", "119999999999", "5"});
  EXPECT_EQ(unknown.status, kBidsRefusedExitStatus);
  EXPECT_EQ(unknown.err, "kestrim-bids: ITEM 119999999999 NOT LISTED ON EBAY\n");

  const BidsAnswer listed = Run({"--json", "list"});
  const nlohmann::json rows = nlohmann::json::parse(listed.out)["rows"];
  EXPECT_EQ(rows[0]["item"], "110000000001");
  EXPECT_EQ(rows[0]["description"], "Brass ship clock, working order");
  EXPECT_EQ(rows[1]["item"], "1000000002");
  EXPECT_EQ(rows[0]["lead_time"], 9);

  const std::string file = ScratchDir::ReadFile(m_scratch.File("bid-rest.txt"));
  // The item field is twelve wide, so the description follows 110000000001 at once and 1000000002
  // after two blanks.
  EXPECT_TRUE(file.starts_with("110000000001Brass ship clock, working order")) << file;
  EXPECT_NE(file.find("\r\n1000000002  Vintage fountain pen with case"), std::string::npos) << file;

  EXPECT_EQ(Run({"remove", "110000000001"}).status, 0);
  // Removing blanks the row in its place, 102 spaces and a caret against the classic format's 100,
  // and the second row does not move up.
  EXPECT_TRUE(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt"))
                  .starts_with(std::string(102, ' ') + "^\r\n"));
  EXPECT_EQ(Run({"remove", "1000000002"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(m_scratch.File("bid.txt")));
}

// The lead time follows the one field rule: a value the reader would refuse is refused here with
// the window's words and status 1, before any lookup, and nothing is written; none given in a
// new folder is the window's 15.
TEST_F(RestFolderBids, lead_times_follow_the_field_rule_and_default_to_15) {
  const BidsAnswer added = Run({"--json", "add", "110000000001", "30"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(nlohmann::json::parse(added.out)["rows"][0]["lead_time"], 15) << added.out;
  const std::string before = ScratchDir::ReadFile(m_scratch.File("bid-rest.txt"));
  EXPECT_NE(before.find("V^30^0^"), std::string::npos) << before;
  // The row's last number is the lead time, and four blank rows follow, which makes up the five
  // rows of a list.
  EXPECT_TRUE(before.ends_with("^15^\r\n" + std::string(102, ' ') + "^\r\n" +
                               std::string(102, ' ') + "^\r\n" + std::string(102, ' ') + "^\r\n" +
                               std::string(102, ' ') + "^\r\n"))
      << before;
  const int lookups = BrowseRequests();

  // The first two would change the row already there, the third would add a second one. 100 is one
  // past the limit. Comparing the whole file shows that neither happened.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"lead", "100"},
                                                    {"lead", "99999"},
                                                    {"add", "1000000002", "40", "--lead", "100"}}) {
    const BidsAnswer refused = Run(arguments);
    EXPECT_EQ(refused.status, kBidsRefusedExitStatus) << arguments[1];
    EXPECT_EQ(refused.err, "kestrim-bids: SECONDS BEFORE BID MUST BE 0 TO 99\n") << arguments[1];
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt")), before) << arguments[1];
  }
  // An unchanged count shows that the refused add was stopped before its Browse request.
  EXPECT_EQ(BrowseRequests(), lookups);
  // 99 is the top of the range; lead changes the row that is already listed, from 15 to 99.
  EXPECT_EQ(Run({"lead", "99"}).status, 0);
  EXPECT_EQ(nlohmann::json::parse(Run({"--json", "list"}).out)["rows"][0]["lead_time"], 99);
}

// A row that cannot be read is listed as such, named on standard error, never taken for a free
// row or removed, and kept byte for byte while the other rows change.
TEST_F(RestFolderBids, an_unreadable_row_is_named_and_kept_byte_for_byte) {
  // The NULs are built with a count because a literal would end at the first one. The row breaks
  // more than one rule: the item number has no digits and the lead time 100 is past 99.
  const std::string damaged = std::string(12, '\0') + "Brass ship clock^25^5^2026^7^1^12^0^0^100^";
  ScratchDir::WriteFile(m_scratch.File("bid-rest.txt"),
                        damaged + "\r\n" + std::string(102, ' ') + "^\r\n");
  const std::string told = "kestrim-bids: ROW 1 OF bid-rest.txt CANNOT BE READ - KEPT AS IT IS\n";

  const BidsAnswer listed = Run({"list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, told);
  EXPECT_NE(listed.out.find("\n1  CANNOT BE READ - KEPT AS IT IS\n2  -\n"), std::string::npos)
      << listed.out;
  const nlohmann::json json = nlohmann::json::parse(Run({"--json", "list"}).out);
  // JSON keeps the row in its place with a null item, and the warning comes without the program's
  // name and line end.
  EXPECT_EQ(json["rows"][0]["unreadable"], true);
  EXPECT_TRUE(json["rows"][0]["item"].is_null());
  EXPECT_EQ(json["warning"], "ROW 1 OF bid-rest.txt CANNOT BE READ - KEPT AS IT IS");

  // Row 1 shows no item, yet it is not free: the new item has to go to row 2.
  const BidsAnswer added = Run({"add", "110000000001", "30"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, told);
  EXPECT_NE(added.out.find("\n2  110000000001       30.00  "), std::string::npos) << added.out;
  const BidsAnswer removed = Run({"remove", "1"});
  EXPECT_EQ(removed.status, kBidsRefusedExitStatus);
  EXPECT_EQ(removed.err, told);
  // The add and this change have each rewritten the list by the time the damaged bytes are
  // compared.
  EXPECT_EQ(Run({"lead", "20"}).status, 0);
  EXPECT_TRUE(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt"))
                  .starts_with(damaged + "\r\n"
                                         "110000000001"));
}

}  // namespace rest_folder_bids_test
}  // namespace kestrim::bids
