// MakeKeyringSecretStore and KeyringAnswers through the keyring module (keyring/keyring_module.h),
// loaded once, on first use, and kept for the life of the process (GLib is not made to be
// unloaded). It is looked for beside the running program (the build tree, an unpacked
// package), in the libexec folder seen from the program's folder, and in the installed libexec
// folder: fixed places, never the library search path.

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "keyring/keyring_module.h"
#include "platform/program_files.h"
#include "secret_store.h"

namespace kestrim::rest {
namespace fs = std::filesystem;

namespace {

struct KeyringModule {
  OpenKeyringStoreEntry open = nullptr;
  KeyringAnswersEntry answers = nullptr;
};

KeyringModule LoadModule() {
  // The copy beside the program wins, as for the headless bidder: a build tree's or an unpacked
  // package's program loads the module built or packaged with it.
  for (const fs::path& candidate : CompanionFileCandidates(
           kKeyringModuleName, CompanionOrder::BesideProgramFirst, OwnProgramFolder())) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) continue;
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    KeyringModule module{
        .open = reinterpret_cast<OpenKeyringStoreEntry>(::dlsym(handle, kOpenKeyringStoreSymbol)),
        .answers = reinterpret_cast<KeyringAnswersEntry>(::dlsym(handle, kKeyringAnswersSymbol))};
    if (module.open != nullptr && module.answers != nullptr) return module;
    ::dlclose(handle);
  }
  return {};
}

// The module, loaded by the first caller of any thread; empty entries when there is none.
const KeyringModule& Module() {
  static const KeyringModule module = LoadModule();
  return module;
}

// A keyring that cannot be reached, for a program that finds no module: each call fails with
// the words of a keyring that does not answer.
class UnreachableKeyringStore final : public SecretStore {
 public:
  SecretStoreKind Kind() const override { return SecretStoreKind::Keyring; }
  void Store(SecretKind /*kind*/, const std::string& /*value*/) override {
    throw SecretStoreError(kKeyringSaveFailedMessage);
  }
  std::optional<std::string> Lookup(SecretKind /*kind*/) override {
    throw SecretStoreError(kKeyringReadFailedMessage);
  }
  void Clear() override { throw SecretStoreError(kKeyringClearFailedMessage); }
};

}  // namespace

std::unique_ptr<SecretStore> MakeKeyringSecretStore(const std::filesystem::path& folder) {
  const KeyringModule& module = Module();
  if (module.open == nullptr) return std::make_unique<UnreachableKeyringStore>();
  return std::unique_ptr<SecretStore>(module.open(folder.c_str()));
}

bool KeyringAnswers() {
  const KeyringModule& module = Module();
  return module.answers != nullptr && module.answers();
}

}  // namespace kestrim::rest
