#include "rest_account.h"

#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "browse_item_lookup.h"
#include "common/atomic_replace.h"
#include "common/data_file_open.h"
#include "common/site_protocol.h"

namespace kestrim::rest {
namespace {

using nlohmann::json;
using namespace std::chrono;

constexpr std::size_t kLargestAccountFile = std::size_t{64} * 1024;

std::string UtcText(PcClock::TimePoint time) {
  // floor drops the fraction, so 19:00:00.9 is written as 19:00:00Z and the stored expiry is never
  // later than the one given.
  const DateTime utc(floor<seconds>(time));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.Year(), utc.Month(),
                utc.Day(), utc.Hour(), utc.Minute(), utc.Second());
  return text;
}

std::string Field(const json& root, const char* key) {
  const auto value = root.find(key);
  if (value == root.end() || !value->is_string())
    throw RestAccountError(kAccountFileDamagedMessage);
  return value->get<std::string>();
}

}  // namespace

bool IsPlainText(const std::string& text) {
  if (text.empty() || text.size() > 256) return false;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second. Non-ASCII letters are refused either way.
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

std::optional<RestAccount> ReadRestAccount(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kRestAccountFileName;
  const DataFileText read = ReadDataFile(path, kLargestAccountFile);
  std::error_code error;
  if (read.absent && !std::filesystem::is_symlink(path, error)) return std::nullopt;
  if (read.notRegular) throw RestAccountError(NotRegularFileMessage(kRestAccountFileName));
  if (!read.text || read.text->size() > kLargestAccountFile) {
    throw RestAccountError(kAccountFileDamagedMessage);
  }
  const json root = json::parse(*read.text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) throw RestAccountError(kAccountFileDamagedMessage);
  RestAccount account;
  account.clientId = Field(root, "client_id");
  account.ruName = Field(root, "ru_name");
  const auto environment = EnvironmentFromName(Field(root, "environment"));
  const auto secrets = SecretStoreFromName(Field(root, "secrets"));
  const auto expires = ParseUtcTimestamp(Field(root, "refresh_token_expires"));
  if (!environment || !secrets || !expires || !IsPlainText(account.clientId) ||
      !IsPlainText(account.ruName)) {
    throw RestAccountError(kAccountFileDamagedMessage);
  }
  account.environment = *environment;
  account.secrets = *secrets;
  account.refreshExpires = PcClock::TimePoint(expires->Civil());
  return account;
}

void WriteRestAccount(const std::filesystem::path& folder, const RestAccount& account) {
  // The ordered type keeps the keys as listed, where plain json would sort them. The values are
  // not checked here, yet ReadRestAccount refuses IDs that fail IsPlainText, so the caller must
  // pass ones that meet it.
  const nlohmann::ordered_json root = {
      {"client_id", account.clientId},
      {"ru_name", account.ruName},
      {"environment", EnvironmentName(account.environment)},
      {"secrets", SecretStoreName(account.secrets)},
      {"refresh_token_expires", UtcText(account.refreshExpires)},
  };
  const std::error_code error = ReplaceFileAtomically((folder / kRestAccountFileName).string(),
                                                      root.dump() + "\n", S_IRUSR | S_IWUSR);
  if (error) {
    throw RestAccountError("UNABLE TO SAVE " + std::string(kRestAccountFileName) + " (" +
                           error.message() + ")");
  }
}

}  // namespace kestrim::rest
