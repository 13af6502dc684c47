// The OAuth side of the REST mode against the scripted web client: the consent address, the
// pasted address with its state check, the token grants and every failure's words.

#include "rest/oauth_client.h"

#include <gtest/gtest.h>

#include <set>

#include "scripted_web_client.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace oauth_client_test {

using namespace std::chrono;
using kestrim::testing::ScriptedWebClient;

// This is 19:00 UTC on 1 July 2026. The manual clocks start here and move only when a test
// advances them, so expiry times can be compared as exact sums.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;
// The tests below show where each field travels: the first as client_id and Basic user, the second
// as Basic password, the third as redirect_uri.
const Keyset kKeyset{"app-1", "s3cret", "app-runame"};
// Token requests go to the first host and the consent address to the second. The scopes keep
// naming api.ebay.com even with these hosts, because a scope is an identifier and not an address
// to call.
const RestHosts kHosts{"api.test", "auth.test", "EBAY_US", "USD"};

TEST(OAuthClient, consent_address_carries_client_runame_code_response_both_scopes_and_state) {
  const std::string url = AuthorizeUrl(kHosts, kKeyset, "0123abcd");
  EXPECT_EQ(url,
            "https://auth.test/oauth2/authorize?client_id=app-1&redirect_uri=app-runame"
            "&response_type=code&scope=https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%20"
            "https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%2Fbuy.offer.auction&state=0123abcd");
  // Each state must be 32 lowercase hex digits, and the set drops duplicates, so one repeated
  // state among the twenty would leave it smaller than 20.
  std::set<std::string> states;
  for (int i = 0; i < 20; ++i) {
    const std::string state = NewState();
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos);
    states.insert(state);
  }
  EXPECT_EQ(states.size(), 20u);
}

// Runs each address through ReadPastedAddress with S1 as the expected state. The code must come
// out empty whenever a failure is reported, so a caller can't pick up a code from a rejected
// address.
TEST(OAuthClient, pasted_address_gives_its_code_only_with_the_right_state) {
  struct Case {
    const char* name;
    std::string address;
    ConnectFailure failure;
    std::string code;
  };
  // The first row shows the decoding: v%5E1.1%23i%5E1%23abc becomes v^1.1#i^1#abc. The second has
  // code before state, so the order of the parameters doesn't matter, and surrounding blanks are
  // dropped. A bare code without an address is refused even when it looks genuine, since it
  // carries no state to compare.
  const Case cases[] = {
      {"code and state",
       "https://accept.test/ok?state=S1&code=v%5E1.1%23i%5E1%23abc&expires_in=299",
       ConnectFailure::None, "v^1.1#i^1#abc"},
      {"blanks around it", "  https://accept.test/ok?code=c1&state=S1\n", ConnectFailure::None,
       "c1"},
      {"other state", "https://accept.test/ok?state=S2&code=c1", ConnectFailure::StateMismatch, ""},
      {"no state", "https://accept.test/ok?code=c1", ConnectFailure::StateMismatch, ""},
      {"no code", "https://accept.test/ok?state=S1&expires_in=299", ConnectFailure::NoCode, ""},
      {"empty code", "https://accept.test/ok?state=S1&code=", ConnectFailure::NoCode, ""},
      {"declined", "https://accept.test/ok?state=S1&error=access_denied", ConnectFailure::Declined,
       ""},
      {"no query", "https://accept.test/ok", ConnectFailure::NotAnAddress, ""},
      {"not an address", "v^1.1#i^1#abc", ConnectFailure::NotAnAddress, ""},
      {"other scheme", "ftp://accept.test/ok?state=S1&code=c1", ConnectFailure::NotAnAddress, ""},
      {"empty", "", ConnectFailure::NotAnAddress, ""},
  };
  for (const Case& c : cases) {
    const PastedAddress pasted = ReadPastedAddress(c.address, "S1");
    EXPECT_EQ(pasted.failure, c.failure) << c.name;
    EXPECT_EQ(pasted.code, c.code) << c.name;
    // The words must be empty for None and present for each failure, so both sides of the
    // comparison flip together.
    EXPECT_EQ(ConnectFailureText(pasted.failure).empty(), c.failure == ConnectFailure::None)
        << c.name;
  }
}

TEST(OAuthClient, code_exchange_sends_the_grant_with_basic_auth_and_reads_both_tokens) {
  ManualPcClock clock(kStart);
  ScriptedWebClient web;
  // The lifetimes are in seconds: 7200 is two hours and 47304000 is 547.5 days.
  web.AddReply(200, R"({"access_token":"A-1","expires_in":7200,"refresh_token":"R-1",)"
                    R"("refresh_token_expires_in":47304000,"token_type":"User Access Token"})");
  OAuthClient client(web, kHosts, clock);
  const TokenOutcome outcome = client.ExchangeCode(kKeyset, "v^1.1#i^1#abc");
  ASSERT_EQ(outcome.failure, ConnectFailure::None) << outcome.detail;
  EXPECT_EQ(outcome.tokens.accessToken, "A-1");
  // The expiry is the clock's time plus the lifetime from the answer. The clock stands still
  // during the exchange, so exact equality holds.
  EXPECT_EQ(outcome.tokens.accessExpires, kStart + 7200s);
  EXPECT_EQ(outcome.tokens.refreshToken, "R-1");
  EXPECT_EQ(outcome.tokens.refreshExpires, kStart + 47304000s);

  ASSERT_EQ(web.Sent().size(), 1u);
  const WebRequest& sent = web.Sent()[0].request;
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url, "https://api.test/identity/v1/oauth2/token");
  EXPECT_EQ(sent.basicUser, "app-1");
  EXPECT_EQ(sent.basicPassword, "s3cret");
  // The code is handed over decoded and has to be encoded again for the form body: ^ becomes %5E
  // and # becomes %23. The redirect_uri repeats the one from the consent address, as the OAuth
  // code grant requires.
  EXPECT_EQ(sent.body,
            "grant_type=authorization_code&code=v%5E1.1%23i%5E1%23abc&redirect_uri=app-runame");
  EXPECT_EQ(sent.headers,
            std::vector<std::string>{"Content-Type: application/x-www-form-urlencoded"});
  // The secret travels only as the Basic password, never in the address or the body.
  EXPECT_EQ(sent.url.find("s3cret"), std::string::npos);
  EXPECT_EQ(sent.body.find("s3cret"), std::string::npos);
}

// Each row gets its own clock, web client and OAuthClient, so no reply or state carries over from
// one failure to the next.
TEST(OAuthClient, every_failure_of_the_token_endpoint_has_its_own_words) {
  struct Case {
    const char* name;
    int status;  // 0: no answer
    std::string body;
    ConnectFailure failure;
  };
  // Status 200 alone is not success: a missing refresh token, a missing lifetime, a lifetime given
  // as the string "7200" and a body that isn't JSON all count as ServerError.
  const Case cases[] = {
      {"used or expired code", 400,
       R"({"error":"invalid_grant","error_description":"the provided authorization grant code is invalid"})",
       ConnectFailure::InvalidGrant},
      {"wrong secret", 401,
       R"({"error":"invalid_client","error_description":"client authentication failed"})",
       ConnectFailure::InvalidClient},
      {"server error", 500, "<html>oops</html>", ConnectFailure::ServerError},
      {"no network", 0, "", ConnectFailure::NoNetwork},
      {"no refresh token", 200, R"({"access_token":"A","expires_in":7200})",
       ConnectFailure::ServerError},
      {"no lifetime", 200, R"({"access_token":"A","refresh_token":"R"})",
       ConnectFailure::ServerError},
      {"lifetime of a string", 200,
       R"({"access_token":"A","expires_in":"7200","refresh_token":"R","refresh_token_expires_in":9})",
       ConnectFailure::ServerError},
      {"not JSON", 200, "access_token=A", ConnectFailure::ServerError},
  };
  std::set<std::string> texts;
  for (const Case& c : cases) {
    ManualPcClock clock(kStart);
    ScriptedWebClient web;
    // Without an answer there is no status or body to script, so the connection itself is made to
    // fail.
    if (c.status == 0) {
      web.FailNextOpen("Could not resolve host: api.test");
    } else {
      web.AddReply(c.status, c.body);
    }
    OAuthClient client(web, kHosts, clock);
    const TokenOutcome outcome = client.ExchangeCode(kKeyset, "code");
    EXPECT_EQ(outcome.failure, c.failure) << c.name;
    // The outcome keeps the HTTP status even when the body is unusable, so the malformed answers
    // still report 200, and no answer reports 0.
    EXPECT_EQ(outcome.status, c.status) << c.name;
    texts.insert(ConnectFailureText(outcome.failure));
  }
  // Eight rows fold into four texts because five of them are ServerError. A fifth text or a shared
  // one would change the count.
  EXPECT_EQ(texts.size(), 4u);  // invalid grant, invalid client, server error, no network
  EXPECT_NE(ConnectFailureText(ConnectFailure::InvalidGrant).find("CONNECT"), std::string::npos);
}

// The scripted replies are used in the order they were added, so the first answers Refresh and the
// second ApplicationToken.
TEST(OAuthClient, refresh_and_application_grants_ask_for_their_scopes) {
  ManualPcClock clock(kStart);
  ScriptedWebClient web;
  web.AddReply(200, R"({"access_token":"A-2","expires_in":7200,"token_type":"User Access Token"})");
  web.AddReply(200, R"({"access_token":"APP","expires_in":7200})");
  OAuthClient client(web, kHosts, clock);
  // The slash and plus are there to test the encoding: the body must hold R%2F1%2B, because a bare
  // plus in a form body is read as a space.
  EXPECT_EQ(client.Refresh(kKeyset, "R/1+").tokens.accessToken, "A-2");
  EXPECT_EQ(client.ApplicationToken(kKeyset).tokens.accessToken, "APP");
  ASSERT_EQ(web.Sent().size(), 2u);
  EXPECT_EQ(web.Sent()[0].request.body,
            "grant_type=refresh_token&refresh_token=R%2F1%2B&scope=https%3A%2F%2Fapi.ebay.com%2F"
            "oauth%2Fapi_scope%20https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%2Fbuy.offer."
            "auction");
  // The application grant asks for the base scope only; the buy.offer.auction scope belongs to the
  // user's token.
  EXPECT_EQ(web.Sent()[1].request.body,
            "grant_type=client_credentials&scope=https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope");
}

TEST(OAuthClient, application_token_is_kept_until_shortly_before_it_expires) {
  ManualPcClock clock(kStart);
  ScriptedWebClient web;
  web.AddReply(200, R"({"access_token":"APP-1","expires_in":7200})");
  web.AddReply(200, R"({"access_token":"APP-2","expires_in":7200})");
  OAuthClient client(web, kHosts, clock);
  AppTokenCache cache;
  TokenOutcome failure;
  EXPECT_EQ(cache.Token(client, kKeyset, clock, failure), "APP-1");
  // This leaves kMargin plus one second before expiry, so the kept token is still used. One second
  // later exactly kMargin is left, and that already counts as too late: APP-2 is fetched.
  clock.Advance(7200s - AppTokenCache::kMargin - 1s);
  EXPECT_EQ(cache.Token(client, kKeyset, clock, failure), "APP-1");
  EXPECT_EQ(web.Sent().size(), 1u);
  clock.Advance(1s);
  EXPECT_EQ(cache.Token(client, kKeyset, clock, failure), "APP-2");
  // APP-2 has just been fetched and would be returned again, so without Drop the 401 reply would
  // never be asked for.
  cache.Drop();
  web.AddReply(401, R"({"error":"invalid_client"})");
  // On failure the cache returns no token and puts the reason into the last argument.
  EXPECT_EQ(cache.Token(client, kKeyset, clock, failure), std::nullopt);
  EXPECT_EQ(failure.failure, ConnectFailure::InvalidClient);
}

}  // namespace oauth_client_test
}  // namespace kestrim::rest
