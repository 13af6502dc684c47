/*
 * Picks the probe address by protocol and, for a REST folder, by the environment in its account
 * file, which is read anew on each call; the classic case returns before touching the folder.
 */
#include "connection_probe.h"

#include "common/site_clock.h"
#include "common/site_protocol.h"
#include "rest_account.h"

namespace kestrim::rest {

std::string FolderConnectionProbeUrl(const Settings& settings, SiteProtocolKind protocol,
                                     const std::filesystem::path& folder) {
  if (protocol != SiteProtocolKind::Rest) return ClassicProbeUrl(settings);
  // Stands when the read yields no account as well as when it throws.
  RestEnvironment environment = RestEnvironment::Production;
  try {
    if (const std::optional<RestAccount> account = ReadRestAccount(folder)) {
      environment = account->environment;
    }
  } catch (const RestAccountError&) {
    // Damaged: told by the programs' own reading of the account.
  }
  return "https://" + HostsFor(settings, environment).api + "/";
}

}  // namespace kestrim::rest
