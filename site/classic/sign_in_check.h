#pragma once
// The sign-in check: one GET of the item host's welcome page with the user ID and the password,
// whose answer tells whether the site knows the pair. The request carries the password, so it
// goes over HTTPS only, with both values percent-encoded (a "&" in a password would otherwise
// end the value):
//   https://cgi.ebay.com/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=jo%20e&pass=a%26b
//
// The answer is read piece by piece, each piece searched on its own, markers in this order:
//   "Welcome to eBay"  accepted; stop reading
//   "not valid"        rejected; stop reading
// An answer that ends without either marker counts as accepted.

#include <string>

#include "common/data_folder.h"
#include "common/network_retry.h"
#include "platform/net/web_client.h"
#include "site/classic/sign_in_markers.h"
#include "site/sign_in_details.h"

namespace kestrim::site {

// The scratch copy of the answer: "pw" and the letter "B".
inline constexpr const char* kAnswerCopyFileName = "pwB";

std::string SignInCheckUrl(const std::string& itemHost, const std::string& userId,
                           const std::string& password);

// Sends the check and reads the answer. Every piece read, up to and including the one that
// stopped reading, is copied into pwB in the data folder; pieces of a failed attempt stay
// in the copy before those of the repeat. A failed request or read goes to `retry`, which
// either waits and lets the request repeat, or ends the program (then nothing returns).
PairVerdict RunSignInCheck(WebClient& web, NetworkRetry& retry, const DataFolder& folder,
                           const std::string& itemHost, const std::string& userId,
                           const std::string& password);

}  // namespace kestrim::site
