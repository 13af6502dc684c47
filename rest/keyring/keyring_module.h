#pragma once
// The keyring store is a module of its own (kestrim-keyring.so, in the programs' libexec
// folder), loaded by keyring_loader.cpp the first time a program opens a keyring store or asks
// whether a keyring answers. libsecret, GLib and GIO are then mapped by that program alone:
// never by a bidder whose folder keeps its secrets in a file, nor by a classic folder's.
//
// The module and the programs are built together from these headers, so its entry points
// pass C++ objects.

namespace kestrim::rest {

class SecretStore;

inline constexpr const char* kKeyringModuleName = "kestrim-keyring.so";

// The words of a keyring that cannot be used, for the status line.
inline constexpr const char* kKeyringSaveFailedMessage = "UNABLE TO SAVE TO THE DESKTOP KEYRING";
inline constexpr const char* kKeyringReadFailedMessage = "UNABLE TO READ THE DESKTOP KEYRING";
inline constexpr const char* kKeyringClearFailedMessage = "UNABLE TO CLEAR THE DESKTOP KEYRING";

// SecretStore* kestrim_open_keyring_store(const char* folder): a new store (owned by the
// caller) for the folder's items; see MakeKeyringSecretStore.
inline constexpr const char* kOpenKeyringStoreSymbol = "kestrim_open_keyring_store";
using OpenKeyringStoreEntry = SecretStore* (*)(const char* folder);

// bool kestrim_keyring_answers(): see KeyringAnswers.
inline constexpr const char* kKeyringAnswersSymbol = "kestrim_keyring_answers";
using KeyringAnswersEntry = bool (*)();

}  // namespace kestrim::rest
