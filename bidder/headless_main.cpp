// kestrim-bidder-headless: the bidder without a window (headless_bidder.h), linked without the
// toolkit. Users and the service start it as `kestrim-bidder --headless`, which hands over to
// it (headless_sibling.h); started by itself it takes the same options.

#include <cstdio>
#include <string>

#include "bidder/bidder_usage.h"
#include "bidder/headless_bidder.h"
#include "common/data_folder.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  if (const std::string usage = bidder::BidderUsageAnswer(argc, argv); !usage.empty()) {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  bidder::TakeHeadlessOption(argc, argv);
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  return bidder::HeadlessBidderMain(dataFolder);
}
