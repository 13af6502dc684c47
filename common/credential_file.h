#pragma once
// wor.txt: the user ID and password, 60 bytes, two 30-byte records. A record:
//   bytes 0..25  the text XOR the key (position i with key character i), then zero bytes
//   byte 26      the text's length n, 0..25
//   bytes 27..29 zero
// The key is the 28-character setting CredentialKey. The file is the user's only: mode 0600.

#include <stdexcept>
#include <string>

#include "common/data_folder.h"

namespace kestrim {

struct Credentials {
  std::string userId;
  std::string password;
};

// How a read of wor.txt went.
enum class CredentialFileState {
  Ok,          // as written; an absent file was created empty and reads as two empty texts
  Damaged,     // not two records as written (wrong size, length byte, padding): both texts empty
  Unreadable,  // cannot be opened or read (no permission): both texts empty
  NotRegular,  // a FIFO, folder, device or socket of that name, never opened: both texts empty
};

// Whether the file is the user's only. A file readable or writable by others (copied by hand,
// say) is made so when read; OpenToOthers when that failed (the user does not own it).
enum class CredentialFileAccess { OwnerOnly, MadeOwnerOnly, OpenToOthers };

struct CredentialRead : Credentials {
  CredentialFileState state = CredentialFileState::Ok;
  CredentialFileAccess access = CredentialFileAccess::OwnerOnly;
};

// What the programs tell the user about a read, or nullptr when there is nothing to tell.
inline constexpr char kCredentialFileDamagedMessage[] =
    "PASSWORD FILE DAMAGED - PLEASE PROVIDE PASSWORD";
inline constexpr char kCredentialFileUnreadableMessage[] = "UNABLE TO READ PASSWORD FILE";
inline constexpr char kCredentialFileNotRegularMessage[] = "wor.txt IS NOT A REGULAR FILE";
inline constexpr char kCredentialFileMadePrivateMessage[] =
    "PASSWORD FILE WAS READABLE BY OTHERS - NOW PRIVATE";
inline constexpr char kCredentialFileOpenMessage[] = "PASSWORD FILE IS READABLE BY OTHERS";
const char* CredentialFileNotice(const CredentialRead& read);

class CredentialFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // the message carries the file's full path
};

class CredentialFile {
 public:
  static constexpr const char* kFileName = "wor.txt";
  static constexpr std::size_t kMaxTextLength = 25;

  // Replaces wor.txt atomically; throws CredentialFileError naming the full path on failure,
  // and also, writing nothing, when a text is longer than kMaxTextLength bytes.
  static void Write(const DataFolder& folder, const std::string& userId,
                    const std::string& password, const std::string& key);
  // An absent file is created empty (mode 0600). A file that is not empty and not exactly two
  // valid records is Damaged and gives two empty texts, never one text of a torn file. A file
  // open to other users is made 0600 first.
  static CredentialRead Read(const DataFolder& folder, const std::string& key);
  static bool Exists(const DataFolder& folder);
};

}  // namespace kestrim
