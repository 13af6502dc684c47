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

const char* FieldOf(SecretKind kind) {
  return kind == SecretKind::ClientSecret ? "client_secret" : "refresh_token";
}

class FileSecretStore final : public SecretStore {
 public:
  explicit FileSecretStore(const std::filesystem::path& folder)
      : m_path(folder / kSecretFileName) {}

  SecretStoreKind Kind() const override { return SecretStoreKind::File; }

  void Store(SecretKind kind, const std::string& value) override {
    json secrets = Read().value_or(json::object());
    secrets[FieldOf(kind)] = value;
    const std::error_code error =
        ReplaceFileAtomically(m_path.string(), secrets.dump(), S_IRUSR | S_IWUSR);
    if (error) {
      throw SecretStoreError("UNABLE TO SAVE " + std::string(kSecretFileName) + " (" +
                             error.message() + ")");
    }
  }

  std::optional<std::string> Lookup(SecretKind kind) override {
    const std::optional<json> secrets = Read();
    if (!secrets) return std::nullopt;
    const auto value = secrets->find(FieldOf(kind));
    if (value == secrets->end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  }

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
      if (opened.notRegular) throw SecretStoreError(NotRegularFileMessage(kSecretFileName));
      throw SecretStoreError("UNABLE TO READ " + std::string(kSecretFileName));
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      throw SecretStoreError(std::string(kSecretFileName) + " IS NOT YOUR OWN FILE");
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
      if (got < 0) throw SecretStoreError("UNABLE TO READ " + std::string(kSecretFileName));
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
