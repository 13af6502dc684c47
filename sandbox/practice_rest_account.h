#pragma once
// kestrim-sandbox --rest: the work folder becomes a REST folder (common/site_protocol.h) with
// the scenario's first keyset connected, so that REST bidding can be tried without a
// developer account of one's own. The connection goes the way a user's does, through the
// suite's own connect engine (rest/connect_account.h) against the running site: the consent
// address is opened by the site's browser (site_client.h), which signs in as the scenario's
// first account and agrees, and the address it lands on is handed back to the engine. The
// engine reaches the site through the same KESTRIM_* variables the programs get. The secrets
// always go to the folder's 0600 file, never to the desktop keyring: practice secrets have no
// place among the user's real ones.
//
// The site keeps its tokens only while it runs, so an account of this keyset left by an earlier
// run is dead and is connected afresh. An account of another keyset (the user's own), or an
// account file that cannot be read, is left as it is.

#include <filesystem>
#include <string>

#include "platform/pc_clock.h"
#include "practice_site.h"

namespace kestrim::sandbox {

enum class PracticeAccountOutcome {
  Connected,  // the keyset is connected; `message` holds the engine's words
  Kept,       // the folder holds another account, left as it is; `message` names it
  Failed,     // nothing usable was connected; `message` says why
};

struct PracticeAccountResult {
  PracticeAccountOutcome outcome = PracticeAccountOutcome::Failed;
  std::string message;
};

// `site` must be running; `clock` is the PC clock the site runs on. Runs on the calling thread.
PracticeAccountResult ConnectPracticeAccount(const PracticeSite& site,
                                             const std::filesystem::path& folder, PcClock& clock);

}  // namespace kestrim::sandbox
