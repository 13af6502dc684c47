#include "bidder/headless_sibling.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/program_files.h"

namespace kestrim::bidder {
namespace fs = std::filesystem;

std::string FindHeadlessBidder(const fs::path& ownFolder) {
  // The copy beside the program wins: a build tree's or an unpacked package's window bidder
  // hands over to the headless bidder built or packaged with it, not to an installed one.
  return FirstExecutableFile(CompanionFileCandidates(kHeadlessExecutableName,
                                                     CompanionOrder::BesideProgramFirst, ownFolder))
      .string();
}

int ExecHeadlessBidder(int argc, char** argv) {
  std::string path = FindHeadlessBidder(OwnProgramFolder());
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
