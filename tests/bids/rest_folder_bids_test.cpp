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

#include "bid_entry/folder_item_lookup.h"
#include "bid_list_format_guard.h"
#include "bids/bids_runner.h"
#include "common/web_client_factory.h"
#include "fake_site_clock.h"
#include "practice_site.h"
#include "rest/rest_account.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"

namespace kestrim::bids {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_folder_bids_test {

using namespace std::chrono;
using testing::ScratchDir;

// 2026-07-01 12:00:00 PDT.
const PcClock::TimePoint kStart = sys_days{year{2026} / July / 1} + hours{19};

class RestFolderBids : public testing::InScratchDir {
 protected:
  RestFolderBids() {
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::BidEntry, m_settings);
    m_siteTime.fixed = m_site.SiteNow();
    rest::WriteRestAccount(m_scratch.Path(), {.clientId = "demo-client",
                                              .ruName = "demo-runame",
                                              .environment = rest::RestEnvironment::Sandbox,
                                              .secrets = rest::SecretStoreKind::File,
                                              .refreshExpires = kStart + hours{24 * 365}});
    rest::MakeFileSecretStore(m_scratch.Path())
        ->Store(rest::SecretKind::ClientSecret, "demo-secret");
    // As kestrim-bids' start-up does.
    const SiteProtocolKind protocol = ProtocolOfFolder(m_scratch.Path());
    BidListFile::UseFormat(BidListFormatOf(protocol));
    m_lookup = std::make_unique<bid_entry::FolderItemLookup>(protocol, m_scratch.Folder(), *m_web,
                                                             m_settings, m_pc, m_retry);
  }

  BidsAnswer Run(const std::vector<std::string>& arguments) {
    std::string error;
    const std::optional<BidsCommand> command = ParseBidsCommand(arguments, error);
    EXPECT_TRUE(command) << error;
    BidsServices services{.siteClock = m_siteTime,
                          .lookup = m_lookup->Source(),
                          .web = *m_web,
                          .retry = m_retry,
                          .settings = m_settings,
                          .folder = m_scratch.Folder(),
                          .pc = m_pc,
                          .ask = {}};
    return RunBidsCommand(*command, services);
  }

  int BrowseRequests() const {
    const auto log = m_site.RequestLog();
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const auto& entry) { return entry.request == "browse_item"; }));
  }

  testing::BidListFormatGuard m_format{kClassicBidList};
  ManualPcClock m_pc{kStart};
  sandbox::PracticeSite m_site{sandbox::Scenario::Demo(), m_pc, {.workFolder = m_scratch.Path()}};
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  testing::FakeSiteClock m_siteTime{m_pc};
  NetworkRetry m_retry{m_pc};
  std::unique_ptr<bid_entry::FolderItemLookup> m_lookup;
};

TEST_F(RestFolderBids, add_list_and_remove_twelve_digit_items) {
  const BidsAnswer added = Run({"add", "110000000001", "30", "--lead", "9"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find("ROW ITEM             MAX BID  ENDS (SITE TIME)"), std::string::npos)
      << added.out;
  EXPECT_NE(added.out.find("1  110000000001       30.00  "), std::string::npos) << added.out;
  EXPECT_EQ(Run({"add", "1000000002", "40"}).status, 0);
  EXPECT_EQ(BrowseRequests(), 2);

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
  EXPECT_TRUE(file.starts_with("110000000001Brass ship clock, working order")) << file;
  EXPECT_NE(file.find("\r\n1000000002  Vintage fountain pen with case"), std::string::npos) << file;

  EXPECT_EQ(Run({"remove", "110000000001"}).status, 0);
  EXPECT_TRUE(ScratchDir::ReadFile(m_scratch.File("bid-rest.txt"))
                  .starts_with(std::string(102, ' ') + "^\r\n"));
  EXPECT_EQ(Run({"remove", "1000000002"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(m_scratch.File("bid.txt")));
}

}  // namespace rest_folder_bids_test
}  // namespace kestrim::bids
