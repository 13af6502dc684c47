#pragma once
// The REST account file of a data folder: the non-secret parts of the connected eBay account.
// Its presence makes the folder a REST folder (common/site_protocol.h). Mode 0600, written
// whole (a temporary file renamed over it). Example:
//
//   {"client_id":"demo-client","ru_name":"demo-runame","environment":"sandbox",
//    "secrets":"keyring","refresh_token_expires":"2028-01-15T19:00:00Z"}
//
// The client secret and the refresh token are in the secret store the file names
// (secret_store.h), never here.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/pc_clock.h"
#include "rest_hosts.h"
#include "secret_store.h"

namespace kestrim::rest {

// Printable ASCII without blanks, at most 256 characters, as eBay's client IDs, client secrets
// and RuNames are.
bool IsPlainText(const std::string& text);

// The words of a damaged or unreadable account file, for the status line.
inline constexpr const char* kAccountFileDamagedMessage =
    "EBAY ACCOUNT FILE DAMAGED - PLEASE CONNECT AGAIN";

class RestAccountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RestAccount {
  std::string clientId;
  std::string ruName;
  RestEnvironment environment = RestEnvironment::Production;
  SecretStoreKind secrets = SecretStoreKind::File;
  PcClock::TimePoint refreshExpires{};  // UTC, whole seconds
};

// nullopt when the folder has no account file (a classic folder); throws RestAccountError
// (kAccountFileDamagedMessage) for one that cannot be read or is not in the form above.
std::optional<RestAccount> ReadRestAccount(const std::filesystem::path& folder);
// Throws RestAccountError when the file cannot be written.
void WriteRestAccount(const std::filesystem::path& folder, const RestAccount& account);

}  // namespace kestrim::rest
