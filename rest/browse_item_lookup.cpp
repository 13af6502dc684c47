/*
 * Checks one item number with a GET made at most twice, then judges the reply step by step. The
 * status code is looked at before the body is parsed, and a check that fails sets the outcome and
 * returns, so what was read before it (status, error ids, description) stays in the RestItem. The
 * helpers depend on each other's checks: Number needs digits that AllDigits has passed, and the
 * timestamp's fixed positions count only once its shape is known.
 */
#include "browse_item_lookup.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/site_zone_rule.h"
#include "common/text_encoding.h"
#include "network_json.h"
#include "rest_reply.h"

namespace kestrim::rest {
namespace {

using nlohmann::json;

// Must equal the 40 blanks that RestItem::description starts with, so that an item without a title
// fills the same column width.
constexpr std::size_t kDescriptionBytes = 40;

// Empty text is refused explicitly, since all_of is true for an empty range; a timestamp ending in
// ".Z" fails through this.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes digits only, and few enough for an int; the callers pass two or four after AllDigits. "07"
// gives 0, then 0 * 10 + 7 = 7.
int Number(std::string_view text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// The title as the description column holds it: UTF-8, control characters as blanks (a line
// break would end the bid list's row), cut at a character boundary and padded.
std::string Description(const std::string& title) {
  std::string text = ToUtf8(title, Charset::kUtf8);
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20, so the
    // cast keeps the parts of multi-byte characters from being blanked.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return FitToBytes(text, kDescriptionBytes);
}

}  // namespace

bool IsRestItemNumber(const std::string& itemNumber) {
  return (itemNumber.size() == 10 || itemNumber.size() == 12) && AllDigits(itemNumber);
}

std::optional<DateTime> ParseUtcTimestamp(const std::string& text) {
  // 2026-07-01T19:10:00Z or 2026-07-01T19:10:00.000Z (any number of fraction digits).
  const bool shaped = text.size() >= 20 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
                      text[13] == ':' && text[16] == ':' && text.back() == 'Z';
  // The size is tested first in the chain, so the fixed positions are read only when they exist.
  if (!shaped) return std::nullopt;
  const std::string_view view(text);
  // What lies between the seconds and the final Z: with 24 characters, substr(19, 4) is ".000";
  // with 20 it is empty, which is allowed.
  const std::string_view fraction = view.substr(19, view.size() - 20);
  if (!fraction.empty() && (fraction[0] != '.' || !AllDigits(fraction.substr(1)))) {
    return std::nullopt;
  }
  const std::string_view parts[] = {view.substr(0, 4),  view.substr(5, 2),  view.substr(8, 2),
                                    view.substr(11, 2), view.substr(14, 2), view.substr(17, 2)};
  for (const std::string_view part : parts) {
    if (!AllDigits(part)) return std::nullopt;
  }
  const DateTime utc(Number(parts[0]), Number(parts[1]), Number(parts[2]), Number(parts[3]),
                     Number(parts[4]), Number(parts[5]));
  // Digits in the right places are not yet a date: month 13 gets this far.
  if (!utc.IsValid()) return std::nullopt;
  return utc;
}

std::string BrowseItemUrl(const RestHosts& hosts, const std::string& itemNumber) {
  return "https://" + hosts.api +
         "/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=" + itemNumber;
}

RestItem BrowseItemLookup::Lookup(const std::string& itemNumber, const DateTime& siteNow) {
  RestItem item;
  if (!IsRestItemNumber(itemNumber)) {
    item.outcome = RestLookupOutcome::BadNumber;
    return item;
  }
  // A token that eBay refuses is dropped and asked for once more: it may have been revoked
  // before its time.
  RestReply reply;
  // A 401 on the first pass drops the token and goes round again; a 401 on the second drops that
  // one too and ends the loop, to become ConnectAgain below.
  for (int attempt = 0; attempt < 2; ++attempt) {
    TokenOutcome failure;
    std::optional<std::string> token;
    // The token is fetched inside the retried call, so a network failure while getting it is
    // handled like one of the GET itself. Any other token failure returns an empty reply and is
    // told by the empty token afterwards.
    reply = WithNetworkRetry(m_retry, [&]() -> RestReply {
      token = m_tokens.Token(m_oauth, m_keyset, m_clock, failure);
      if (!token) {
        if (failure.failure == ConnectFailure::NoNetwork) throw InternetError(0, failure.detail);
        return RestReply{};
      }
      WebRequest request;
      request.url = BrowseItemUrl(m_hosts, itemNumber);
      request.headers = {"Authorization: Bearer " + *token,
                         "X-EBAY-C-MARKETPLACE-ID: " + m_hosts.marketplaceId};
      return ReadReply(m_web.Send(request));
    });
    if (!token) {
      item.status = failure.status;
      item.outcome = failure.failure == ConnectFailure::InvalidClient ||
                             failure.failure == ConnectFailure::InvalidGrant
                         ? RestLookupOutcome::ConnectAgain
                         : RestLookupOutcome::SiteError;
      return item;
    }
    if (reply.status != 401) break;
    m_tokens.Drop();
  }
  item.status = reply.status;
  item.errorIds = reply.errorIds;
  if (reply.status == 404) {
    item.outcome = RestLookupOutcome::NotListed;
    return item;
  }
  if (reply.status == 401 || reply.status == 403) {
    item.outcome = RestLookupOutcome::ConnectAgain;
    return item;
  }
  if (reply.status == 429) {
    item.outcome = RestLookupOutcome::Busy;
    return item;
  }
  // A default json is null, not an object, so the one test below covers both a failed status and a
  // body of another JSON type.
  const json body = reply.Ok() ? ParseNetworkJson(reply.body) : json();
  if (!body.is_object()) {
    item.outcome = RestLookupOutcome::SiteError;
    return item;
  }
  // A missing title does not fail the lookup. It is read before the auction check, so a NotAuction
  // item still carries its description.
  if (const auto title = body.find("title"); title != body.end() && title->is_string()) {
    item.description = Description(title->get<std::string>());
  }
  const auto options = body.find("buyingOptions");
  const bool auction = options != body.end() && options->is_array() &&
                       std::find(options->begin(), options->end(), "AUCTION") != options->end();
  if (!auction) {
    item.outcome = RestLookupOutcome::NotAuction;
    return item;
  }
  const auto end = body.find("itemEndDate");
  const auto utc = end != body.end() && end->is_string()
                       ? ParseUtcTimestamp(end->get<std::string>())
                       : std::nullopt;
  if (!utc) {
    item.outcome = RestLookupOutcome::NoEndTime;
    return item;
  }
  item.endTime = SiteZoneRule::ToSiteTime(*utc);
  // Both times are site time. An end equal to siteNow is still Ok, and an Ended item keeps its
  // endTime.
  item.outcome = siteNow > *item.endTime ? RestLookupOutcome::Ended : RestLookupOutcome::Ok;
  return item;
}

}  // namespace kestrim::rest
