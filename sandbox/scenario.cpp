/*
 * Turns the JSON text of a scenario into a checked Scenario value, or throws a ScenarioError that
 * names the offending key by its path, such as "auctions[0].late_bid.max". FromFile reads the
 * bytes and hands them to FromJson, which parses the JSON and lets Parse walk the top-level keys,
 * calling one helper for each kind of object below. The helpers share no state: each gets its JSON
 * node and the path of that node, and the first rule broken ends the whole read. Demo builds its
 * scenario directly in code, so none of these checks run on it.
 */
#include "scenario.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "digits.h"

namespace kestrim::sandbox {
namespace {

using nlohmann::json;
using namespace std::chrono;

// Ten years counted at 366 days each, so ten real calendar years always fit: 24 * 366 * 10 = 87840
// hours, or 316224000 seconds.
constexpr seconds kLongestRelativeEnd = hours{24 * 366 * 10};
constexpr milliseconds kLongestOffset = hours{24 * 366 * 10};
constexpr milliseconds kLongestTimeServerOffset = hours{24 * 366 * 50};
constexpr milliseconds kLongestFaultDuration = minutes{10};
constexpr std::size_t kLongestFaultLength = 1'000'000;

// Being noreturn matters to the callers: OptionalAmount and ParseEnd end in a call to Fail and
// have no return value after it.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ScenarioError(where + ": " + what);
}

// Writes the value as JSON text, so a message shows its type as well: the string "5" appears with
// its quotes, the number 5 without.
std::string Quoted(const json& value) { return value.dump(); }

// Refusing unknown keys makes a misspelled optional key an error instead of a silently used
// default. A new key must therefore be added both to the caller's list and to the code that reads
// it.
void CheckKeys(const json& object, const std::string& where,
               std::initializer_list<const char*> allowed) {
  if (!object.is_object()) Fail(where, "must be an object (got " + Quoted(object) + ")");
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const char* name : allowed) known = known || key == name;
    if (!known) Fail(where, "unknown key \"" + key + "\"");
  }
}

// An empty path stands for the root, so a top-level key is reported as "clock_offset_ms" without a
// leading dot, while "accounts[0]" and "user" give "accounts[0].user".
std::string Child(const std::string& where, const char* key) {
  return where.empty() ? std::string(key) : where + "." + key;
}

// The pointer refers into the object and lives only as long as it does. A key that is present with
// the value null gives a non-null pointer, so null counts as given: most readers refuse it as a
// wrong type, and version_file gives it a meaning of its own.
const json* Find(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Nullopt means that the key is absent, and an empty string is returned as given. Callers that
// need a non-empty text must check for it themselves.
std::optional<std::string> OptionalString(const json& object, const char* key,
                                          const std::string& where) {
  const json* value = Find(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) Fail(Child(where, key), "must be a string (got " + Quoted(*value) + ")");
  return value->get<std::string>();
}

std::string RequiredString(const json& object, const char* key, const std::string& where) {
  auto value = OptionalString(object, key, where);
  if (!value) Fail(Child(where, key), "is missing");
  return *value;
}

// Both bounds are inclusive. The high bound must not be negative, because it is cast to unsigned
// for the comparison.
std::optional<std::int64_t> OptionalInteger(const json& object, const char* key,
                                            const std::string& where, std::int64_t low,
                                            std::int64_t high) {
  const json* value = Find(object, key);
  if (value == nullptr) return std::nullopt;
  // The test goes by how the number is written: 5 passes, while 5.0 is held as a floating-point
  // value and is refused.
  if (!value->is_number_integer()) {
    Fail(Child(where, key), "must be a whole number (got " + Quoted(*value) + ")");
  }
  // The JSON library keeps non-negative whole numbers as unsigned. Comparing those as unsigned
  // first stops 18446744073709551615 from turning into -1 and passing a range that allows negative
  // values. A low bound of 0 or less holds for every unsigned value, so it is skipped rather than
  // cast to a huge number.
  const bool inRange =
      value->is_number_unsigned()
          ? value->get<std::uint64_t>() <= static_cast<std::uint64_t>(high) &&
                (low <= 0 || value->get<std::uint64_t>() >= static_cast<std::uint64_t>(low))
          : value->get<std::int64_t>() >= low && value->get<std::int64_t>() <= high;
  if (!inRange) {
    Fail(Child(where, key), "must lie between " + std::to_string(low) + " and " +
                                std::to_string(high) + " (got " + Quoted(*value) + ")");
  }
  return value->get<std::int64_t>();
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted. The cast to unsigned char is what allows
// this: where char is signed, those bytes would be negative and fall below 0x20.
bool HasControl(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Stricter than HasControl: bytes above 0x7E fail too, which rules out any non-ASCII UTF-8 text.
bool IsPrintableAscii(const std::string& text, bool blanksAllowed) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || (!blanksAllowed && byte == 0x20)) return false;
  }
  return true;
}

// "12.50" or a JSON number with at most two decimals.
std::optional<Cents> OptionalAmount(const json& object, const char* key, const std::string& where) {
  const json* value = Find(object, key);
  if (value == nullptr) return std::nullopt;
  const std::string at = Child(where, key);
  if (value->is_string()) {
    const auto amount = ParseAmount(value->get<std::string>());
    if (!amount) Fail(at, "must be an amount such as \"12.50\" (got " + Quoted(*value) + ")");
    return amount;
  }
  if (value->is_number()) {
    const double cents = value->get<double>() * 100.0;
    // Decimal fractions are rarely exact in binary: 0.29 * 100.0 gives slightly less than 29, and
    // a plain cast would cut it to 28. Rounding to the nearest cent and allowing a gap of 1e-6
    // accepts it as 29, while 12.345 gives 1234.5, is half a cent away from a whole one and is
    // refused.
    const double rounded = std::round(cents);
    // The finite, sign and upper limit checks must come before the cast below, since converting a
    // double that does not fit into an integer type is undefined.
    if (!std::isfinite(cents) || cents < 0 || std::fabs(cents - rounded) > 1e-6 ||
        rounded > static_cast<double>(kMaxAmount)) {
      Fail(at, "must be an amount with at most two decimals (got " + Quoted(*value) + ")");
    }
    return static_cast<Cents>(rounded);
  }
  Fail(at, "must be an amount such as \"12.50\" (got " + Quoted(*value) + ")");
}

// "+300" or "2026-12-24 18:30:00".
std::variant<DateTime, seconds> ParseEnd(const std::string& text, const std::string& where) {
  if (!text.empty() && text[0] == '+') {
    const std::string digits = text.substr(1);
    // The length limit comes before std::stoll and keeps it from throwing on overflow. Ten digits
    // reach at most 9999999999, which fits, and the comparison then lowers the limit to 316224000.
    if (!AllDigits(digits) || digits.size() > 10 ||
        std::stoll(digits) > kLongestRelativeEnd.count()) {
      Fail(where, "must be \"+SECONDS\" (up to ten years) or \"YYYY-MM-DD HH:MM:SS\" (got \"" +
                      text + "\")");
    }
    return seconds{std::stoll(digits)};
  }
  // The length is tested first, so the fixed positions after it are inside the text.
  const bool shaped = text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
                      text[13] == ':' && text[16] == ':';
  // Call this only once the shape is known to fit, because substr throws when it starts past the
  // end. The digit check is needed since std::stoi alone would take a part such as "+9" or " 9";
  // -1 marks a part that is not a number.
  auto field = [&](std::size_t at, std::size_t length) {
    const std::string part = text.substr(at, length);
    return AllDigits(part) ? std::stoi(part) : -1;
  };
  if (shaped) {
    const DateTime end(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2),
                       field(17, 2));
    if (end.IsValid() && end.Year() >= 2000 && end.Year() <= 2099) return end;
  }
  Fail(where,
       "must be \"+SECONDS\" or a site time \"YYYY-MM-DD HH:MM:SS\" between the years 2000 "
       "and 2099 (got \"" +
           text + "\")");
}

// A non-empty item means that the fault stands inside an auction and is bound to it; an empty one
// means the top-level list, where the rule may name an item itself. The fields are read first and
// the combinations checked afterwards, because several rules depend on the kind, scheme and
// request together.
FaultRule ParseFault(const json& object, const std::string& where, const std::string& item) {
  CheckKeys(object, where,
            {"fault", "request", "item", "scheme", "ms", "length", "text", "skip", "count"});
  FaultRule rule;
  const std::string kind = RequiredString(object, "fault", where);
  const auto faultKind = FaultKindFromName(kind);
  if (!faultKind) {
    Fail(Child(where, "fault"),
         "must be one of delay, connect_delay, reset, no_answer, "
         "http_500, long_lines, page, trickle, set_cookie, endless, refuse_sign_in, "
         "expired_token, too_many_requests (got \"" +
             kind + "\")");
  }
  rule.kind = *faultKind;
  // Both a missing request and "any" leave rule.request empty, which is how a rule without a
  // request filter is held.
  if (const auto request = OptionalString(object, "request", where)) {
    if (*request != "any") {
      rule.request = RequestKindFromName(*request);
      if (!rule.request) {
        Fail(Child(where, "request"),
             "must be one of any, probe, item_view, credentials_check, sign_in_page, sign_in, "
             "bid_form, confirm, version, home, sntp, oauth_authorize, oauth_accepted, "
             "oauth_token, browse_item, place_proxy_bid, bidding, other (got \"" +
                 *request + "\")");
      }
    }
  }
  rule.item = item.empty() ? OptionalString(object, "item", where).value_or("") : item;
  if (!item.empty() && Find(object, "item") != nullptr) {
    Fail(Child(where, "item"), "is given by the auction this fault belongs to");
  }
  rule.scheme = OptionalString(object, "scheme", where).value_or("");
  if (!rule.scheme.empty() && rule.scheme != "http" && rule.scheme != "https" &&
      rule.scheme != "sntp") {
    Fail(Child(where, "scheme"), "must be http, https or sntp (got \"" + rule.scheme + "\")");
  }
  // A missing "ms" becomes 0 here, and the checks below take 0 as not given for the kinds that
  // need a duration.
  rule.duration = milliseconds{
      OptionalInteger(object, "ms", where, 0, kLongestFaultDuration.count()).value_or(0)};
  rule.length = static_cast<std::size_t>(
      OptionalInteger(object, "length", where, 0, kLongestFaultLength).value_or(0));
  rule.text = OptionalString(object, "text", where).value_or("");
  rule.skip = static_cast<int>(OptionalInteger(object, "skip", where, 0, 1'000'000).value_or(0));
  // The count is set only when given, so otherwise the default of FaultRule stays. Zero is
  // refused.
  if (const auto count = OptionalInteger(object, "count", where, 1, 1'000'000)) {
    rule.count = static_cast<int>(*count);
  }

  // Naming the time server by scheme or by request is enough. Both fields are then filled in, so
  // {"fault": "delay", "request": "sntp", "ms": 500} ends up with the scheme "sntp" as well.
  const bool timeServer = rule.scheme == "sntp" || rule.request == RequestKind::Sntp;
  if (timeServer && rule.kind != FaultKind::Delay && rule.kind != FaultKind::NoAnswer) {
    Fail(where, "the time server takes only the faults delay and no_answer");
  }
  if (timeServer) {
    rule.scheme = "sntp";
    rule.request = RequestKind::Sntp;
  }
  if (rule.kind == FaultKind::ConnectDelay && (rule.request || !rule.item.empty() || timeServer)) {
    Fail(where, "connect_delay takes only \"scheme\" (a new connection has no request yet)");
  }
  if ((rule.kind == FaultKind::Delay || rule.kind == FaultKind::ConnectDelay) &&
      rule.duration.count() == 0) {
    Fail(Child(where, "ms"), "must be given and above 0 for " + kind);
  }
  if (rule.kind == FaultKind::Page && rule.text.empty()) {
    Fail(Child(where, "text"), "must hold the page to send for the fault page");
  }
  // A carriage return or line feed would end the header line, and the rest of the text would be
  // sent as further header lines.
  if (rule.kind == FaultKind::SetCookie &&
      (rule.text.empty() || rule.text.find_first_of("\r\n") != std::string::npos)) {
    Fail(Child(where, "text"), "must hold one Set-Cookie value for the fault set_cookie");
  }
  if (rule.kind == FaultKind::Trickle && rule.duration.count() == 0) {
    Fail(Child(where, "ms"), "must be given and above 0 for trickle");
  }
  // An empty request compares unequal to both values, so leaving it out or writing "any" is
  // refused too; this fault must name its request.
  if (rule.kind == FaultKind::RefuseSignIn && rule.request != RequestKind::SignIn &&
      rule.request != RequestKind::CredentialsCheck) {
    Fail(Child(where, "request"), "must be sign_in or credentials_check for refuse_sign_in");
  }
  // Zero stands for "not given" here, so an explicit "length": 0 also gets the default of its
  // kind.
  if (rule.kind == FaultKind::LongLines && rule.length == 0) rule.length = 4000;
  if (rule.kind == FaultKind::Endless && rule.length == 0) rule.length = 80;
  return rule;
}

// The index goes into the path, so a bad third fault of the first auction is reported under
// "auctions[0].faults[2]". A missing list is the same as an empty one.
std::vector<FaultRule> ParseFaults(const json& object, const char* key, const std::string& where,
                                   const std::string& item) {
  std::vector<FaultRule> rules;
  const json* list = Find(object, key);
  if (list == nullptr) return rules;
  const std::string at = Child(where, key);
  if (!list->is_array()) Fail(at, "must be a list");
  for (std::size_t i = 0; i < list->size(); ++i) {
    rules.push_back(ParseFault((*list)[i], at + "[" + std::to_string(i) + "]", item));
  }
  return rules;
}

SiteHosts ParseHosts(const json& object) {
  SiteHosts hosts;
  const std::string where = "hosts";
  CheckKeys(object, where,
            {"item", "sign_in", "bid", "home", "version", "cookie_domain", "api", "auth"});
  // The check runs on the final value, whether it came from the scenario or is the default of
  // SiteHosts.
  auto host = [&](const char* key, std::string& field) {
    if (auto value = OptionalString(object, key, where)) field = *value;
    if (!IsPlayableHostName(field)) {
      Fail(Child(where, key),
           "must be a host name of lower-case letters, digits, \"-\" and \".\""
           " (got \"" +
               field + "\")");
    }
  };
  host("item", hosts.item);
  host("sign_in", hosts.signIn);
  host("bid", hosts.bid);
  host("version", hosts.version);
  host("cookie_domain", hosts.cookieDomain);
  host("api", hosts.api);
  host("auth", hosts.auth);
  // Home is read apart from the other hosts because it is a whole address with its scheme, not a
  // bare host name.
  if (auto home = OptionalString(object, "home", where)) hosts.homeAddress = *home;
  if (!hosts.homeAddress.starts_with("http://") || !IsPlayableHostName(hosts.HomeHost())) {
    Fail(Child(where, "home"), "must read http://HOST (got \"" + hosts.homeAddress + "\")");
  }
  // A domain of one label, such as "test", has no dot and is refused; "sandbox.test" passes.
  if (hosts.cookieDomain.find('.') == std::string::npos) {
    Fail(Child(where, "cookie_domain"),
         "must hold at least two labels (got \"" + hosts.cookieDomain + "\")");
  }
  // This has to follow all the reads above, because it compares final values: a scenario that
  // changes only cookie_domain is still checked against the default sign_in and bid hosts.
  for (const auto& [key, name] : {std::pair{"sign_in", &hosts.signIn}, {"bid", &hosts.bid}}) {
    if (!IsInDomain(*name, hosts.cookieDomain)) {
      Fail(Child(where, key), "\"" + *name + "\" must lie under cookie_domain \"" +
                                  hosts.cookieDomain + "\" so the sign-in cookie reaches it");
    }
  }
  return hosts;
}

Account ParseAccount(const json& object, const std::string& where) {
  CheckKeys(object, where, {"user", "password"});
  Account account{RequiredString(object, "user", where), RequiredString(object, "password", where)};
  if (account.user.empty() || account.user.size() > 64 || !IsPrintableAscii(account.user, false)) {
    Fail(Child(where, "user"), "must be 1 to 64 printable ASCII characters without blanks");
  }
  if (account.password.empty() || account.password.size() > 64 ||
      !IsPrintableAscii(account.password, true)) {
    // The password itself is never repeated in a message.
    Fail(Child(where, "password"), "must be 1 to 64 printable ASCII characters");
  }
  return account;
}

Keyset ParseKeyset(const json& object, const std::string& where) {
  CheckKeys(
      object, where,
      {"client_id", "client_secret", "ru_name", "accept_url", "access_token_s", "refresh_token_s"});
  Keyset keyset;
  // Shared by the three required texts of a keyset. The message leaves out the value for all of
  // them, since one of them is the secret.
  auto text = [&](const char* key, std::string& field) {
    field = RequiredString(object, key, where);
    if (field.empty() || field.size() > 128 || !IsPrintableAscii(field, false)) {
      // A secret is never repeated in a message.
      Fail(Child(where, key), "must be 1 to 128 printable ASCII characters without blanks");
    }
  };
  text("client_id", keyset.clientId);
  text("client_secret", keyset.clientSecret);
  text("ru_name", keyset.ruName);
  keyset.acceptUrl =
      OptionalString(object, "accept_url", where).value_or("https://www.sandbox.test/connected");
  // The sign-in redirect adds its own "?state=..&code=.." to this address, so a query or fragment
  // already in it would spoil the result.
  if (!(keyset.acceptUrl.starts_with("https://") || keyset.acceptUrl.starts_with("http://")) ||
      keyset.acceptUrl.find_first_of("?# ") != std::string::npos ||
      !IsPrintableAscii(keyset.acceptUrl, false)) {
    Fail(Child(where, "accept_url"),
         "must be an http:// or https:// address without query (got \"" + keyset.acceptUrl + "\")");
  }
  constexpr std::int64_t kTenYears = 10LL * 366 * 24 * 3600;
  // The defaults are two hours for access tokens and 547.5 days, about 18 months, for refresh
  // tokens. Short values such as 1 let a scenario try out expiry.
  keyset.accessTokenLifetime =
      seconds{OptionalInteger(object, "access_token_s", where, 1, kTenYears).value_or(7200)};
  keyset.refreshTokenLifetime =
      seconds{OptionalInteger(object, "refresh_token_s", where, 1, kTenYears).value_or(47304000)};
  return keyset;
}

// A missing key means a plain auction, but an empty list is an error. The order of the options is
// kept as written.
std::vector<std::string> ParseBuyingOptions(const json& object, const std::string& where) {
  const json* list = Find(object, "buying_options");
  if (list == nullptr) return {"AUCTION"};
  const std::string at = Child(where, "buying_options");
  if (!list->is_array() || list->empty()) Fail(at, "must be a list of at least one option");
  std::vector<std::string> options;
  for (const json& option : *list) {
    const bool known = option.is_string() && (option == "AUCTION" || option == "FIXED_PRICE" ||
                                              option == "BEST_OFFER" || option == "CLASSIFIED_AD");
    if (!known) {
      Fail(at, "must hold AUCTION, FIXED_PRICE, BEST_OFFER or CLASSIFIED_AD (got " +
                   Quoted(option) + ")");
    }
    options.push_back(option.get<std::string>());
  }
  return options;
}

// The auction's own faults are appended to the caller's list instead of being stored in the
// AuctionSpec, so that all fault rules end up together in the scenario.
AuctionSpec ParseAuction(const json& object, const std::string& where,
                         std::vector<FaultRule>& faults) {
  CheckKeys(object, where,
            {"item", "long_item", "title", "end", "price", "increment", "competitor_max",
             "late_bid", "ends_early", "buying_options", "faults"});
  AuctionSpec auction;
  auction.item = RequiredString(object, "item", where);
  if (auction.item.size() != 10 || !AllDigits(auction.item)) {
    Fail(Child(where, "item"), "must be exactly 10 digits (got \"" + auction.item + "\")");
  }
  auction.longItem = OptionalString(object, "long_item", where).value_or("");
  // Testing for the key rather than for an empty text means that "long_item": "" is refused, while
  // leaving the key out gives an empty longItem.
  if (Find(object, "long_item") != nullptr &&
      (auction.longItem.size() != 12 || !AllDigits(auction.longItem))) {
    Fail(Child(where, "long_item"), "must be exactly 12 digits (got \"" + auction.longItem + "\")");
  }
  auction.buyingOptions = ParseBuyingOptions(object, where);
  auction.title = RequiredString(object, "title", where);
  if (auction.title.empty() || auction.title.size() > 200 || HasControl(auction.title)) {
    Fail(Child(where, "title"), "must be 1 to 200 characters without control characters");
  }
  auction.end = ParseEnd(RequiredString(object, "end", where), Child(where, "end"));
  const auto price = OptionalAmount(object, "price", where);
  if (!price) Fail(Child(where, "price"), "is missing");
  auction.price = *price;
  const auto increment = OptionalAmount(object, "increment", where);
  // A missing increment and one of 0.00 give the same message. The price, in contrast, may be
  // zero.
  if (!increment || *increment <= 0) Fail(Child(where, "increment"), "must be above 0.00");
  auction.increment = *increment;
  auction.competitorMax = OptionalAmount(object, "competitor_max", where);
  if (auction.competitorMax && *auction.competitorMax < auction.price) {
    Fail(Child(where, "competitor_max"),
         "must not be below the price " + FormatAmount(auction.price));
  }
  // Within late_bid only "max" is required; the time before the end defaults to one second and may
  // be at most an hour.
  if (const json* late = Find(object, "late_bid")) {
    const std::string at = Child(where, "late_bid");
    CheckKeys(*late, at, {"max", "seconds_before_end"});
    const auto max = OptionalAmount(*late, "max", at);
    if (!max || *max < auction.price) {
      Fail(Child(at, "max"),
           "must be an amount not below the price " + FormatAmount(auction.price));
    }
    auction.lateBid = AuctionSpec::LateBid{
        *max, seconds{OptionalInteger(*late, "seconds_before_end", at, 1, 3600).value_or(1)}};
  }
  if (const auto early = OptionalString(object, "ends_early", where)) {
    auction.endsEarly = ParseEnd(*early, Child(where, "ends_early"));
  }
  // The item passed here ties each rule to this auction, and ParseFault refuses a second "item"
  // key inside the fault.
  for (FaultRule& rule : ParseFaults(object, "faults", where, auction.item)) {
    faults.push_back(std::move(rule));
  }
  return auction;
}

// Accounts and auctions are the only required keys. Accounts are read before keysets and auctions,
// and faults last, so with several mistakes in a scenario this order decides which one is
// reported.
Scenario Parse(const json& root) {
  CheckKeys(root, "scenario",
            {"hosts", "clock_offset_ms", "time_server_offset_ms", "sntp_delay_max_ms",
             "sntp_delay_seed", "version_file", "accounts", "keysets", "auctions", "faults"});
  Scenario scenario;
  // Without a "hosts" key ParseHosts is not called, and the defaults of SiteHosts stand.
  if (const json* hosts = Find(root, "hosts")) scenario.hosts = ParseHosts(*hosts);
  scenario.clockOffset = milliseconds{
      OptionalInteger(root, "clock_offset_ms", "", -kLongestOffset.count(), kLongestOffset.count())
          .value_or(0)};
  scenario.timeServerOffset = milliseconds{OptionalInteger(root, "time_server_offset_ms", "",
                                                           -kLongestTimeServerOffset.count(),
                                                           kLongestTimeServerOffset.count())
                                               .value_or(0)};
  scenario.sntpDelayMax = milliseconds{
      OptionalInteger(root, "sntp_delay_max_ms", "", 0, kLongestSntpDelay.count()).value_or(0)};
  if (const auto seed = OptionalInteger(root, "sntp_delay_seed", "", 0, kLargestSeed)) {
    scenario.sntpDelaySeed = static_cast<std::uint64_t>(*seed);
  }
  // Three cases differ: a missing key keeps the default of Scenario, null clears the version file,
  // and a string replaces its content, even when it is empty.
  if (const json* version = Find(root, "version_file")) {
    if (version->is_null()) {
      scenario.versionFile.reset();
    } else if (version->is_string()) {
      scenario.versionFile = version->get<std::string>();
    } else {
      Fail("version_file", "must be a string or null (got " + Quoted(*version) + ")");
    }
  }

  const json* accounts = Find(root, "accounts");
  if (accounts == nullptr || !accounts->is_array() || accounts->empty()) {
    Fail("accounts", "must be a list of at least one {\"user\", \"password\"}");
  }
  std::set<std::string> users;
  for (std::size_t i = 0; i < accounts->size(); ++i) {
    const std::string where = "accounts[" + std::to_string(i) + "]";
    Account account = ParseAccount((*accounts)[i], where);
    // The insert reports whether the name was new, so the second of two equal users fails and its
    // own index is the one in the message.
    if (!users.insert(account.user).second) {
      Fail(Child(where, "user"), "\"" + account.user + "\" is listed twice");
    }
    scenario.accounts.push_back(std::move(account));
  }

  if (const json* keysets = Find(root, "keysets")) {
    if (!keysets->is_array()) Fail("keysets", "must be a list");
    std::set<std::string> clients;
    for (std::size_t i = 0; i < keysets->size(); ++i) {
      const std::string where = "keysets[" + std::to_string(i) + "]";
      Keyset keyset = ParseKeyset((*keysets)[i], where);
      if (!clients.insert(keyset.clientId).second) {
        Fail(Child(where, "client_id"), "\"" + keyset.clientId + "\" is listed twice");
      }
      scenario.keysets.push_back(std::move(keyset));
    }
  }

  const json* auctions = Find(root, "auctions");
  // Unlike accounts, the list may be empty; only a missing key or another type is refused.
  if (auctions == nullptr || !auctions->is_array()) Fail("auctions", "must be a list");
  // Short and long numbers share one set, so a number of either kind can stand for one auction
  // only.
  std::set<std::string> items;
  std::vector<FaultRule> auctionFaults;
  for (std::size_t i = 0; i < auctions->size(); ++i) {
    const std::string where = "auctions[" + std::to_string(i) + "]";
    AuctionSpec auction = ParseAuction((*auctions)[i], where, auctionFaults);
    if (!items.insert(auction.item).second) {
      Fail(Child(where, "item"), "\"" + auction.item + "\" is listed twice");
    }
    if (!auction.longItem.empty() && !items.insert(auction.longItem).second) {
      Fail(Child(where, "long_item"), "\"" + auction.longItem + "\" is listed twice");
    }
    scenario.auctions.push_back(std::move(auction));
  }
  // Top-level faults come first and those of the auctions follow in auction order. The empty path
  // makes messages start at "faults[0]", and the empty item lets these rules choose their own.
  scenario.faults = ParseFaults(root, "faults", "", "");
  for (FaultRule& rule : auctionFaults) scenario.faults.push_back(std::move(rule));
  return scenario;
}

}  // namespace

Scenario Scenario::FromJson(const std::string& text) {
  // Every exception of the JSON library becomes one line, such as a number too large for a
  // double ("1e400"): "[json.exception.out_of_range.406] number overflow parsing '1e400'"
  // without the bracket tag.
  const auto withoutTag = [](const json::exception& error) {
    std::string what = error.what();
    const std::size_t tag = what.find("] ");
    return tag == std::string::npos ? what : what.substr(tag + 2);
  };
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& error) {
    throw ScenarioError("not valid JSON: " + withoutTag(error));
  }
  // A second block keeps the two messages apart: text that is not JSON at all, and JSON whose
  // values the library fails to convert. A ScenarioError thrown by Parse passes through unchanged,
  // since it already names its key.
  try {
    return Parse(root);
  } catch (const json::exception& error) {
    throw ScenarioError("cannot be read: " + withoutTag(error));
  }
}

Scenario Scenario::FromFile(const std::filesystem::path& path) {
  // Binary mode keeps the platform from translating line ends, so the parser sees the bytes as
  // stored.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ScenarioError(path.string() + ": cannot be opened");
  std::ostringstream text;
  text << file.rdbuf();
  // The path is put in front here, so FromJson can also serve text that has no file. An empty file
  // reaches it as empty text and fails as invalid JSON.
  try {
    return FromJson(text.str());
  } catch (const ScenarioError& error) {
    throw ScenarioError(path.string() + ": " + error.what());
  }
}

// Amounts are in cents, so 1250 is 12.50, and the ends are relative: three, five and seven
// minutes. Since Parse is not involved, edits here must keep its rules by hand: unique users and
// items, 10 and 12 digits, and no competitorMax below the price.
Scenario Scenario::Demo() {
  Scenario demo;
  demo.accounts.push_back(Account{"demo", "demo-pass"});
  demo.keysets.push_back(
      Keyset{"demo-client", "demo-secret", "demo-runame", "https://www.sandbox.test/connected"});
  // Designated initializers must follow the order in which AuctionSpec declares its members, so a
  // field cannot be moved freely here.
  demo.auctions.push_back(AuctionSpec{.item = "1000000001",
                                      .title = "Brass ship clock, working order",
                                      .end = seconds{180},
                                      .price = 1250,
                                      .increment = 50,
                                      .longItem = "110000000001"});
  demo.auctions.push_back(AuctionSpec{.item = "1000000002",
                                      .title = "Vintage fountain pen with case",
                                      .end = seconds{300},
                                      .price = 2500,
                                      .increment = 100,
                                      .competitorMax = Cents{15000},
                                      .longItem = "110000000002"});
  // The competitor's limit of 7.50 lies only ten increments of 0.25 above the price of 5.00, while
  // the pen above leaves a gap of 125.00.
  demo.auctions.push_back(AuctionSpec{.item = "1000000003",
                                      .title = "Set of six enamel mugs",
                                      .end = seconds{420},
                                      .price = 500,
                                      .increment = 25,
                                      .competitorMax = Cents{750},
                                      .longItem = "110000000003"});
  return demo;
}

}  // namespace kestrim::sandbox
