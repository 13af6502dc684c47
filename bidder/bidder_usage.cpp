/*
 * Holds the usage text and picks the answer to a help or version request from the arguments alone.
 */
#include "bidder/bidder_usage.h"

#include <string_view>

#include "common/version.h"

namespace kestrim::bidder {

namespace {
// The adjacent literals join into one string that already ends with a newline, as the version
// answer does, so either can be printed as it is.
constexpr const char* kUsage =
    "usage: kestrim-bidder [--headless] [--data-folder=user]\n"
    "       kestrim-bidder --help | --version\n"
    "\n"
    "Places each bid of the bid list (bid.txt) in the last seconds of its auction.\n"
    "\n"
    "  --headless          no window and no display: status lines on standard output with a\n"
    "                      site-time stamp, or in the journal under systemd; waits for bid.txt\n"
    "                      to change when nothing is left to bid on (the user service\n"
    "                      kestrim-bidder.service runs it so)\n"
    "  --data-folder=user  the per-user data folder (~/.local/share/kestrim); without it the\n"
    "                      current folder\n"
    "  -h, --help          this text\n"
    "  --version           the program's version\n"
    "\n"
    "exit status: 0 ended (window closed; SIGTERM, SIGINT or SIGHUP with --headless), 1 a\n"
    "second network failure (also no display, or the folder taken, for the window), 2 a\n"
    "malformed setting or an unusable data folder, 3 another bidder holds the folder\n"
    "(--headless).\n";
}  // namespace

std::string BidderUsageAnswer(int argc, const char* const* argv) {
  // Starts at 1 to pass over the program's name. The first match wins: "--version --help" gives
  // the version. Other arguments are skipped without complaint, so "--headless --help" still gives
  // the usage text.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--help" || argument == "-h") return kUsage;
    if (argument == "--version") return std::string("kestrim-bidder ") + kSuiteVersion + "\n";
  }
  return {};
}

}  // namespace kestrim::bidder
