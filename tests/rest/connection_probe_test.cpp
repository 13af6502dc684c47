// The connection probe of a data folder goes to the hosts its bids use: the item host for a
// classic folder, the API host of the account's environment for a REST one.

#include "rest/connection_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "rest/rest_account.h"
#include "scratch_dir.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace connection_probe_test {

TEST(ConnectionProbe, each_folder_probes_the_host_its_bids_go_to) {
  struct Case {
    const char* name;
    std::optional<RestEnvironment> account;  // unset: no account file
    bool damaged = false;
    std::string apiSetting;
    std::string url;
  };
  const Case cases[] = {
      {.name = "classic folder", .url = "http://cgi.items.test/"},
      {.name = "production account",
       .account = RestEnvironment::Production,
       .url = "https://api.ebay.com/"},
      {.name = "sandbox account",
       .account = RestEnvironment::Sandbox,
       .url = "https://api.sandbox.ebay.com/"},
      {.name = "the API host setting wins",
       .account = RestEnvironment::Sandbox,
       .apiSetting = "api.practice.test:8443",
       .url = "https://api.practice.test:8443/"},
      {.name = "damaged account file: still the API host, never the item host",
       .damaged = true,
       .url = "https://api.ebay.com/"},
  };
  for (const Case& c : cases) {
    const testing::ScratchDir folder;
    Settings settings;
    settings.ebayItemHost = "cgi.items.test";
    settings.ebayApiHost = c.apiSetting;
    if (c.account) {
      WriteRestAccount(folder.Path(), {.clientId = "app-1",
                                       .ruName = "ru-1",
                                       .environment = *c.account,
                                       .secrets = SecretStoreKind::File,
                                       .refreshExpires = {}});
    }
    if (c.damaged) std::ofstream(folder.Path() / kRestAccountFileName) << "{\"client_id\":";
    EXPECT_EQ(FolderConnectionProbeUrl(settings, ProtocolOfFolder(folder.Path()), folder.Path()),
              c.url)
        << c.name;
  }
}

}  // namespace connection_probe_test
}  // namespace kestrim::rest
