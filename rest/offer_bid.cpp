#include "offer_bid.h"

#include <nlohmann/json.hpp>

#include "common/money_text.h"
#include "network_json.h"
#include "rest_reply.h"

namespace kestrim::rest {
namespace {

using nlohmann::json;

// The proxy bid id of a placement eBay took: a 200 answer whose body is a JSON object with a
// non-empty string at "proxyBidId",
//   {"proxyBidId":"8A3F0C2E1B"}
// Nothing for any other answer: a captcha or login page, a proxy bid id that is a number, an
// empty one, or a body nested past any real answer.
std::optional<std::string> TakenProxyBidId(const RestReply& placed) {
  if (placed.status != 200 || !placed.json) return std::nullopt;
  const json body = ParseNetworkJson(placed.body);
  const auto id = body.is_object() ? body.find("proxyBidId") : body.end();
  if (!body.is_object() || id == body.end() || !id->is_string()) return std::nullopt;
  std::string text = id->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

// Whether the buyer's bidding names them the high bidder, {"highBidder":true,..}; nothing when
// the answer is no readable bidding.
std::optional<bool> HighBidderOf(const RestReply& bidding) {
  if (!bidding.Ok() || !bidding.json) return std::nullopt;
  const json body = ParseNetworkJson(bidding.body);
  const auto high = body.is_object() ? body.find("highBidder") : body.end();
  if (!body.is_object() || high == body.end() || !high->is_boolean()) return std::nullopt;
  return high->get<bool>();
}

}  // namespace

std::string BiddingUrl(const RestHosts& hosts, const std::string& itemNumber) {
  return "https://" + hosts.api + "/buy/offer/v1_beta/bidding/" +
         EncodeQueryValue("v1|" + itemNumber + "|0");
}

std::string RestOutcomeText(const RestBidResult& result, const std::string& itemNumber) {
  switch (result.outcome) {
    case RestBidOutcome::HighBidder:
      return "SUCCESSFUL BID ON ITEM " + itemNumber;
    case RestBidOutcome::Outbid:
      return "YOU WERE OUTBIDDED ON ITEM " + itemNumber;
    case RestBidOutcome::Placed:
      return "BID PLACED ON ITEM " + itemNumber;
    case RestBidOutcome::BelowMinimum:
      return "ITEM " + itemNumber + " MAX BID TO LOW";
    case RestBidOutcome::PlacedLate:
      return "ITEM " + itemNumber + " BID PLACED LATE - INCREASE SUBMIT TIME ";
    case RestBidOutcome::ConnectAgain:
      return kConnectAgainMessage;
    // There is no default label, so a compiler that checks enum switches can point at an outcome
    // added without words; such an outcome would get the text below.
    case RestBidOutcome::NoVerdict:
      break;
  }
  return "MAY BE BAD BID ON ITEM " + itemNumber;
}

std::string RestHistoryFields(const RestBidResult& result) {
  auto orDash = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
  auto status = [](int value) { return value == 0 ? std::string("-") : std::to_string(value); };
  std::string errors;
  for (const int id : result.errorIds) {
    if (!errors.empty()) errors += ',';
    errors += std::to_string(id);
  }
  return "proxyBidId=" + orDash(result.proxyBidId) + "\tP.status=" + status(result.placeStatus) +
         "\tR.status=" + status(result.resultStatus) + "\terrors=" + orDash(errors);
}

RestBidResult OfferBid::Place(const RestBid& bid, std::chrono::steady_clock::time_point budgetEnd) {
  RestBidResult result;
  WebRequest place;
  place.method = "POST";
  place.url = BiddingUrl(m_hosts, bid.itemNumber) + "/place_proxy_bid";
  place.headers = {"Authorization: Bearer " + bid.accessToken, "Content-Type: application/json",
                   "X-EBAY-C-MARKETPLACE-ID: " + m_hosts.marketplaceId};
  place.body =
      json{{"maxAmount",
            {{"currency", m_hosts.currency}, {"value", MoneyText(bid.dollars, bid.cents)}}}}
          .dump();
  RestReply placed;
  try {
    if (m_recorder != nullptr) m_recorder->RequestSent('P');
    placed = ReadReply(m_web.Send(place, budgetEnd));
    if (m_recorder != nullptr) m_recorder->AnswerArrived('P', placed.dateHeader);
  } catch (const InternetError& error) {
    // The bid may have reached eBay: it is not sent again.
    result.networkError = error.Text();
    return result;
  }
  result.placeStatus = placed.status;
  result.errorIds = placed.errorIds;
  if (placed.status == 401 || placed.oauthError == "invalid_grant") {
    result.outcome = RestBidOutcome::ConnectAgain;
    return result;
  }
  if (placed.status == 409 && placed.HasError(kErrorBidTooLow)) {
    result.outcome = RestBidOutcome::BelowMinimum;
    return result;
  }
  if (placed.status == 409 &&
      (placed.HasError(kErrorBidTooLate) || placed.HasError(kErrorAuctionEnded))) {
    result.outcome = RestBidOutcome::PlacedLate;
    return result;
  }
  // Only an answer with a proxy bid id says eBay took the bid; anything else stays NoVerdict,
  // with its status and error ids kept, and no result is asked for a bid not known to be there.
  std::optional<std::string> proxyBidId = TakenProxyBidId(placed);
  if (!proxyBidId) return result;
  result.proxyBidId = std::move(*proxyBidId);

  result.outcome = RestBidOutcome::Placed;
  WebRequest status;
  status.url = BiddingUrl(m_hosts, bid.itemNumber);
  status.headers = {"Authorization: Bearer " + bid.accessToken,
                    "X-EBAY-C-MARKETPLACE-ID: " + m_hosts.marketplaceId};
  try {
    if (m_recorder != nullptr) m_recorder->RequestSent('R');
    const RestReply bidding = ReadReply(m_web.Send(status, budgetEnd));
    if (m_recorder != nullptr) m_recorder->AnswerArrived('R', bidding.dateHeader);
    result.resultStatus = bidding.status;
    if (const std::optional<bool> high = HighBidderOf(bidding)) {
      result.outcome = *high ? RestBidOutcome::HighBidder : RestBidOutcome::Outbid;
    }
  } catch (const InternetError& error) {
    result.networkError = error.Text();
  }
  return result;
}

// m_refused is never reset in this class, so after a refusal only a new keeper can refresh again.
bool UserTokenKeeper::NeedsConnectAgain() const {
  return m_refused || m_refreshToken.empty() || m_clock.UtcNow() >= m_refreshExpires;
}

TokenOutcome UserTokenKeeper::EnsureValidUntil(PcClock::TimePoint until) {
  TokenOutcome outcome;
  // The comparison is strict: for `until` at 19:00, a token expiring at 19:05:00 is refreshed and
  // one expiring at 19:05:01 is kept. The test comes before NeedsConnectAgain, so a token that
  // lasts long enough is used even after the refresh token has run out.
  if (!m_accessToken.empty() && until + kMargin < m_accessExpires) return outcome;
  if (NeedsConnectAgain()) {
    outcome.failure = ConnectFailure::InvalidGrant;
    outcome.detail = "refresh token expired";
    return outcome;
  }
  outcome = m_oauth.Refresh(m_keyset, m_refreshToken);
  // Only an invalid grant is remembered. After any other failure the next call can try again, and
  // the access token held before stays in place.
  if (outcome.failure == ConnectFailure::InvalidGrant) m_refused = true;
  if (outcome.failure == ConnectFailure::None) {
    m_accessToken = outcome.tokens.accessToken;
    m_accessExpires = outcome.tokens.accessExpires;
  }
  return outcome;
}

std::optional<std::string> UserTokenKeeper::AccessTokenFor(PcClock::TimePoint at) const {
  // No margin applies here, unlike in EnsureValidUntil: a token with one second left is still
  // handed out.
  if (m_accessToken.empty() || at >= m_accessExpires) return std::nullopt;
  return m_accessToken;
}

}  // namespace kestrim::rest
