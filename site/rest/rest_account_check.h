#pragma once
// The launcher's test of a REST folder's sign-in details, in place of wor.txt's: the REST
// account file (rest/rest_account.h) must be there and readable. Its secrets are not looked at
// here: the started program reads them, and says so when the account must be connected again.

#include <filesystem>
#include <string>

namespace kestrim::launcher {

// "" when the account file can be read, else the status line's words for it (without the
// launcher's padding): rest::kAccountFileDamagedMessage, or
// "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN" when it is gone.
std::string RestAccountProblem(const std::filesystem::path& folder);

}  // namespace kestrim::launcher
