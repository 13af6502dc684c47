/*
 * Takes the credential key from Settings built over the given variables, then writes the fixture's
 * user and password with it.
 */
#include "site_credentials.h"

#include <cstdlib>

#include "common/credential_file.h"
#include "common/settings.h"
#include "e2e_fixture.h"

namespace kestrim::e2e {

void WriteCredentials(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& siteVariables) {
  // A name in the map wins over the test process's own environment.
  const Settings settings = Settings::FromEnvironment([&siteVariables](const char* name) {
    const auto it = siteVariables.find(name);
    return it != siteVariables.end() ? it->second.c_str() : std::getenv(name);
  });
  CredentialFile::Write(DataFolder(folder), kUser, kPassword, settings.credentialKey);
}

}  // namespace kestrim::e2e
