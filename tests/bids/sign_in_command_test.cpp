// kestrim-bids sign-in through the folder's site, in a classic and in a REST folder: the pair is
// asked for, checked with KESTRIM PW's one sign-in request and stored in wor.txt; a pair the
// site rejects is refused and nothing is stored.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bids/bids_runner.h"
#include "common/credential_file.h"
#include "default_settings.h"
#include "fake_site_clock.h"
#include "rest/rest_account.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/classic/sign_in_check.h"
#include "site/folder_site.h"

namespace kestrim::bids {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace sign_in_command_test {

using namespace std::chrono;
using testing::ScratchDir;

const PcClock::TimePoint kNow = sys_days{year{2026} / July / 1} + hours{19};

// The compiled-in settings with the item host, where the check goes, on a test name.
Settings ItemHostSettings() {
  Settings settings = testing::DefaultSettings();
  settings.ebayItemHost = "items.test";
  return settings;
}

// Each sign-in runs in the same scratch folder and adds to the same web client and prompt record,
// so a test with several cases clears them or counts from where the last case ended. m_siteTime
// and m_retry take m_pc, which has to be declared above them.
class SignInCommand : public testing::InScratchDir {
 protected:
  struct Asked {
    std::string prompt;
    bool secret = false;
  };

  // Runs sign-in in a folder of `protocol` on its site, as kestrim-bids' start-up makes it.
  BidsAnswer SignIn(SiteProtocolKind protocol, const std::vector<std::string>& arguments) {
    // The account is written without a client secret: sign-in sends its one request to the item
    // host.
    if (protocol == SiteProtocolKind::Rest) {
      rest::WriteRestAccount(m_scratch.Path(), {.clientId = "demo-client",
                                                .ruName = "demo-runame",
                                                .environment = rest::RestEnvironment::Sandbox,
                                                .secrets = rest::SecretStoreKind::File,
                                                .refreshExpires = kNow + hours{24}});
    }
    // Set for each call and not found from the folder: the account a REST case wrote is still
    // there when the next classic case runs.
    m_scratch.SetProtocol(protocol);
    // Made after the protocol is set, and kept until the command has run on it.
    const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite({.web = m_web,
                                                                     .settings = m_settings,
                                                                     .folder = m_scratch.Folder(),
                                                                     .pc = m_pc,
                                                                     .retry = m_retry});
    std::string error;
    const std::optional<BidsCommand> command = ParseBidsCommand(arguments, error);
    EXPECT_TRUE(command) << error;
    BidsServices services{.siteClock = m_siteTime,
                          .site = *site,
                          .settings = m_settings,
                          .folder = m_scratch.Folder(),
                          .pc = m_pc,
                          .ask = [this](const std::string& prompt, bool secret) {
                            m_asked.push_back({prompt, secret});
                            // The password holds an ampersand, which would end the pass field of
                            // the query if it were sent unescaped.
                            return std::optional<std::string>(secret ? "a&b" : "ann");
                          }};
    return RunBidsCommand(*command, services);
  }

  ManualPcClock m_pc{kNow};
  testing::FakeSiteClock m_siteTime{m_pc};
  testing::ScriptedWebClient m_web{{.unserved = testing::ScriptedWebClient::Unserved::TestError}};
  NetworkRetry m_retry{m_pc};
  Settings m_settings = ItemHostSettings();
  std::vector<Asked> m_asked;
};

TEST_F(SignInCommand, the_pair_is_checked_with_the_one_request_and_stored_in_either_protocol) {
  struct Case {
    const char* name;
    SiteProtocolKind protocol;
    std::string page;  // one line
    bool json;
    int status;
    std::string out;
    std::string err;
  };
  // Both protocols meet both answers. The accepted REST case also runs with --json, where the
  // message goes into an object on one line; rejections leave standard output empty.
  const Case cases[] = {
      {.name = "classic, accepted",
       .protocol = SiteProtocolKind::Classic,
       .page = "<h1>Welcome to eBay</h1>",
       .json = false,
       .status = 0,
       .out = "SIGN-IN DETAILS SAVED FOR ann\n",
       .err = ""},
      {.name = "REST, accepted",
       .protocol = SiteProtocolKind::Rest,
       .page = "<h1>Welcome to eBay</h1>",
       .json = true,
       .status = 0,
       .out = R"({"message":"SIGN-IN DETAILS SAVED FOR ann","ok":true})"
              "\n",
       .err = ""},
      {.name = "classic, rejected",
       .protocol = SiteProtocolKind::Classic,
       .page = "<p>not valid</p>",
       .json = false,
       .status = kBidsRefusedExitStatus,
       .out = "",
       .err = "kestrim-bids: INVALID USERID OR PASSWORD\n"},
      {.name = "REST, rejected",
       .protocol = SiteProtocolKind::Rest,
       .page = "<p>not valid</p>",
       .json = false,
       .status = kBidsRefusedExitStatus,
       .out = "",
       .err = "kestrim-bids: INVALID USERID OR PASSWORD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case leaves its wor.txt behind; if it stayed, the check below that a rejected
    // pair stores nothing would fail.
    std::filesystem::remove(m_scratch.File(CredentialFile::kFileName));
    m_asked.clear();
    // The retry state outlives a case and is cleared so that each one starts alike.
    m_retry.Clear();
    m_web.AddPage(c.page + "\n");
    // Urls() keeps growing over the cases, from 2 to 3 in the third one, so each case counts from
    // here.
    const std::size_t sentBefore = m_web.Urls().size();
    std::vector<std::string> arguments = {"sign-in"};
    // --json may stand after the command word as well as before it.
    if (c.json) arguments.emplace_back("--json");
    const BidsAnswer answer = SignIn(c.protocol, arguments);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.out, c.out);
    EXPECT_EQ(answer.err, c.err);
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0].prompt, "EBAY USER ID: ");
    EXPECT_FALSE(m_asked[0].secret);
    EXPECT_EQ(m_asked[1].prompt, "EBAY PASSWORD: ");
    EXPECT_TRUE(m_asked[1].secret);
    // One request whatever the answer: a rejection is not tried again.
    ASSERT_EQ(m_web.Urls().size(), sentBefore + 1);
    // The check goes to the item host in a REST folder too, and a&b goes out as a%26b.
    EXPECT_EQ(m_web.Urls().back(),
              "https://items.test/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome"
              "&userid=ann&pass=a%26b");
    // The page went in with a line feed, and its copy on disk ends with CR LF.
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(site::kAnswerCopyFileName)), c.page + "\r\n");
    if (c.status == 0) {
      // Read back with the key from the same settings, so the pair must survive being stored,
      // ampersand and all.
      const CredentialRead stored =
          CredentialFile::Read(m_scratch.Folder(), m_settings.credentialKey);
      EXPECT_EQ(stored.userId, "ann");
      EXPECT_EQ(stored.password, "a&b");
    } else {
      EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
    }
  }
  // No page is left over from the four cases.
  EXPECT_TRUE(m_web.ScriptUsedUp());
}

}  // namespace sign_in_command_test
}  // namespace kestrim::bids
