#include "bidder_restart_offer.h"

#include "common/bid_list_file.h"

namespace kestrim {

void OfferBidderRestart(const ProgramServices& services) {
  if (!BidListFile::HasLiveRow(services.folder)) return;
  if (services.windows.MessageBox(kRestartPrompt, ui::kMbOkCancel | ui::kMbIconExclamation) ==
      ui::kIdOk) {
    services.launcher.Start(Program::Bidder);
  }
}

}  // namespace kestrim
