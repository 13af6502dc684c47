#pragma once
// Where the connected account's two secrets live: the keyset's client secret and the user's
// refresh token. In the desktop's keyring (the Secret Service, through libsecret) when one
// answers on the session bus, else in a file of the data folder that only the user can read:
//
//   ebay-secrets.json   {"client_secret":"..","refresh_token":".."}   mode 0600
//
// The account file (rest_account.h) records which store was chosen, so every program looks in
// the same place and the user is told which. A secret never goes to an argument list, the
// environment, a log, a page copy or history.txt: it passes from the store to the request in
// memory only.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrim::rest {

class SecretStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SecretKind { ClientSecret, RefreshToken };
enum class SecretStoreKind { Keyring, File };

inline constexpr const char* kSecretFileName = "ebay-secrets.json";

// The words of a secrets file that cannot be used, one for each situation, as every program
// shows them:
//   it cannot be opened or read, or is no regular file (a folder, a pipe)
inline constexpr const char* kSecretFileUnreadableMessage = "UNABLE TO READ ebay-secrets.json";
//   a regular file of another user, that others cannot read
inline constexpr const char* kSecretFileNotOwnMessage = "ebay-secrets.json IS NOT YOUR OWN FILE";
//   others may read the secrets and this user cannot make it private: another user's file open
//   to others, or a link (never followed) to a file open to others
inline constexpr const char* kSecretFileOpenToOthersMessage =
    "ebay-secrets.json IS READABLE BY OTHERS";

// "keyring" / "file", as the account file writes it.
std::string_view SecretStoreName(SecretStoreKind kind);
std::optional<SecretStoreKind> SecretStoreFromName(std::string_view name);
// What the user is told: "SECRETS KEPT IN THE DESKTOP KEYRING" /
// "SECRETS KEPT IN ebay-secrets.json, READABLE ONLY BY YOU".
std::string SecretStoreDescription(SecretStoreKind kind);

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual SecretStoreKind Kind() const = 0;
  // Each throws SecretStoreError with words for the user when the store cannot be used.
  virtual void Store(SecretKind kind, const std::string& value) = 0;
  virtual std::optional<std::string> Lookup(SecretKind kind) = 0;
  virtual void Clear() = 0;
};

// The file store of `folder`. The file is written whole (a temporary file renamed over it) with
// mode 0600; a file of this user that others may read is made 0600 before it is read; one that
// is not a regular file of this user (a link, a folder, another user's) is refused with the
// words above.
std::unique_ptr<SecretStore> MakeFileSecretStore(const std::filesystem::path& folder);

// The keyring store for `folder`: items labelled "Kestrim eBay account" with the attributes
// application=kestrim, folder=<absolute folder>, secret=client_secret|refresh_token. It lives
// in the keyring module (keyring/keyring_module.h), loaded by the first call; without the
// module every call of the store fails as a keyring that does not answer.
std::unique_ptr<SecretStore> MakeKeyringSecretStore(const std::filesystem::path& folder);

// Whether a Secret Service answers on the session bus (running, or startable on demand),
// asked with a bounded wait. False without a session bus or without the keyring module.
bool KeyringAnswers();

// The store a new connection uses: the keyring when `keyringAnswers`, else the file.
std::unique_ptr<SecretStore> ChooseSecretStore(const std::filesystem::path& folder,
                                               bool keyringAnswers);
// The store an account file names.
std::unique_ptr<SecretStore> OpenSecretStore(const std::filesystem::path& folder,
                                             SecretStoreKind kind);

}  // namespace kestrim::rest
