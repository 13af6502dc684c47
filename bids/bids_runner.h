#pragma once
// What each kestrim-bids command does, with the same engines as the windows: add, remove and
// lead are one UPDATE BID INFORMATION pass of the bid-entry engine (BidListUpdate), so an item
// is verified on the site exactly as the window does it, with the same messages, and the bid
// list is rewritten under its lock with the same merge rules (bid.txt, or bid-rest.txt in a
// REST folder: the caller chooses the format and hands in the folder's auction site,
// site/folder_site.h); sign-in is KESTRIM PW's one sign-in check on that site followed by the
// credential file writer. The answer is text for a person, or with --json one JSON object for a
// script.
// Runs on the program's one thread; a pass blocks for the site clock and the item lookup.

#include <functional>
#include <optional>
#include <string>

#include "bids/bids_command.h"
#include "common/data_folder.h"
#include "common/settings.h"
#include "common/site_clock.h"
#include "platform/pc_clock.h"
#include "site/auction_site.h"

namespace kestrim::bids {

// Asks for one line: the user ID (shown as typed) or the password (never shown). No value at
// the end of the input.
using AskLine = std::function<std::optional<std::string>(const std::string& prompt, bool secret)>;

struct BidsServices {
  SiteTimeSource& siteClock;
  AuctionSite& site;  // made on the program's one network retry
  const Settings& settings;
  const DataFolder& folder;
  PcClock& pc;
  AskLine ask;
};

struct BidsAnswer {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

// A failure in the one shape of every failure: one line "kestrim-bids: MESSAGE" on standard
// error and, with --json, {"ok":false,"error":MESSAGE,"exit_status":STATUS} on standard output.
BidsAnswer FailedAnswer(const std::string& message, int status, bool asJson);

// Runs the command's row of the table (bids_verbs.cpp).
BidsAnswer RunBidsCommand(const BidsCommand& command, BidsServices& services);

// What each command does (the table's rows).
BidsAnswer RunSignIn(const BidsCommand& command, BidsServices& services);
BidsAnswer RunList(const BidsCommand& command, BidsServices& services);
BidsAnswer RunAdd(const BidsCommand& command, BidsServices& services);
BidsAnswer RunRemove(const BidsCommand& command, BidsServices& services);
BidsAnswer RunLead(const BidsCommand& command, BidsServices& services);
BidsAnswer RunStatus(const BidsCommand& command, BidsServices& services);
// group G ITEM... and ungroup ITEM... (group_commands.h): the list as it then is.
BidsAnswer RunGroup(const BidsCommand& command, BidsServices& services);
BidsAnswer RunUngroup(const BidsCommand& command, BidsServices& services);

}  // namespace kestrim::bids
