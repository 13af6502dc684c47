#pragma once
// Where the REST APIs of an eBay environment live. The connected account's file names the
// environment; the settings KESTRIM_EBAY_API_HOST and KESTRIM_EBAY_AUTH_HOST override the hosts
// (how the practice site takes their place).
//
//   Production   api.ebay.com          auth.ebay.com
//   Sandbox      api.sandbox.ebay.com  auth.sandbox.ebay.com

#include <optional>
#include <string>
#include <string_view>

#include "common/settings.h"

namespace kestrim::rest {

enum class RestEnvironment { Production, Sandbox };

// "production" / "sandbox", as the account file writes it.
std::string_view EnvironmentName(RestEnvironment environment);
std::optional<RestEnvironment> EnvironmentFromName(std::string_view name);

struct RestHosts {
  std::string api;   // host[:port] of the token endpoint, Browse and Offer
  std::string auth;  // host[:port] of the consent page
  std::string marketplaceId = "EBAY_US";
  std::string currency = "USD";
};

RestHosts HostsFor(const Settings& settings, RestEnvironment environment);

}  // namespace kestrim::rest
