/*
 * Maps the environment to and from its name in the account file, and builds the hosts from it and
 * the settings.
 */
#include "rest_hosts.h"

namespace kestrim::rest {

std::string_view EnvironmentName(RestEnvironment environment) {
  return environment == RestEnvironment::Sandbox ? "sandbox" : "production";
}

std::optional<RestEnvironment> EnvironmentFromName(std::string_view name) {
  // The match is exact: "Production" or an empty name gives nullopt, which ReadRestAccount treats
  // as a damaged file.
  if (name == "production") return RestEnvironment::Production;
  if (name == "sandbox") return RestEnvironment::Sandbox;
  return std::nullopt;
}

RestHosts HostsFor(const Settings& settings, RestEnvironment environment) {
  const bool sandbox = environment == RestEnvironment::Sandbox;
  RestHosts hosts;
  // Each override works alone: with only ebayApiHost set in the sandbox, auth is still
  // auth.sandbox.ebay.com.
  hosts.api = !settings.ebayApiHost.empty() ? settings.ebayApiHost
              : sandbox                     ? "api.sandbox.ebay.com"
                                            : "api.ebay.com";
  hosts.auth = !settings.ebayAuthHost.empty() ? settings.ebayAuthHost
               : sandbox                      ? "auth.sandbox.ebay.com"
                                              : "auth.ebay.com";
  hosts.marketplaceId = settings.marketplaceId;
  hosts.currency = settings.bidCurrency;
  return hosts;
}

}  // namespace kestrim::rest
