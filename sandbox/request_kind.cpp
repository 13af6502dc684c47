#include "request_kind.h"

#include <array>
#include <utility>

namespace kestrim::sandbox {
namespace {

constexpr std::array<std::pair<RequestKind, std::string_view>, 11> kNames = {{
    {RequestKind::Probe, "probe"},
    {RequestKind::ItemView, "item_view"},
    {RequestKind::CredentialsCheck, "credentials_check"},
    {RequestKind::SignInPage, "sign_in_page"},
    {RequestKind::SignIn, "sign_in"},
    {RequestKind::BidForm, "bid_form"},
    {RequestKind::Confirm, "confirm"},
    {RequestKind::Version, "version"},
    {RequestKind::Home, "home"},
    {RequestKind::Sntp, "sntp"},
    {RequestKind::Other, "other"},
}};

constexpr std::string_view kIsapiPath = "/ws/eBayISAPI.dll";

}  // namespace

std::string_view RequestKindName(RequestKind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return "other";
}

std::optional<RequestKind> RequestKindFromName(std::string_view name) {
  for (const auto& [k, n] : kNames) {
    if (n == name) return k;
  }
  return std::nullopt;
}

RequestKind ClassifyRequest(const SiteHosts& hosts, bool https, std::string_view host,
                            std::string_view path, const Query& query) {
  const std::string command = query.Value("MfcISAPICommand");
  if (host == hosts.item) {
    if (path == "/") return RequestKind::Probe;
    if (path == kIsapiPath && query.Has("ViewItem")) return RequestKind::ItemView;
    if (path == kIsapiPath && command == "SignInWelcome") return RequestKind::CredentialsCheck;
  }
  if (host == hosts.signIn) {
    if (!https && path == "/ws2/eBayISAPI.dll" && query.Has("SignIn")) {
      return RequestKind::SignInPage;
    }
    if (https && path == kIsapiPath && command == "SignInWelcome") return RequestKind::SignIn;
  }
  if (host == hosts.bid && path == kIsapiPath && command == "MakeBid") {
    return query.Has("uiid") || query.Value("mode") == "1" ? RequestKind::Confirm
                                                           : RequestKind::BidForm;
  }
  if (host == hosts.version && path == "/version.txt") return RequestKind::Version;
  if ((host == hosts.HomeHost() || host == hosts.version) && path == "/") return RequestKind::Home;
  return RequestKind::Other;
}

}  // namespace kestrim::sandbox
