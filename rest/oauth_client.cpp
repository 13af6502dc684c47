/*
 * Builds the consent address, reads the address pasted back, and trades a code, a refresh token or
 * the keyset alone for tokens at one endpoint. The state from NewState goes out through
 * AuthorizeUrl and must come back in ReadPastedAddress, which yields the code that ExchangeCode
 * takes. The public grants differ in their form and in how they treat a refresh token; Grant does
 * the request, the error mapping and the expiry times. AppTokenCache calls ApplicationToken only
 * when its held token is missing or close to expiry.
 */
#include "oauth_client.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "network_json.h"
#include "rest_reply.h"

namespace kestrim::rest {
namespace {

using nlohmann::json;

// Lifetimes beyond this are not believed (ten years).
constexpr std::int64_t kLongestLifetime = 10LL * 366 * 24 * 3600;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Text handed out by libcurl has to go back through curl_free, not delete.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// Undoes percent-encoding, so v%5E1.1 becomes v^1.1; a plus sign stays a plus. The length comes
// from curl, so a decoded zero byte does not cut the text short.
std::string Decode(std::string_view encoded) {
  int length = 0;
  const std::unique_ptr<char, CurlTextDeleter> decoded(
      curl_easy_unescape(nullptr, encoded.data(), static_cast<int>(encoded.size()), &length));
  if (!decoded) return {};
  return std::string(decoded.get(), static_cast<std::size_t>(length));
}

// The fields of a query, decoded; the first of each name wins.
std::map<std::string, std::string> QueryFields(std::string_view query) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  // For "state=S&code=C" (14 characters) the first part ends at 7 and the next starts at 8; the
  // last one ends at 14, which sets start to 15 and stops the loop.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view part = query.substr(start, end - start);
    const std::size_t eq = part.find('=');
    if (!part.empty()) {
      // Without an equals sign eq is npos, so the whole part becomes the name. emplace leaves an
      // earlier entry of the same name alone.
      fields.emplace(Decode(part.substr(0, eq)),
                     eq == std::string_view::npos ? std::string() : Decode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return fields;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A positive whole number of seconds at `key`, or nullopt.
std::optional<std::int64_t> Lifetime(const json& body, const char* key) {
  const auto value = body.find(key);
  // A quoted "7200" or a fractional 7200.0 is refused here, not converted.
  if (value == body.end() || !value->is_number_integer()) return std::nullopt;
  const auto seconds = value->get<std::int64_t>();
  // The cap, 316,224,000 seconds, also keeps the later addition to the clock time small. An
  // unsigned number too large for 64 signed bits turns negative above and is refused too.
  if (seconds <= 0 || seconds > kLongestLifetime) return std::nullopt;
  return seconds;
}

// Missing, not a string and empty all give nullopt, so callers need no separate test for an empty
// token.
std::optional<std::string> Text(const json& body, const char* key) {
  const auto value = body.find(key);
  if (value == body.end() || !value->is_string() || value->get<std::string>().empty()) {
    return std::nullopt;
  }
  return value->get<std::string>();
}

}  // namespace

std::string ConnectFailureText(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::None:
      return {};
    case ConnectFailure::NotAnAddress:
      return "PASTE THE WHOLE ADDRESS OF THE PAGE EBAY SENT YOU TO";
    case ConnectFailure::NoCode:
      return "THE ADDRESS HOLDS NO CODE - AGREE ON THE EBAY PAGE, THEN COPY ITS ADDRESS";
    case ConnectFailure::Declined:
      return "ACCESS WAS NOT GRANTED ON EBAY - CONNECT AGAIN AND AGREE";
    case ConnectFailure::StateMismatch:
      return "THE ADDRESS BELONGS TO ANOTHER CONNECT ATTEMPT - START AGAIN";
    case ConnectFailure::InvalidGrant:
      return "EBAY REFUSED THE SIGN-IN - PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN";
    case ConnectFailure::InvalidClient:
      return "EBAY REFUSED THE CLIENT ID OR SECRET - CHECK THE KEYSET";
    case ConnectFailure::NoNetwork:
      return "NO CONNECTION TO EBAY - CHECK THE NETWORK AND TRY AGAIN";
    case ConnectFailure::ServerError:
      return "EBAY ANSWERED WITH AN ERROR - TRY AGAIN LATER";
  }
  return {};
}

std::string NewState() {
  std::array<unsigned char, 16> bytes{};
  // Anything but 1 means the array may still be zeros, and a predictable state would no longer tie
  // the pasted address to this attempt.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes for the connect state");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string state;
  for (const unsigned char byte : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    state.push_back(kHex[byte >> 4]);
    state.push_back(kHex[byte & 0x0F]);
  }
  return state;
}

std::string AuthorizeUrl(const RestHosts& hosts, const Keyset& keyset, const std::string& state) {
  // Refresh asks for these same scopes; OAuth lets a refresh ask for no more than the user agreed
  // to, so the two lists must change together.
  const std::string scopes = std::string(kApplicationScope) + " " + kBuyOfferAuctionScope;
  return "https://" + hosts.auth +
         "/oauth2/authorize?client_id=" + EncodeQueryValue(keyset.clientId) +
         "&redirect_uri=" + EncodeQueryValue(keyset.ruName) +
         "&response_type=code&scope=" + EncodeQueryValue(scopes) +
         "&state=" + EncodeQueryValue(state);
}

PastedAddress ReadPastedAddress(const std::string& address, const std::string& expectedState) {
  PastedAddress pasted;
  const std::string text = Trimmed(address);
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  char* rawQuery = nullptr;
  // curl parses other schemes too, hence the prefix test, which is case-sensitive. An address
  // without a query fails at the last step. The query is fetched still encoded, so that an encoded
  // & or = inside a value cannot split it.
  const bool parsed = url && (text.starts_with("https://") || text.starts_with("http://")) &&
                      curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
                      curl_url_get(url.get(), CURLUPART_QUERY, &rawQuery, 0) == CURLUE_OK;
  const std::unique_ptr<char, CurlTextDeleter> query(rawQuery);
  if (!parsed || !query) {
    pasted.failure = ConnectFailure::NotAnAddress;
    return pasted;
  }
  const auto fields = QueryFields(query.get());
  const auto state = fields.find("state");
  // State is judged before code and error, so a refusal from another attempt reads as
  // StateMismatch, not Declined.
  if (state == fields.end() || state->second != expectedState) {
    pasted.failure = ConnectFailure::StateMismatch;
    return pasted;
  }
  const auto code = fields.find("code");
  if (code == fields.end() || code->second.empty()) {
    // The value of the error field is not looked at; its presence without a usable code is enough.
    pasted.failure = fields.contains("error") ? ConnectFailure::Declined : ConnectFailure::NoCode;
    return pasted;
  }
  pasted.code = code->second;
  return pasted;
}

// Sends one form to the token endpoint, with the keyset as Basic credentials. Callers must test
// failure before using tokens, since a late failure can leave an access token filled in.
TokenOutcome OAuthClient::Grant(const Keyset& keyset, const std::string& form) {
  TokenOutcome outcome;
  WebRequest request;
  request.method = "POST";
  request.url = "https://" + m_hosts.api + "/identity/v1/oauth2/token";
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.body = form;
  request.basicUser = keyset.clientId;
  request.basicPassword = keyset.clientSecret;
  RestReply reply;
  try {
    reply = ReadReply(m_web.Send(request));
  } catch (const InternetError& error) {
    outcome.failure = ConnectFailure::NoNetwork;
    outcome.detail = error.Text();
    return outcome;
  }
  outcome.status = reply.status;
  if (!reply.Ok()) {
    // Only these two OAuth errors get their own failure; a 503 page without one becomes
    // ServerError with the detail "HTTP 503".
    outcome.failure = reply.oauthError == "invalid_grant"    ? ConnectFailure::InvalidGrant
                      : reply.oauthError == "invalid_client" ? ConnectFailure::InvalidClient
                                                             : ConnectFailure::ServerError;
    outcome.detail =
        reply.oauthError.empty() ? "HTTP " + std::to_string(reply.status) : reply.oauthError;
    return outcome;
  }
  const json body = ParseNetworkJson(reply.body);
  // A discarded parse result is no object, so unreadable text ends in the same failure as a
  // missing token.
  const auto access = body.is_object() ? Text(body, "access_token") : std::nullopt;
  const auto lifetime = body.is_object() ? Lifetime(body, "expires_in") : std::nullopt;
  if (!access || !lifetime) {
    outcome.failure = ConnectFailure::ServerError;
    outcome.detail = "no access token in the answer";
    return outcome;
  }
  // One reading, taken after the answer arrived, serves both expiry times: 7200 seconds received
  // at 12:00 gives 14:00.
  const PcClock::TimePoint now = m_clock.UtcNow();
  outcome.tokens.accessToken = *access;
  outcome.tokens.accessExpires = now + std::chrono::seconds{*lifetime};
  if (const auto refresh = Text(body, "refresh_token")) {
    const auto refreshLifetime = Lifetime(body, "refresh_token_expires_in");
    // A refresh token whose end is unknown fails the whole grant, as its expiry could not be
    // tracked.
    if (!refreshLifetime) {
      outcome.failure = ConnectFailure::ServerError;
      outcome.detail = "no refresh token lifetime in the answer";
      return outcome;
    }
    outcome.tokens.refreshToken = *refresh;
    outcome.tokens.refreshExpires = now + std::chrono::seconds{*refreshLifetime};
  }
  return outcome;
}

// OAuth requires the redirect_uri to equal the one in the consent address, so both use ruName.
TokenOutcome OAuthClient::ExchangeCode(const Keyset& keyset, const std::string& code) {
  TokenOutcome outcome =
      Grant(keyset, "grant_type=authorization_code&code=" + EncodeQueryValue(code) +
                        "&redirect_uri=" + EncodeQueryValue(keyset.ruName));
  // Grant accepts an answer without a refresh token, but here one is required. An earlier failure
  // keeps its own detail.
  if (outcome.failure == ConnectFailure::None && outcome.tokens.refreshToken.empty()) {
    outcome.failure = ConnectFailure::ServerError;
    outcome.detail = "no refresh token in the answer";
  }
  return outcome;
}

TokenOutcome OAuthClient::Refresh(const Keyset& keyset, const std::string& refreshToken) {
  const std::string scopes = std::string(kApplicationScope) + " " + kBuyOfferAuctionScope;
  TokenOutcome outcome =
      Grant(keyset, "grant_type=refresh_token&refresh_token=" + EncodeQueryValue(refreshToken) +
                        "&scope=" + EncodeQueryValue(scopes));
  outcome.tokens.refreshToken.clear();
  return outcome;
}

// Rests on the keyset alone, with no user involved, and so asks only for the application scope.
TokenOutcome OAuthClient::ApplicationToken(const Keyset& keyset) {
  TokenOutcome outcome =
      Grant(keyset, "grant_type=client_credentials&scope=" + EncodeQueryValue(kApplicationScope));
  outcome.tokens.refreshToken.clear();
  return outcome;
}

std::optional<std::string> AppTokenCache::Token(OAuthClient& client, const Keyset& keyset,
                                                PcClock& clock, TokenOutcome& failure) {
  // A token expiring at 14:00 is reused until just before 13:55. The keyset is not compared, so
  // one cache must serve one keyset.
  if (m_token && clock.UtcNow() + kMargin < m_expires) return m_token;
  // Dropped before the request, so a failed renewal leaves the cache empty and the next call asks
  // again.
  m_token.reset();
  TokenOutcome outcome = client.ApplicationToken(keyset);
  if (outcome.failure != ConnectFailure::None) {
    failure = std::move(outcome);
    return std::nullopt;
  }
  m_token = outcome.tokens.accessToken;
  m_expires = outcome.tokens.accessExpires;
  return m_token;
}

}  // namespace kestrim::rest
