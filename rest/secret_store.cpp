#include "secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "common/atomic_replace.h"
#include "common/data_file_open.h"

namespace kestrim::rest {
namespace {

using nlohmann::json;

// A secrets file is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kLargestSecretFile = std::size_t{64} * 1024;

// Why the secrets file at `path` is refused, once opening it failed (not for want of a file) or
// it proved no regular file of this user: looked at without following a link.
[[noreturn]] void RefuseSecretFile(const std::filesystem::path& path) {
  constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) throw SecretStoreError(kSecretFileUnreadableMessage);
  if (S_ISLNK(entry.st_mode)) {
    // Where the link leads the secrets may lie open to anyone; it is not read either way.
    struct stat target {};
    const bool open = ::stat(path.c_str(), &target) == 0 && (target.st_mode & kOthers) != 0;
    throw SecretStoreError(open ? kSecretFileOpenToOthersMessage : kSecretFileUnreadableMessage);
  }
  if (S_ISREG(entry.st_mode) && entry.st_uid != ::geteuid()) {
    throw SecretStoreError((entry.st_mode & kOthers) != 0 ? kSecretFileOpenToOthersMessage
                                                          : kSecretFileNotOwnMessage);
  }
  throw SecretStoreError(kSecretFileUnreadableMessage);
}

const char* FieldOf(SecretKind kind) {
  return kind == SecretKind::ClientSecret ? "client_secret" : "refresh_token";
}

class FileSecretStore final : public SecretStore {
 public:
  explicit FileSecretStore(const std::filesystem::path& folder)
      : m_path(folder / kSecretFileName) {}

  SecretStoreKind Kind() const override { return SecretStoreKind::File; }

  void Store(SecretKind kind, const std::string& value) override {
    // Starts from the present contents so that saving one secret keeps the other. A damaged file
    // makes Read throw here, before anything is overwritten.
    json secrets = Read().value_or(json::object());
    secrets[FieldOf(kind)] = value;
    const std::error_code error =
        ReplaceFileAtomically(m_path.string(), secrets.dump(), S_IRUSR | S_IWUSR);
    if (error) {
      throw SecretStoreError("UNABLE TO SAVE " + std::string(kSecretFileName) + " (" +
                             error.message() + ")");
    }
  }

  // A missing file, a missing member and a member that is not a string all give nullopt; a damaged
  // file throws from Read.
  std::optional<std::string> Lookup(SecretKind kind) override {
    const std::optional<json> secrets = Read();
    if (!secrets) return std::nullopt;
    const auto value = secrets->find(FieldOf(kind));
    if (value == secrets->end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  }

  // Works without Read, so a damaged file can still be removed. A file that does not exist sets no
  // error, so Clear may be repeated.
  void Clear() override {
    std::error_code error;
    std::filesystem::remove(m_path, error);
    if (error) throw SecretStoreError("UNABLE TO REMOVE " + std::string(kSecretFileName));
  }

 private:
  // The file's contents; nullopt when there is no file. Throws for a file that cannot be used.
  std::optional<json> Read() const {
    const OpenedDataFile opened = OpenDataFile(m_path, O_RDONLY | O_NOFOLLOW);
    const UniqueFd& fd = opened.fd;
    if (!fd) {
      if (errno == ENOENT) return std::nullopt;
      // A FIFO, a folder or a device (or a link to one) is named as such; a link to a file, or
      // another user's file, gets the words RefuseSecretFile chooses for it.
      std::error_code ignored;
      if (opened.notRegular && !(std::filesystem::is_symlink(m_path, ignored) &&
                                 std::filesystem::is_regular_file(m_path, ignored))) {
        throw SecretStoreError(NotRegularFileMessage(kSecretFileName));
      }
      RefuseSecretFile(m_path);
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      RefuseSecretFile(m_path);
    }
    // Open to others (copied by hand): made private before a byte is read.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) != 0) {
      throw SecretStoreError("UNABLE TO MAKE " + std::string(kSecretFileName) + " PRIVATE");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw SecretStoreError(kSecretFileUnreadableMessage);
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.size() > kLargestSecretFile) break;
    }
    json secrets = json::parse(text, nullptr, false);
    if (secrets.is_discarded() || !secrets.is_object() || text.size() > kLargestSecretFile) {
      throw SecretStoreError(std::string(kSecretFileName) + " IS DAMAGED");
    }
    return secrets;
  }

  std::filesystem::path m_path;
};

}  // namespace

std::string_view SecretStoreName(SecretStoreKind kind) {
  return kind == SecretStoreKind::Keyring ? "keyring" : "file";
}

std::optional<SecretStoreKind> SecretStoreFromName(std::string_view name) {
  if (name == "keyring") return SecretStoreKind::Keyring;
  if (name == "file") return SecretStoreKind::File;
  return std::nullopt;
}

std::string SecretStoreDescription(SecretStoreKind kind) {
  return kind == SecretStoreKind::Keyring
             ? "SECRETS KEPT IN THE DESKTOP KEYRING"
             : "SECRETS KEPT IN " + std::string(kSecretFileName) + ", READABLE ONLY BY YOU";
}

std::unique_ptr<SecretStore> MakeFileSecretStore(const std::filesystem::path& folder) {
  return std::make_unique<FileSecretStore>(folder);
}

std::unique_ptr<SecretStore> ChooseSecretStore(const std::filesystem::path& folder,
                                               bool keyringAnswers) {
  return OpenSecretStore(folder, keyringAnswers ? SecretStoreKind::Keyring : SecretStoreKind::File);
}

std::unique_ptr<SecretStore> OpenSecretStore(const std::filesystem::path& folder,
                                             SecretStoreKind kind) {
  return kind == SecretStoreKind::Keyring ? MakeKeyringSecretStore(folder)
                                          : MakeFileSecretStore(folder);
}

}  // namespace kestrim::rest
