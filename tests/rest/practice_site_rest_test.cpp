// The REST engines with the real libcurl client against the practice site on loopback: the
// whole connect flow from the consent address to the tokens, a twelve-digit item looked up
// and bid on, outcomes that follow the auction model, and exactly one request at the fire
// instant in the site's log.

#include <gtest/gtest.h>

#include <memory>

#include "common/settings.h"
#include "common/text_encoding.h"
#include "common/web_client_factory.h"
#include "platform/dialog/headless_backend.h"
#include "platform/program_exit.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "rest/browse_item_lookup.h"
#include "rest/connect_account.h"
#include "rest/offer_bid.h"
#include "scratch_dir.h"
#include "site/rest/rest_bid_protocol.h"
#include "site_client.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace practice_site_rest_test {

using namespace std::chrono;
using sandbox::PracticeSite;
using sandbox::Scenario;

// 2026-07-01 12:00:00 PDT.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;
// The client id, the secret and the redirect name must match those of the demo scenario, or the
// site refuses the token requests.
const Keyset kDemoKeyset{"demo-client", "demo-secret", "demo-runame"};

// Runs the practice site and the REST client parts on one manual clock, so that expiry times and
// auction ends can be compared exactly and time moves only when a test advances it.
class PracticeSiteRestTest : public kestrim::testing::InScratchDir {
 protected:
  // Each step feeds the next: the started site gives its environment, the settings are read from
  // that, and the web client and the host names come from the settings. That chain is what points
  // the real client at loopback.
  void SetUp() override {
    m_site = std::make_unique<PracticeSite>(
        Scenario::Demo(), m_clock, sandbox::PracticeSiteOptions{.workFolder = m_scratch.Path()});
    m_site->Start();
    m_environment = m_site->Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::Bidder, m_settings);
    m_hosts = HostsFor(m_settings, RestEnvironment::Sandbox);
    m_oauth = std::make_unique<OAuthClient>(*m_web, m_hosts, m_clock);
  }

  // The user's part: open the consent address, sign in and agree; the address the browser
  // lands on is what they paste.
  std::string Consent(const std::string& consentUrl, const std::string& decision = "accept") {
    // The answer is a redirect that is not followed. Its location is what the browser's address
    // bar would show, with the state and, after a consent, the code.
    const auto answer = sandbox::AnswerConsentPage(m_environment, consentUrl, decision);
    EXPECT_EQ(answer.status, 302);
    return answer.location;
  }

  // Runs the whole consent: the state put into the consent address must come back in the pasted
  // one before its code is exchanged for tokens. The checks are EXPECTs because a gtest ASSERT
  // returns without a value and cannot stand in a function that returns one.
  Tokens Connect() {
    const std::string state = NewState();
    const PastedAddress pasted =
        ReadPastedAddress(Consent(AuthorizeUrl(m_hosts, kDemoKeyset, state)), state);
    EXPECT_EQ(pasted.failure, ConnectFailure::None);
    const TokenOutcome outcome = m_oauth->ExchangeCode(kDemoKeyset, pasted.code);
    EXPECT_EQ(outcome.failure, ConnectFailure::None) << outcome.detail;
    return outcome.tokens;
  }

  // Counts log entries whose request name matches exactly. Tests take the count before and after a
  // step, so requests made while connecting do not disturb the result.
  std::size_t Count(const std::string& request) const {
    std::size_t count = 0;
    for (const auto& entry : m_site->RequestLog()) count += entry.request == request ? 1 : 0;
    return count;
  }

  // Members are destroyed in reverse order, so the OAuth client goes before the web client and
  // hosts it was built with, and the clock outlasts them all.
  ManualPcClock m_clock{kStart};
  std::unique_ptr<PracticeSite> m_site;
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  RestHosts m_hosts;
  std::unique_ptr<OAuthClient> m_oauth;
};

TEST_F(PracticeSiteRestTest, connect_flow_gets_tokens_and_a_declined_consent_gets_none) {
  const Tokens tokens = Connect();
  EXPECT_FALSE(tokens.accessToken.empty());
  // 47,304,000 s are 547.5 days. Exact equality holds because the manual clock has not moved since
  // the exchange.
  EXPECT_EQ(tokens.refreshExpires, kStart + 47304000s);
  EXPECT_EQ(m_oauth->Refresh(kDemoKeyset, tokens.refreshToken).failure, ConnectFailure::None);

  const std::string state = NewState();
  // A declined consent also lands on an address with the state. The state is checked first: with
  // another state the same address reads as a mismatch, not as a refusal by the user.
  const std::string declined = Consent(AuthorizeUrl(m_hosts, kDemoKeyset, state), "decline");
  EXPECT_EQ(ReadPastedAddress(declined, state).failure, ConnectFailure::Declined);
  EXPECT_EQ(ReadPastedAddress(declined, NewState()).failure, ConnectFailure::StateMismatch);

  // A wrong secret and a withdrawn consent must stay apart: the first is InvalidClient, a fault of
  // the keyset, the second InvalidGrant, which only a new consent cures. Revoking comes last
  // because it ends the token the earlier checks use.
  const Keyset wrongSecret{"demo-client", "not-the-secret", "demo-runame"};
  EXPECT_EQ(m_oauth->Refresh(wrongSecret, tokens.refreshToken).failure,
            ConnectFailure::InvalidClient);
  m_site->RevokeTokens();
  EXPECT_EQ(m_oauth->Refresh(kDemoKeyset, tokens.refreshToken).failure,
            ConnectFailure::InvalidGrant);
}

TEST_F(PracticeSiteRestTest, twelve_digit_item_goes_from_lookup_to_bid) {
  NetworkRetry retry{m_clock};
  AppTokenCache appTokens;
  BrowseItemLookup lookup(*m_web, *m_oauth, appTokens, kDemoKeyset, m_hosts, m_clock, retry);
  const RestItem item = lookup.Lookup("110000000001", m_site->SiteNow());
  ASSERT_EQ(item.outcome, RestLookupOutcome::Ok);
  EXPECT_EQ(item.description, FitToBytes("Brass ship clock, working order", 40));
  // The site knows the same auction by a ten-digit and a twelve-digit number. The lookup asked
  // with the long one, and the end is compared with the record under the short one.
  EXPECT_EQ(item.endTime, m_site->FindAuction("1000000001")->end);

  UserTokenKeeper keeper(*m_oauth, kDemoKeyset, m_clock, Connect().refreshToken,
                         kStart + 47304000s);
  // The token is fetched ahead for a time 180 s on, as the bidder does before a bid.
  // AccessTokenFor only reads it afterwards.
  ASSERT_EQ(keeper.EnsureValidUntil(kStart + 180s).failure, ConnectFailure::None);
  // Taken after the connect and the refresh, so any later growth would be a token request made by
  // the bid itself.
  const std::size_t tokenRequests = Count("oauth_token");

  OfferBid offer(*m_web, m_hosts);
  const auto token = keeper.AccessTokenFor(m_clock.UtcNow());
  ASSERT_TRUE(token);
  struct Case {
    std::string item;
    int dollars;
    const char* text;
  } cases[] = {
      {"110000000001", 5, "ITEM 110000000001 MAX BID TO LOW"},
      {"110000000001", 25, "SUCCESSFUL BID ON ITEM 110000000001"},
      {"110000000002", 40, "YOU WERE OUTBIDDED ON ITEM 110000000002"},
  };
  // The order matters for the first item: the bid of 5 is refused and leaves the auction as it
  // was, then the 25 takes the lead, which the high bidder check after the loop reads.
  for (const Case& c : cases) {
    const std::size_t placements = Count("place_proxy_bid");
    const RestBidResult result = offer.Place({c.item, c.dollars, 0, *token});
    EXPECT_EQ(RestOutcomeText(result, c.item), c.text);
    EXPECT_EQ(Count("place_proxy_bid"), placements + 1);  // exactly one at the fire instant
  }
  EXPECT_EQ(m_site->FindAuction("1000000001")->highBidder, "demo");
  EXPECT_EQ(Count("oauth_token"), tokenRequests);  // no token request on the bid's path

  // Three minutes on, the first item has ended while the access token still works, so the answer
  // is the late text and not a call to connect again.
  m_clock.Advance(180s);
  EXPECT_EQ(RestOutcomeText(offer.Place({"110000000001", 30, 0, *token}), "110000000001"),
            "ITEM 110000000001 BID PLACED LATE - INCREASE SUBMIT TIME ");
  // Revoking reaches the access token already in hand too: the site refuses the bid itself, with
  // no refresh in between.
  m_site->RevokeTokens();
  EXPECT_EQ(RestOutcomeText(offer.Place({"110000000003", 30, 0, *token}), "110000000003"),
            std::string(kConnectAgainMessage));
}

TEST_F(PracticeSiteRestTest, no_secret_reaches_the_site_log) {
  const Tokens tokens = Connect();
  // Connecting has sent the password, the client secret and the tokens through the site. Each log
  // line is searched in the form in which it is written out.
  for (const auto& entry : m_site->RequestLog()) {
    const std::string line = sandbox::ToJsonLine(entry);
    for (const std::string& secret : {std::string("demo-secret"), std::string("demo-pass"),
                                      tokens.refreshToken, tokens.accessToken}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

TEST_F(PracticeSiteRestTest, connected_folder_bids_through_the_rest_protocol) {
  RecordingLauncher launcher;
  // With a last argument that answers false the secrets go to the folder's file, which the success
  // message below names.
  ConnectAccount connect(*m_web, m_clock, m_settings, m_scratch.Path(), launcher,
                         [] { return false; });
  std::string refusal;
  EXPECT_EQ(
      connect.Begin({Keyset{"demo-client", "", "demo-runame"}, RestEnvironment::Sandbox}, refusal),
      std::nullopt);
  EXPECT_FALSE(refusal.empty());
  const auto address = connect.Begin({kDemoKeyset, RestEnvironment::Sandbox}, refusal);
  ASSERT_TRUE(address);
  EXPECT_EQ(launcher.opened, std::vector<std::string>{*address});

  // A pasted address without a code, or from another attempt, stores nothing.
  const std::string landed = Consent(*address);
  // The cut keeps the state and drops the code, so this fails for the missing code and not for the
  // state.
  const std::string withoutCode = landed.substr(0, landed.find("&code="));
  EXPECT_EQ(connect.Finish(withoutCode).message, ConnectFailureText(ConnectFailure::NoCode));
  EXPECT_EQ(connect.Finish("https://www.sandbox.test/connected?state=other&code=x").message,
            ConnectFailureText(ConnectFailure::StateMismatch));
  // Neither failed Finish changed the folder, and neither ended the attempt: the full address is
  // still accepted next.
  EXPECT_EQ(ProtocolOfFolder(m_scratch.Path()), SiteProtocolKind::Classic);

  const ConnectResult connected = connect.Finish(landed);
  ASSERT_TRUE(connected.connected) << connected.message;
  EXPECT_EQ(connected.message,
            "EBAY ACCOUNT CONNECTED - " + SecretStoreDescription(SecretStoreKind::File));
  EXPECT_EQ(ProtocolOfFolder(m_scratch.Path()), SiteProtocolKind::Rest);
  // The account file holds no secret.
  const std::string accountFile =
      kestrim::testing::ScratchDir::ReadFile(m_scratch.Path() / kRestAccountFileName);
  EXPECT_EQ(accountFile.find("demo-secret"), std::string::npos);
  EXPECT_EQ(accountFile.find("v^1.1"), std::string::npos);

  // The protocol gets only the folder, so it has to find the account and the secrets that Finish
  // stored there.
  RestBidProtocol protocol(*m_web, m_clock, m_settings, m_scratch.Path());
  EXPECT_EQ(protocol.LoadCredentials(), "");
  EXPECT_EQ(protocol.CheckCredentials(), "");
  EXPECT_EQ(protocol.ConnectionUrls(),
            std::vector<std::string>{"https://" + m_settings.ebayApiHost + "/"});
  // PrepareBid takes a UTC time because token expiry is wall time. PlaceBid takes its limit on the
  // boot clock. The token count is read between the two, so the bid must manage with the token
  // prepared here.
  EXPECT_EQ(protocol.PrepareBid(m_clock.UtcNow() + 60s), "");
  const std::size_t tokenRequests = Count("oauth_token");
  const SiteBidOutcome outcome =
      protocol.PlaceBid("110000000001", Money{20, 0}, m_clock.BootNow() + 30s, nullptr);
  EXPECT_EQ(outcome.statusText, "SUCCESSFUL BID ON ITEM 110000000001");
  EXPECT_TRUE(outcome.historyFields.starts_with("proxyBidId=")) << outcome.historyFields;
  EXPECT_EQ(Count("oauth_token"), tokenRequests);
  EXPECT_EQ(Count("place_proxy_bid"), 1u);

  // Consent withdrawn: the next load of the list says so, long before a bid, and so does the
  // preparation of the bid.
  m_site->RevokeTokens();
  // After two hours PrepareBid cannot go on with the token it held; it needs a refresh, which the
  // withdrawn consent refuses.
  m_clock.Advance(7200s);
  // A new instance holds no token from before, as when the list is loaded again, so it meets the
  // refusal at once.
  RestBidProtocol reloaded(*m_web, m_clock, m_settings, m_scratch.Path());
  EXPECT_EQ(reloaded.LoadCredentials(), kConnectAgainMessage);
  EXPECT_EQ(reloaded.CheckCredentials(), kConnectAgainMessage);
  EXPECT_EQ(protocol.PrepareBid(m_clock.UtcNow() + 60s), kConnectAgainMessage);
  EXPECT_EQ(
      protocol.PlaceBid("110000000003", Money{20, 0}, m_clock.BootNow() + 30s, nullptr).statusText,
      kConnectAgainMessage);
  EXPECT_EQ(Count("place_proxy_bid"), 1u);  // nothing sent without a token
}

}  // namespace practice_site_rest_test
}  // namespace kestrim::rest
