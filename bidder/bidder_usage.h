#pragma once
// `kestrim-bidder --help` and `--version`: answered before anything else starts (no display,
// no data folder, no setting is needed for them), on standard output, exit status 0.

#include <string>

namespace kestrim::bidder {

// Whether argv asks for the usage text (--help, -h) or the version (--version); the text to
// print then, else "".
std::string BidderUsageAnswer(int argc, const char* const* argv);

}  // namespace kestrim::bidder
