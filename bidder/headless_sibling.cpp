#include "bidder/headless_sibling.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kestrim::bidder {
namespace fs = std::filesystem;

namespace {
bool IsExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::string FindHeadlessBidder(const std::string& ownFolder) {
  std::vector<fs::path> candidates;
  if (!ownFolder.empty()) {
    candidates.push_back(fs::path(ownFolder) / kHeadlessExecutableName);
#ifdef KESTRIM_LIBEXEC_DIR_FROM_BIN
    candidates.push_back(fs::path(ownFolder) / KESTRIM_LIBEXEC_DIR_FROM_BIN /
                         kHeadlessExecutableName);
#endif
  }
#ifdef KESTRIM_LIBEXEC_DIR
  candidates.push_back(fs::path(KESTRIM_LIBEXEC_DIR) / kHeadlessExecutableName);
#endif
  for (const fs::path& candidate : candidates) {
    if (IsExecutableFile(candidate)) return candidate.string();
  }
  return {};
}

int ExecHeadlessBidder(int argc, char** argv) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  std::string path = FindHeadlessBidder(error ? std::string{} : self.parent_path().string());
  if (path.empty()) {
    std::fprintf(stderr, "kestrim-bidder: %s not found\n", kHeadlessExecutableName);
    return kHeadlessNotStartedExitStatus;
  }
  std::vector<char*> args{path.data()};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  // Debian's libcurl brings GnuTLS along for protocols the bidder never speaks (RTMP, LDAP);
  // without this its load-time set-up runs in every bidder, about 0.8 MiB resident for a
  // library nothing calls. A value the user set stays.
  ::setenv("GNUTLS_NO_IMPLICIT_INIT", "1", 0);
  ::execv(path.c_str(), args.data());
  std::fprintf(stderr, "kestrim-bidder: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
  return kHeadlessNotStartedExitStatus;
}

}  // namespace kestrim::bidder
