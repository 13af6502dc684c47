/*
 * Writes the credential file into a test's folder, under the key that the started programs would
 * derive from the same variables.
 */
#include "site_credentials.h"

#include <cstdlib>

#include "common/credential_file.h"
#include "common/settings.h"
#include "e2e_fixture.h"

namespace kestrim::e2e {

void WriteCredentials(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& siteVariables) {
  const Settings settings = Settings::FromEnvironment([&siteVariables](const char* name) {
    // A site variable wins over the environment. The returned pointer leads into `siteVariables`,
    // which stays unchanged for the whole call.
    const auto it = siteVariables.find(name);
    return it != siteVariables.end() ? it->second.c_str() : std::getenv(name);
  });
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // the credential file lives in the current directory
  CredentialFile::Write(kUser, kPassword, settings.credentialKey);
  std::filesystem::current_path(previous);
}

}  // namespace kestrim::e2e
