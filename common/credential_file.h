#pragma once
// wor.txt: the user ID and password, 60 bytes, two 30-byte records. A record:
//   bytes 0..25  the text XOR the key (position i with key character i), then zero bytes
//   byte 26      the text's length n, 0..25
//   bytes 27..29 zero
// The key is the 28-character setting CredentialKey. The file is the user's only: mode 0600.

#include <stdexcept>
#include <string>

namespace kestrim {

struct Credentials {
  std::string userId;
  std::string password;
};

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
  static void Write(const std::string& userId, const std::string& password, const std::string& key);
  // Never fails: an absent file is created empty (mode 0600), a short or corrupt record reads
  // as an empty text.
  static Credentials Read(const std::string& key);
  static bool Exists();
};

}  // namespace kestrim
