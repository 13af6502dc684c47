#pragma once
// wor.txt as kestrim-pw writes it, for a test that starts its programs in `folder` with the
// practice site's variables (and so the credential key they hold, if any).

#include <filesystem>
#include <map>
#include <string>

namespace kestrim::e2e {

void WriteCredentials(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& siteVariables);

}  // namespace kestrim::e2e
