#include "site/rest/rest_site_checks.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/site_zone_rule.h"
#include "common/web_client_factory.h"
#include "platform/net/web_deadline.h"
#include "rest/browse_item_lookup.h"
#include "rest/network_json.h"
#include "rest/offer_bid.h"
#include "rest/rest_account.h"
#include "rest/rest_reply.h"

namespace kestrim::bidder {
namespace {

using nlohmann::json;
using namespace std::chrono;

// The object at `key` of `body`, or nullptr.
const json* Member(const json& body, const char* key) {
  const auto value = body.find(key);
  return value == body.end() ? nullptr : &*value;
}

std::optional<bool> Flag(const json& body, const char* key) {
  const json* value = Member(body, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// The value of an amount {"value":"12.50","currency":"USD"} as the result texts write it.
std::string Price(const json& body, const char* key) {
  const json* amount = Member(body, key);
  if (amount == nullptr || !amount->is_object()) return {};
  const json* value = Member(*amount, "value");
  return value != nullptr && value->is_string() ? PriceText(value->get<std::string>()) : "";
}

// An end date of the APIs ("2026-07-01T19:03:00.000Z") in site time.
std::optional<DateTime> SiteEnd(const json& body, const char* key) {
  const json* value = Member(body, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto utc = rest::ParseUtcTimestamp(value->get<std::string>());
  if (!utc) return std::nullopt;
  return SiteZoneRule::ToSiteTime(*utc);
}

// What the buyer's own bidding says:
//   {"auctionStatus":"ACTIVE"|"ENDED","auctionEndDate":"..","highBidder":false,
//    "currentPrice":{"value":"12.50","currency":"USD"},"reservePriceMet":true,..}
// eBay: ENDED with highBidder true is a won auction; reservePriceMet comes only for auctions
// with a reserve, and one not met sold to nobody.
AuctionState FromBidding(const json& body) {
  AuctionState state;
  const json* status = Member(body, "auctionStatus");
  if (status == nullptr || !status->is_string()) return {};
  state.end = SiteEnd(body, "auctionEndDate");
  if (*status == "ACTIVE") {
    state.phase = AuctionState::Phase::Live;
    return state;
  }
  if (*status != "ENDED") return {};
  state.phase = AuctionState::Phase::Ended;
  if (Flag(body, "reservePriceMet") == false) return state;
  const std::optional<bool> high = Flag(body, "highBidder");
  const std::string price = Price(body, "currentPrice");
  // A sale without its price is an answer we do not read whole: nothing is said of it.
  if (!high || price.empty()) return {};
  state.sale = *high ? AuctionState::Sale::ToUs : AuctionState::Sale::ToOther;
  state.price = price;
  return state;
}

// What Browse says of an item the buyer has not bid on: live until its end (by the PC's clock
// in site time); after it, nobody's without bids, else someone else's (not the buyer's, who
// did not bid), unless a reserve was not met.
AuctionState FromItem(const json& body, const DateTime& siteNow) {
  const json* options = Member(body, "buyingOptions");
  const bool auction = options != nullptr && options->is_array() &&
                       std::find(options->begin(), options->end(), "AUCTION") != options->end();
  if (!auction) return {};
  AuctionState state;
  state.end = SiteEnd(body, "itemEndDate");
  if (!state.end) return {};
  if (siteNow < *state.end) {
    state.phase = AuctionState::Phase::Live;
    return state;
  }
  state.phase = AuctionState::Phase::Ended;
  const json* bids = Member(body, "bidCount");
  if (bids == nullptr || !bids->is_number_integer()) return {};
  if (bids->get<std::int64_t>() == 0 || Flag(body, "reservePriceMet") == false) return state;
  state.price = Price(body, "currentBidPrice");
  if (state.price.empty()) return {};
  state.sale = AuctionState::Sale::ToOther;
  return state;
}

}  // namespace

std::string PriceText(const std::string& value) {
  // 1 to 9 whole digits, then optionally a point and one or two digits.
  const std::size_t point = value.find('.');
  const std::string whole = value.substr(0, point);
  const std::string cents = point == std::string::npos ? "" : value.substr(point + 1);
  auto digits = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 9 || !digits(whole) || !digits(cents) || cents.size() > 2 ||
      (point != std::string::npos && cents.empty())) {
    return {};
  }
  const std::size_t lead = whole.find_first_not_of('0');
  const std::string number = lead == std::string::npos ? "0" : whole.substr(lead);
  std::string text;
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (i > 0 && (number.size() - i) % 3 == 0) text += ',';
    text += number[i];
  }
  return text + "." + (cents + "00").substr(0, 2);
}

struct RestSiteChecks::Parts {
  // Ends every request sent through it by the running call's deadline, the token requests of
  // OAuthClient included (they take no deadline of their own).
  class DeadlineWebClient final : public WebClient {
   public:
    explicit DeadlineWebClient(WebClient& web) : m_web(web) {}
    void Bound(steady_clock::time_point deadline) { m_deadline = deadline; }

    std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override {
      return m_web.OpenUrlBefore(url, m_deadline);
    }
    std::unique_ptr<WebAnswer> OpenUrlBefore(const std::string& url,
                                             steady_clock::time_point end) override {
      return m_web.OpenUrlBefore(url, std::min(end, m_deadline));
    }
    WebReply Send(const WebRequest& request, steady_clock::time_point end) override {
      return m_web.Send(request, std::min(end, m_deadline));
    }

   private:
    WebClient& m_web;
    steady_clock::time_point m_deadline = steady_clock::time_point::max();
  };

  Parts(std::unique_ptr<WebClient> ownWeb, rest::RestCredentials read, PcClock& pcClock)
      : web(std::move(ownWeb)),
        bounded(*web),
        credentials(std::move(read)),
        clock(pcClock),
        oauth(bounded, credentials.hosts, clock),
        tokens(oauth, credentials.keyset, clock, credentials.refreshToken,
               credentials.refreshExpires) {}

  // The user's access token; nullopt when eBay gave none. Throws InternetError when eBay
  // could not be reached.
  std::optional<std::string> UserToken() {
    if (!credentials.problem.empty()) return std::nullopt;
    const rest::TokenOutcome outcome = tokens.EnsureValidUntil(clock.UtcNow());
    if (outcome.failure == rest::ConnectFailure::NoNetwork) {
      throw InternetError(0, outcome.detail);
    }
    refused = outcome.failure == rest::ConnectFailure::InvalidGrant ||
              outcome.failure == rest::ConnectFailure::InvalidClient;
    return tokens.AccessTokenFor(clock.UtcNow());
  }

  // Throws InternetError as UserToken.
  std::optional<std::string> ApplicationToken() {
    rest::TokenOutcome failure;
    auto token = appTokens.Token(oauth, credentials.keyset, clock, failure);
    if (!token && failure.failure == rest::ConnectFailure::NoNetwork) {
      throw InternetError(0, failure.detail);
    }
    return token;
  }

  rest::RestReply Get(const std::string& url, const std::string& token) {
    WebRequest request;
    request.url = url;
    request.headers = {"Authorization: Bearer " + token,
                       "X-EBAY-C-MARKETPLACE-ID: " + credentials.hosts.marketplaceId};
    return rest::ReadReply(bounded.Send(request, steady_clock::time_point::max()));
  }

  std::unique_ptr<WebClient> web;
  DeadlineWebClient bounded;
  rest::RestCredentials credentials;
  PcClock& clock;
  rest::OAuthClient oauth;
  rest::UserTokenKeeper tokens;
  rest::AppTokenCache appTokens;
  bool refused = false;  // eBay refused the refresh token or the keyset
};

RestSiteChecks::RestSiteChecks(std::unique_ptr<WebClient> web, rest::RestCredentials credentials,
                               PcClock& clock)
    : m_parts(std::make_unique<Parts>(std::move(web), std::move(credentials), clock)) {}

RestSiteChecks::~RestSiteChecks() = default;

AuctionState RestSiteChecks::ReadAuction(const std::string& item, BootInstant deadline,
                                         const std::stop_token& stop) {
  // eBay's REST items have 10 or 12 digits: nothing else is listed there.
  if (!rest::IsRestItemNumber(item)) return AuctionState{.phase = AuctionState::Phase::NotListed};
  if (stop.stop_requested()) return {};
  Parts& parts = *m_parts;
  parts.bounded.Bound(SteadyDeadline(parts.clock, deadline));
  const std::optional<std::string> userToken = parts.UserToken();
  if (!userToken || stop.stop_requested()) return {};
  const rest::RestReply bidding =
      parts.Get(rest::BiddingUrl(parts.credentials.hosts, item), *userToken);
  if (stop.stop_requested()) return {};
  if (bidding.Ok()) {
    const json body = rest::ParseNetworkJson(bidding.body);
    return body.is_object() ? FromBidding(body) : AuctionState{};
  }
  // 404: the user has not bid on it (or the Offer API does not know it); Browse tells the rest.
  if (bidding.status != 404) return {};

  const std::optional<std::string> appToken = parts.ApplicationToken();
  if (!appToken || stop.stop_requested()) return {};
  const rest::RestReply browsed =
      parts.Get(rest::BrowseItemUrl(parts.credentials.hosts, item), *appToken);
  if (stop.stop_requested()) return {};
  if (browsed.status == 404) return AuctionState{.phase = AuctionState::Phase::NotListed};
  if (!browsed.Ok()) return {};
  const json body = rest::ParseNetworkJson(browsed.body);
  if (!body.is_object()) return {};
  const DateTime siteNow = SiteZoneRule::ToSiteTime(DateTime(floor<seconds>(parts.clock.UtcNow())));
  return FromItem(body, siteNow);
}

SignInAnswer RestSiteChecks::CheckSignIn(BootInstant deadline, const std::stop_token& stop) {
  Parts& parts = *m_parts;
  // No account (or a damaged one) is a consent to give again; a secret store that cannot be
  // read says nothing of the consent, and the bid's own load has told it already.
  if (!parts.credentials.problem.empty()) {
    const bool connectAgain = parts.credentials.problem == rest::kConnectAgainMessage ||
                              parts.credentials.problem == rest::kAccountFileDamagedMessage;
    return connectAgain ? SignInAnswer::Refused : SignInAnswer::Accepted;
  }
  if (stop.stop_requested()) return SignInAnswer::Accepted;
  parts.bounded.Bound(SteadyDeadline(parts.clock, deadline));
  // A token this check already got (reading the auction) shows the consent holds; a refused
  // one is not asked for again.
  parts.UserToken();
  return parts.refused || parts.tokens.NeedsConnectAgain() ? SignInAnswer::Refused
                                                           : SignInAnswer::Accepted;
}

SiteChecksFactory RestSiteChecksFactory(const Settings& settings, std::filesystem::path folder,
                                        PcClock& clock) {
  // The connected account is the one the folder's credentials name, whatever the check is for.
  return [settings, folder = std::move(folder),
          &clock](const CheckAccount& /*account*/) -> std::unique_ptr<SiteChecks> {
    return std::make_unique<RestSiteChecks>(MakeWebClient(Program::Bidder, settings, true),
                                            rest::ReadRestCredentials(settings, folder), clock);
  };
}

}  // namespace kestrim::bidder
