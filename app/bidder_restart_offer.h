#pragma once
// What the bidder and the bid-entry program do when the user closes their window: while
// bid.txt still holds a live row, offer to start the bidder, which alone places the bids.

#include "common/program_services.h"

namespace kestrim {

inline constexpr const char* kRestartPrompt =
    "KESTRIM can't bid unless you leave the BIDDER running. Press ok to start BIDDER.";

// Asks with OK and Cancel (exclamation icon) and starts the bidder on OK. Creates an empty
// bid.txt in the data folder when there is none.
void OfferBidderRestart(const ProgramServices& services);

}  // namespace kestrim
