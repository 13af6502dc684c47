/*
 * Turns the three ways the account file can be found, readable, gone or damaged, into one status
 * text.
 */
#include "rest_account_check.h"

#include "rest/oauth_client.h"
#include "rest/rest_account.h"

namespace kestrim::launcher {

std::string RestAccountProblem(const std::filesystem::path& folder) {
  try {
    return rest::ReadRestAccount(folder) ? "" : rest::kConnectAgainMessage;
  } catch (const rest::RestAccountError& error) {
    return error.what();
  }
}

}  // namespace kestrim::launcher
