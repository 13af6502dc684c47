// The resident memory any program pays for Debian's libcurl before it sends a byte: the floor
// under the headless bidder's figure (bidder_cpu_bench --headless). Linked like the bidder's
// web client (libcurl, the C++ runtime), it reads its own VmRSS, RssAnon and RssFile and the
// number of shared libraries it maps, first as loaded, then after curl_global_init, which sets
// up OpenSSL. Run it with GNUTLS_NO_IMPLICIT_INIT=1 to see it as the bidder starts.
//
//   cmake --build <dir> --target libcurl_resident_floor && <dir>/bin/libcurl_resident_floor

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

std::size_t SharedLibraries() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
      libraries.insert(line.substr(slash));
    }
  }
  return libraries.size();
}

void Report(const char* stage) {
  std::printf("%-22s resident %5ld KiB (own %5ld KiB, mapped files %5ld KiB), %zu libraries\n",
              stage, StatusKiB("VmRSS"), StatusKiB("RssAnon"), StatusKiB("RssFile"),
              SharedLibraries());
}

}  // namespace

int main() {
  Report("libcurl loaded");
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  Report("after curl_global_init");
  curl_global_cleanup();
  return 0;
}
