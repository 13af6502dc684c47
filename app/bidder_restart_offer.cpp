/*
 * Checks the bid list first, so a user with no live row sees no prompt; only OK starts anything.
 */
#include "bidder_restart_offer.h"

#include "common/bid_list_file.h"

namespace kestrim {

void OfferBidderRestart(ui::WindowBackend& windows, ProcessLauncher& launcher) {
  if (!BidListFile::HasLiveRow()) return;
  if (windows.MessageBox(kRestartPrompt, ui::kMbOkCancel | ui::kMbIconExclamation) == ui::kIdOk) {
    launcher.Start(Program::Bidder);
  }
}

}  // namespace kestrim
