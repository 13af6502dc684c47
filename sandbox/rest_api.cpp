#include "rest_api.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/json_nesting.h"
#include "digits.h"
#include "pages.h"
#include "platform/net/web_client.h"
#include "site_zone.h"

namespace kestrim::sandbox {
namespace {

using nlohmann::json;
using namespace std::chrono;

constexpr const char* kConsentHtml = "text/html; charset=utf-8";
// Used both for the stored expiry and for the "expires_in" sent to the client, so the two agree.
constexpr seconds kCodeLifetime{299};
// Codes and tokens kept at most per table, so that a client asking in a loop cannot grow the
// site without bound.
constexpr std::size_t kMaxGrants = 10000;
constexpr std::string_view kBiddingPrefix = "/buy/offer/v1_beta/bidding/";
constexpr std::string_view kPlaceSuffix = "/place_proxy_bid";

// The content type stays at RestAnswer's default, unlike on the consent pages, which name theirs.
RestAnswer JsonAnswer(int status, const json& body, std::string outcome) {
  RestAnswer answer;
  answer.status = status;
  answer.body = body.dump();
  answer.outcome = std::move(outcome);
  return answer;
}

RestAnswer ErrorAnswer(int status, int errorId, const std::string& domain,
                       const std::string& category, const std::string& message,
                       std::string outcome) {
  RestAnswer answer;
  answer.status = status;
  answer.body = RestErrorBody(errorId, domain, category, message);
  answer.outcome = std::move(outcome);
  return answer;
}

// The token endpoint's own error shape (RFC 6749), not the APIs' one.
RestAnswer OAuthError(int status, const std::string& error, const std::string& description) {
  return JsonAnswer(status, {{"error", error}, {"error_description", description}}, error);
}

// The value is sent as text, not as a JSON number, so no floating-point rounding touches it.
// PlaceBid expects its amount in the same shape.
json Money(Cents amount) { return {{"value", FormatAmount(amount)}, {"currency", "USD"}}; }

// "2026-12-24T18:30:00.000Z": the site's end time (US Pacific) in UTC.
std::string UtcEndDate(const DateTime& siteEnd) {
  // Pacific time is 7 hours behind UTC in daylight time and 8 in standard time, decided by the
  // site's own time before the shift: 10:30:00 on 24 December becomes 18:30:00. The result has 24
  // characters, which fit the buffer with their terminator.
  const DateTime utc = siteEnd + DateTimeSpan(IsDaylightSiteTime(siteEnd) ? 7 * 3600 : 8 * 3600);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", utc.Year(), utc.Month(),
                utc.Day(), utc.Hour(), utc.Minute(), utc.Second());
  return text;
}

std::vector<std::string> SplitScopes(const std::string& text) {
  std::vector<std::string> scopes;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row add no empty scope: "a  b" gives {"a", "b"}. A text without scopes gives
    // an empty list, which the callers have to refuse themselves.
    if (end > start) scopes.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return scopes;
}

bool Holds(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// "Basic ZGVtby1jbGllbnQ6ZGVtby1zZWNyZXQ=" -> {"demo-client", "demo-secret"}.
std::optional<std::pair<std::string, std::string>> BasicCredentials(const std::string& header) {
  constexpr std::string_view kBasic = "Basic ";
  if (!header.starts_with(kBasic)) return std::nullopt;
  const std::string encoded = header.substr(kBasic.size());
  // Base64 comes in groups of four characters, each decoded to three bytes. The limit of 1024
  // characters keeps the buffer to 768 bytes.
  if (encoded.empty() || encoded.size() % 4 != 0 || encoded.size() > 1024) return std::nullopt;
  std::string decoded(encoded.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                     reinterpret_cast<const unsigned char*>(encoded.data()),
                                     static_cast<int>(encoded.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t size = static_cast<std::size_t>(length);
  // In the example above, 32 characters decode to 24 bytes; the single "=" takes one off, leaving
  // the 23 of "demo-client:demo-secret". A byte left over would become part of the secret and fail
  // the comparison in Token.
  if (encoded.ends_with("==")) {
    size -= 2;
  } else if (encoded.ends_with("=")) {
    size -= 1;
  }
  decoded.resize(size);
  // The first colon divides the two, so a secret may hold colons but a client ID may not.
  const std::size_t colon = decoded.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::pair{decoded.substr(0, colon), decoded.substr(colon + 1)};
}

// "v1|110000000001|0" (percent-encoded or not) -> "110000000001"; "" when not of that form.
std::string LegacyIdOfRestId(const std::string& encoded) {
  const std::string id = PercentDecode(encoded);
  if (!id.starts_with("v1|") || !id.ends_with("|0")) return {};
  const std::string number = id.substr(3, id.size() - 5);
  return AllDigits(number) && number.size() <= 20 ? number : std::string();
}

// The item part of ".../bidding/{item_id}" and ".../bidding/{item_id}/place_proxy_bid".
std::string BiddingItem(const std::string& path) {
  if (!path.starts_with(kBiddingPrefix)) return {};
  std::string rest = path.substr(kBiddingPrefix.size());
  // The suffix goes first, so a slash still left in the rest means a path of another form, and the
  // result is "". ".../bidding/v1|5|0/place_proxy_bid" gives "5".
  if (rest.ends_with(kPlaceSuffix)) rest.resize(rest.size() - kPlaceSuffix.size());
  return rest.find('/') == std::string::npos ? LegacyIdOfRestId(rest) : std::string();
}

// The hidden inputs carry the application's fields into the POST, where Authorize reads only the
// body. They come from the client and are therefore escaped. `notice` goes into the page as it is,
// so pass fixed text, not request data.
std::string ConsentPage(const Query& fields, const std::string& notice) {
  auto hidden = [&fields](const char* name) {
    return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" +
           EscapeHtml(fields.Value(name)) + "\">\n";
  };
  return "<!DOCTYPE html>\n<html><head><title>Grant application access</title>\n"
         "<meta charset=\"utf-8\"></head>\n<body>\n<h1>Grant application access</h1>\n"
         "<p>Application " +
         EscapeHtml(fields.Value("client_id")) + " asks to place bids for you.</p>\n" +
         (notice.empty() ? "" : "<p>" + notice + "</p>\n") +
         "<form method=\"post\" action=\"/oauth2/authorize\">\n" + hidden("client_id") +
         hidden("redirect_uri") + hidden("response_type") + hidden("scope") + hidden("state") +
         "<input type=\"text\" name=\"userid\" value=\"\">\n"
         "<input type=\"password\" name=\"pass\" value=\"\">\n"
         "<button type=\"submit\" name=\"decision\" value=\"accept\">Agree</button>\n"
         "<button type=\"submit\" name=\"decision\" value=\"decline\">Not now</button>\n"
         "</form>\n</body></html>\n";
}

std::string InvalidConsentPage(const std::string& reason) {
  return "<!DOCTYPE html>\n<html><head><title>Invalid request</title>\n"
         "<meta charset=\"utf-8\"></head>\n<body>\n<p>invalid_request: " +
         EscapeHtml(reason) + "</p>\n</body></html>\n";
}

}  // namespace

std::string RestErrorBody(int errorId, const std::string& domain, const std::string& category,
                          const std::string& message) {
  const json body = {{"errors", json::array({{{"errorId", errorId},
                                              {"domain", domain},
                                              {"category", category},
                                              {"message", message}}})}};
  return body.dump();
}

// A Browse ID is returned just as the client sent it, unchecked; a bidding ID comes back as bare
// digits, or "" when the path has another form.
std::string RestItemOf(const RestRequest& request) {
  if (request.kind == RequestKind::BrowseItem) return request.query.Value("legacy_item_id");
  if (request.kind == RequestKind::PlaceProxyBid || request.kind == RequestKind::Bidding) {
    return BiddingItem(request.path);
  }
  return {};
}

RestApi::RestApi(std::vector<Keyset> keysets, AuctionHouse& house, PcClock& clock,
                 std::function<DateTime()> siteNow, TokenSource tokens)
    : m_keysets(std::move(keysets)),
      m_house(house),
      m_clock(clock),
      m_siteNow(std::move(siteNow)),
      m_tokens(std::move(tokens)) {}

// The result points into m_keysets and is null for an unknown client. The methods here only read
// that list, so they use it without m_mutex.
const Keyset* RestApi::FindKeyset(const std::string& clientId) const {
  for (const Keyset& keyset : m_keysets) {
    if (keyset.clientId == clientId) return &keyset;
  }
  return nullptr;
}

// The whole address must match, so leave out the query that Authorize appends when it redirects.
bool RestApi::IsAcceptUrl(const std::string& url) const {
  return std::any_of(m_keysets.begin(), m_keysets.end(),
                     [&url](const Keyset& keyset) { return keyset.acceptUrl == url; });
}

// Application tokens go along with the users' ones. Codes not yet traded stay, and can still be
// turned into new tokens.
void RestApi::RevokeTokens() {
  std::lock_guard lock(m_mutex);
  m_refreshTokens.clear();
  m_accessTokens.clear();
}

// Called with m_mutex held, so this class does not enter the token source from two threads at
// once. The result is a table key: a repeated one would replace the earlier grant.
std::string RestApi::NewToken(const char* prefix) { return prefix + m_tokens(); }

// The caller holds m_mutex and calls this before it inserts, since it leaves room for at least one
// more entry. A grant ends at the very moment of `expires`: a code stored at second 0 is dropped
// at second 299. When the table is full of live grants, they go in key order, not by age.
void RestApi::Prune(std::map<std::string, Grant>& table) {
  const auto now = m_clock.UtcNow();
  std::erase_if(table, [now](const auto& entry) { return entry.second.expires <= now; });
  while (table.size() >= kMaxGrants) table.erase(table.begin());
}

RestAnswer RestApi::Serve(const RestRequest& request) {
  RestAnswer answer;
  switch (request.kind) {
    case RequestKind::OAuthAuthorize:
      answer = Authorize(request);
      break;
    case RequestKind::OAuthToken:
      answer = Token(request);
      break;
    case RequestKind::BrowseItem:
      answer = BrowseItem(request);
      break;
    case RequestKind::PlaceProxyBid:
      answer = PlaceBid(request);
      break;
    case RequestKind::Bidding:
      answer = BiddingStatus(request);
      break;
    default:
      answer = ErrorAnswer(404, 2002, "ACCESS", "REQUEST", "Resource not found", "not_found");
      break;
  }
  // The fields were decoded, so they are encoded again before joining: MaskRestSecrets splits at
  // "&", and a bare "&" inside a secret would leave its tail readable.
  std::string logged;
  for (const QueryField& field : request.query.Fields()) {
    if (!logged.empty()) logged += '&';
    logged += EncodeQueryValue(field.name) + "=" + EncodeQueryValue(field.value);
  }
  // Only form bodies are logged, as the masking knows no other shape; the JSON of a bid is left
  // out. The prefix test lets "; charset=utf-8" follow.
  if (request.contentType.starts_with("application/x-www-form-urlencoded") &&
      !request.body.empty()) {
    if (!logged.empty()) logged += '&';
    logged += request.body;
  }
  answer.logText = MaskRestSecrets(logged);
  return answer;
}

// A GET checks the application's fields and shows the page. A POST checks the same fields again,
// because they come back from the browser, then looks at the decision and the credentials, and
// only then stores a code. Faulty fields get a 400 page, not a redirect.
RestAnswer RestApi::Authorize(const RestRequest& request) {
  const bool posted = request.method == "POST";
  if (!posted && request.method != "GET") {
    return RestAnswer{405, MethodNotAllowedPage(), kConsentHtml, "", "method_not_allowed", ""};
  }
  // For a POST the query in the address is ignored.
  const Query fields = posted ? Query(request.body) : request.query;
  const Keyset* keyset = FindKeyset(fields.Value("client_id"));
  const auto invalid = [](const std::string& reason) {
    return RestAnswer{400, InvalidConsentPage(reason), kConsentHtml, "", "consent_invalid", ""};
  };
  if (keyset == nullptr) return invalid("unknown client_id");
  // The client sends the keyset's ruName here, not an address; the browser is later sent to the
  // keyset's acceptUrl.
  if (fields.Value("redirect_uri") != keyset->ruName) {
    return invalid("redirect_uri is not the RuName of this application");
  }
  if (fields.Value("response_type") != "code") return invalid("response_type must be code");
  const std::vector<std::string> scopes = SplitScopes(fields.Value("scope"));
  // all_of is true for an empty list, so a missing scope needs its own test.
  const bool scopesKnown =
      !scopes.empty() && std::all_of(scopes.begin(), scopes.end(), [](const std::string& scope) {
        return scope == kScopeApplication || scope == kScopeBuyOfferAuction;
      });
  if (!scopesKnown) return invalid("scope holds an unknown scope");
  if (!posted)
    return RestAnswer{200, ConsentPage(fields, ""), kConsentHtml, "", "consent_page", ""};

  // The client gets its state back unchanged; Value decoded it, so it is encoded again for the
  // address.
  const std::string state = EncodeQueryValue(fields.Value("state"));
  // This comes before the credentials, so a user can decline without signing in. Any other
  // decision, even a missing one, counts as consent if the sign-in succeeds.
  if (fields.Value("decision") == "decline") {
    return RestAnswer{302,
                      "",
                      kConsentHtml,
                      keyset->acceptUrl + "?state=" + state + "&error=access_denied",
                      "consent_declined",
                      ""};
  }
  const std::string user = fields.Value("userid");
  if (!m_house.CheckCredentials(user, fields.Value("pass"))) {
    // Status 200 with the form again, its hidden fields filled as before, so that the user can
    // retry.
    return RestAnswer{200,
                      ConsentPage(fields, "Your user ID or password is not correct."),
                      kConsentHtml,
                      "",
                      "consent_refused",
                      ""};
  }
  // The lock is taken only now, so checking the credentials does not hold up other requests for
  // tokens.
  std::lock_guard lock(m_mutex);
  Prune(m_codes);
  // eBay's codes hold characters that must be encoded in an address ("v^1.1#i^1#...").
  const std::string code = NewToken("v^1.1#i^1#");
  m_codes[code] = Grant{keyset->clientId, user, scopes, m_clock.UtcNow() + kCodeLifetime};
  return RestAnswer{302,
                    "",
                    kConsentHtml,
                    keyset->acceptUrl + "?state=" + state + "&code=" + EncodeQueryValue(code) +
                        "&expires_in=" + std::to_string(kCodeLifetime.count()),
                    "consent_given",
                    ""};
}

// The client is authenticated before the form is read, so a wrong secret gives invalid_client
// whatever the grant. Each grant type then issues at most one access token.
RestAnswer RestApi::Token(const RestRequest& request) {
  if (request.method != "POST") {
    return OAuthError(405, "invalid_request", "the token endpoint takes POST");
  }
  const auto credentials = BasicCredentials(request.authorization);
  // A missing or malformed header also ends as a null keyset. The test below stops there, before
  // it would read the empty `credentials`.
  const Keyset* keyset = credentials ? FindKeyset(credentials->first) : nullptr;
  if (keyset == nullptr || keyset->clientSecret != credentials->second) {
    return OAuthError(401, "invalid_client", "client authentication failed");
  }
  if (!request.contentType.starts_with("application/x-www-form-urlencoded")) {
    return OAuthError(400, "invalid_request", "request body must be a form");
  }
  const Query form(request.body);
  const std::string grantType = form.Value("grant_type");
  const auto now = m_clock.UtcNow();
  // Held until the method returns, which makes finding, erasing and storing a grant one step: of
  // two requests with the same code, only one succeeds. issueAccess relies on this lock too.
  std::lock_guard lock(m_mutex);
  // One pruning is enough, since no path below calls issueAccess twice.
  Prune(m_accessTokens);
  const auto issueAccess = [&](const std::string& user, const std::vector<std::string>& scopes) {
    std::string token = NewToken("v^1.1#i^1#a^");
    m_accessTokens[token] =
        Grant{keyset->clientId, user, scopes, now + keyset->accessTokenLifetime};
    return token;
  };

  if (grantType == "authorization_code") {
    const auto code = m_codes.find(form.Value("code"));
    // Expiry is tested here because m_codes is pruned only when Authorize stores a new code, so an
    // expired one may still be in the table.
    if (code == m_codes.end() || code->second.expires <= now ||
        code->second.clientId != keyset->clientId) {
      return OAuthError(400, "invalid_grant",
                        "the provided authorization grant code is invalid or was issued to "
                        "another client");
    }
    // Tested before the code is erased, so a client that sent the wrong redirect_uri can try again
    // with the same code.
    if (form.Value("redirect_uri") != keyset->ruName) {
      return OAuthError(400, "invalid_grant", "the redirect_uri is not the one of the grant");
    }
    // A copy, because erasing the entry would leave a reference dangling.
    const Grant grant = code->second;
    m_codes.erase(code);  // a code works once
    Prune(m_refreshTokens);
    const std::string refresh = NewToken("v^1.1#i^1#r^");
    m_refreshTokens[refresh] =
        Grant{keyset->clientId, grant.user, grant.scopes, now + keyset->refreshTokenLifetime};
    const std::string access = issueAccess(grant.user, grant.scopes);
    return JsonAnswer(200,
                      {{"access_token", access},
                       {"expires_in", keyset->accessTokenLifetime.count()},
                       {"refresh_token", refresh},
                       {"refresh_token_expires_in", keyset->refreshTokenLifetime.count()},
                       {"token_type", "User Access Token"}},
                      "user_token");
  }
  if (grantType == "refresh_token") {
    const auto refresh = m_refreshTokens.find(form.Value("refresh_token"));
    // As with codes, an expired entry may still be here: refresh tokens are pruned only when a new
    // one is issued.
    if (refresh == m_refreshTokens.end() || refresh->second.expires <= now ||
        refresh->second.clientId != keyset->clientId) {
      return OAuthError(400, "invalid_grant",
                        "the provided authorization refresh token is invalid or was issued to "
                        "another client");
    }
    // A copy, so asking for fewer scopes narrows only this access token; the next refresh can ask
    // for all of them again. The refresh token itself is neither replaced nor extended.
    std::vector<std::string> scopes = refresh->second.scopes;
    if (form.Has("scope")) {
      const std::vector<std::string> asked = SplitScopes(form.Value("scope"));
      const bool granted = std::all_of(asked.begin(), asked.end(), [&scopes](const auto& scope) {
        return Holds(scopes, scope);
      });
      // Without a scope field the token gets all granted scopes, but a field that is present and
      // empty is refused.
      if (asked.empty() || !granted) {
        return OAuthError(400, "invalid_scope",
                          "the requested scope is invalid, unknown, malformed, or exceeds the "
                          "scope granted to the client");
      }
      scopes = asked;
    }
    const std::string access = issueAccess(refresh->second.user, scopes);
    return JsonAnswer(200,
                      {{"access_token", access},
                       {"expires_in", keyset->accessTokenLifetime.count()},
                       {"token_type", "User Access Token"}},
                      "user_token_refreshed");
  }
  if (grantType == "client_credentials") {
    const std::vector<std::string> asked = SplitScopes(form.Value("scope"));
    if (asked.empty() || !std::all_of(asked.begin(), asked.end(), [](const auto& scope) {
          return scope == kScopeApplication;
        })) {
      return OAuthError(400, "invalid_scope",
                        "the requested scope is invalid, unknown, malformed, or exceeds the "
                        "scope granted to the client");
    }
    // The empty user marks an application token. Bearer refuses it wherever a bidder is needed.
    const std::string access = issueAccess("", asked);
    return JsonAnswer(200,
                      {{"access_token", access},
                       {"expires_in", keyset->accessTokenLifetime.count()},
                       {"token_type", "Application Access Token"}},
                      "application_token");
  }
  return OAuthError(400, "unsupported_grant_type", "grant type in request is not supported");
}

// Gives a copy of the grant, or nullopt with `refused` filled in, which the caller must then
// return. An unknown or expired token gives 401, a valid one without the scope 403. With a copy
// the lock need not be held while the auction house works; a request that has passed this point is
// finished even if its token is revoked meanwhile.
std::optional<RestApi::Grant> RestApi::Bearer(const RestRequest& request, const char* scope,
                                              RestAnswer& refused) {
  constexpr std::string_view kBearer = "Bearer ";
  std::optional<Grant> grant;
  if (request.authorization.starts_with(kBearer)) {
    std::lock_guard lock(m_mutex);
    const auto it = m_accessTokens.find(request.authorization.substr(kBearer.size()));
    if (it != m_accessTokens.end() && it->second.expires > m_clock.UtcNow()) grant = it->second;
  }
  if (!grant) {
    refused = ErrorAnswer(401, kErrInvalidToken, "OAuth", "REQUEST",
                          "Invalid access token. Check the value of the Authorization HTTP request "
                          "header.",
                          "invalid_token");
    return std::nullopt;
  }
  // The auction scope also needs a user, because the bid handlers pass grant->user to the auction
  // house as the bidder.
  if (!Holds(grant->scopes, scope) ||
      (std::string_view(scope) == kScopeBuyOfferAuction && grant->user.empty())) {
    refused = ErrorAnswer(403, kErrInsufficientScope, "ACCESS", "REQUEST",
                          "Insufficient permissions to fulfill the request.", "insufficient_scope");
    return std::nullopt;
  }
  return grant;
}

RestAnswer RestApi::BrowseItem(const RestRequest& request) {
  if (request.method != "GET") {
    return ErrorAnswer(405, 2002, "ACCESS", "REQUEST", "Method not allowed", "method_not_allowed");
  }
  RestAnswer refused;
  // A user token passes only if the application scope was among those granted; one with the
  // auction scope alone gets 403.
  if (!Bearer(request, kScopeApplication, refused)) return refused;
  const std::string legacyId = request.query.Value("legacy_item_id");
  if (!AllDigits(legacyId) || legacyId.size() > 20) {
    return ErrorAnswer(400, kErrBadLegacyId, "API_BROWSE", "REQUEST",
                       "The legacy ID is invalid. Use a valid legacy ID.", "bad_legacy_id");
  }
  const auto auction = m_house.Find(legacyId);
  if (!auction) {
    return ErrorAnswer(404, kErrItemNotFound, "API_BROWSE", "REQUEST",
                       "The specified item ID was not found.", "invalid_item");
  }
  json item = {{"itemId", "v1|" + legacyId + "|0"},
               {"legacyItemId", legacyId},
               {"title", auction->title},
               {"itemEndDate", UtcEndDate(auction->end)},
               {"buyingOptions", auction->buyingOptions},
               {"price", Money(auction->price)}};
  // Items without the AUCTION option lack these three fields, so a client has to test for them.
  // For an auction, "price" and "currentBidPrice" are the same amount.
  if (Holds(auction->buyingOptions, "AUCTION")) {
    item["currentBidPrice"] = Money(auction->price);
    item["minimumPriceToBid"] = Money(MinimumBid(*auction));
    item["bidCount"] = auction->bids;
  }
  return JsonAnswer(200, item, "item");
}

RestAnswer RestApi::PlaceBid(const RestRequest& request) {
  if (request.method != "POST") {
    return ErrorAnswer(405, 2002, "ACCESS", "REQUEST", "Method not allowed", "method_not_allowed");
  }
  RestAnswer refused;
  const auto grant = Bearer(request, kScopeBuyOfferAuction, refused);
  if (!grant) return refused;
  const std::string item = BiddingItem(request.path);
  const auto badAmount = [] {
    return ErrorAnswer(400, kErrBadAmount, "API_OFFER", "REQUEST",
                       "The maxAmount is missing or not a valid amount in USD.", "bad_amount");
  };
  // A request nested past any real one is refused unparsed, as malformed.
  const json body = JsonNestsDeeperThan(request.body) ? json(json::value_t::discarded)
                                                      : json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("maxAmount") ||
      !body["maxAmount"].is_object()) {
    return badAmount();
  }
  const json& maxAmount = body["maxAmount"];
  const auto value = maxAmount.find("value");
  const auto currency = maxAmount.find("currency");
  if (value == maxAmount.end() || !value->is_string() || currency == maxAmount.end() ||
      *currency != "USD") {
    return badAmount();
  }
  const auto amount = ParseAmount(value->get<std::string>());
  if (!amount || *amount == 0) return badAmount();

  const ProxyBidResult result = m_house.PlaceProxyBid(grant->user, item, *amount, m_siteNow());
  switch (result.outcome) {
    case BidOutcome::HighBidder:
    case BidOutcome::Outbid:
      return JsonAnswer(200, {{"proxyBidId", result.proxyBidId}},
                        std::string(BidOutcomeName(result.outcome)));
    case BidOutcome::BelowMinimum:
      return ErrorAnswer(
          409, kErrBidTooLow, "API_OFFER", "BUSINESS",
          "The bid amount must be at least US $" + FormatAmount(result.minimum) + ".",
          "below_minimum");
    case BidOutcome::Ended:
      return ErrorAnswer(409, kErrAuctionEnded, "API_OFFER", "BUSINESS", "The auction has ended.",
                         "auction_ended");
    case BidOutcome::NotAuction:
      return ErrorAnswer(409, kErrNotAuction, "API_OFFER", "BUSINESS",
                         "The item is not an auction item.", "not_auction");
    default:
      return ErrorAnswer(404, kErrBidItemNotFound, "API_OFFER", "REQUEST",
                         "The item ID was not found.", "invalid_item");
  }
}

RestAnswer RestApi::BiddingStatus(const RestRequest& request) {
  if (request.method != "GET") {
    return ErrorAnswer(405, 2002, "ACCESS", "REQUEST", "Method not allowed", "method_not_allowed");
  }
  RestAnswer refused;
  const auto grant = Bearer(request, kScopeBuyOfferAuction, refused);
  if (!grant) return refused;
  const std::string item = BiddingItem(request.path);
  const auto bidding = m_house.Bidding(grant->user, item);
  if (!bidding) {
    // No bidding can mean an unknown item or an item this user has not bid on. The second lookup
    // tells them apart; both give 404, with different error IDs.
    if (!m_house.Find(item)) {
      return ErrorAnswer(404, kErrBidItemNotFound, "API_OFFER", "REQUEST",
                         "The item ID was not found.", "invalid_item");
    }
    return ErrorAnswer(404, kErrNoBidding, "API_OFFER", "REQUEST",
                       "The buyer has not bid on this auction.", "no_bidding");
  }
  const Auction& auction = bidding->auction;
  // The end second itself already counts as ended.
  const bool ended = m_siteNow() >= auction.end;
  // The outcome shows only who leads, before and after the end alike; "auctionStatus" tells
  // whether that is final.
  return JsonAnswer(
      200,
      {{"itemId", "v1|" + item + "|0"},
       {"auctionStatus", ended ? "ENDED" : "ACTIVE"},
       {"auctionEndDate", UtcEndDate(auction.end)},
       {"bidCount", auction.bids},
       {"currentPrice", Money(auction.price)},
       {"highBidder", bidding->highBidder},
       {"currentProxyBid",
        {{"proxyBidId", bidding->proxyBidId}, {"maxAmount", Money(bidding->maxAmount)}}},
       {"suggestedBidAmounts", json::array({Money(MinimumBid(auction))})}},
      bidding->highBidder ? "high_bidder" : "outbid");
}

}  // namespace kestrim::sandbox
