#include "common/credential_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "common/atomic_replace.h"
#include "common/data_file_open.h"

namespace kestrim {
namespace {

// One record, as in the file:
//   offset 0..25  text XOR key, byte n and the rest zero   ("Ab" under key "Kq": 0x0A 0x13 0..)
//   offset 26     n
//   offset 27..29 zero
constexpr std::size_t kRecordSize = 30;
constexpr std::size_t kLengthOffset = 26;
constexpr std::size_t kFileSize = 2 * kRecordSize;
constexpr mode_t kOwnerOnly = 0600;
// A write takes milliseconds; a temporary file this old belongs to no live writer.
constexpr std::chrono::seconds kAbandonedAfter{60};

using Record = std::array<unsigned char, kRecordSize>;

// Names the file's full path, "/home/ann/bids/wor.txt", for the user.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& why) {
  throw CredentialFileError("cannot write " + file.string() + ": " + why);
}

void CheckWritable(const std::filesystem::path& file, const char* what, const std::string& text,
                   const std::string& key) {
  // Cutting the text would store a user ID or password that is not the user's, and the
  // bidder would then fail to sign in at the moment it bids.
  if (text.size() > CredentialFile::kMaxTextLength) {
    Fail(file, std::string(what) + " is longer than " +
                   std::to_string(CredentialFile::kMaxTextLength) + " bytes");
  }
  if (text.size() > key.size()) {
    Fail(file, std::string("the credential key is shorter than the ") + what);
  }
}

// XOR is its own inverse: the same step scrambles and unscrambles.
void Scramble(unsigned char* bytes, std::size_t length, const std::string& key) {
  for (std::size_t i = 0; i < length; ++i) bytes[i] ^= static_cast<unsigned char>(key[i]);
}

Record EncodeRecord(const std::string& text, const std::string& key) {
  Record record{};
  std::memcpy(record.data(), text.data(), text.size());
  Scramble(record.data(), text.size(), key);
  record[kLengthOffset] = static_cast<unsigned char>(text.size());
  return record;
}

// A record as the writer makes it: length 0 to 25 (and within the key), and zero bytes from
// the end of the text to byte 25 and in bytes 27 to 29. Anything else did not come from the
// writer; nothing past the text area or the key is ever touched.
std::optional<std::string> DecodeRecord(Record record, const std::string& key) {
  const std::size_t length = record[kLengthOffset];
  if (length > CredentialFile::kMaxTextLength || length > key.size()) return std::nullopt;
  for (std::size_t i = length; i < kRecordSize; ++i) {
    if (i != kLengthOffset && record[i] != 0) return std::nullopt;
  }
  Scramble(record.data(), length, key);
  return std::string(reinterpret_cast<const char*>(record.data()), length);
}

// Opens wor.txt for reading; an absent file is first created empty, readable and writable by
// the user only.
OpenedDataFile OpenOrCreate(const std::filesystem::path& file) {
  OpenedDataFile opened = OpenDataFile(file, O_RDONLY);
  if (opened || errno != ENOENT) return opened;
  opened = OpenDataFile(file, O_RDONLY | O_CREAT | O_EXCL, kOwnerOnly);
  if (opened) {
    ::fchmod(opened.fd.Get(), kOwnerOnly);  // whatever the umask took away, exactly 0600
    return opened;
  }
  if (opened.notRegular) return opened;  // a link to nothing, say
  return OpenDataFile(file, O_RDONLY);   // created meanwhile
}

// Up to `size` bytes from the start of the file; std::nullopt when it cannot be read.
std::optional<std::size_t> ReadUpTo(int fd, unsigned char* bytes, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, bytes + total, size - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

// Takes group and other access away from the open file when it has any. An empty file holds
// no secret, so the user is not troubled about one.
CredentialFileAccess MakeOwnerOnly(int fd, const struct stat& info) {
  if ((info.st_mode & 077) == 0) return CredentialFileAccess::OwnerOnly;
  if (info.st_size == 0) {
    ::fchmod(fd, kOwnerOnly);
    return CredentialFileAccess::OwnerOnly;
  }
  return ::fchmod(fd, kOwnerOnly) == 0 ? CredentialFileAccess::MadeOwnerOnly
                                       : CredentialFileAccess::OpenToOthers;
}

}  // namespace

void CredentialFile::Write(const DataFolder& folder, const std::string& userId,
                           const std::string& password, const std::string& key) {
  const std::filesystem::path file = folder.File(kFileName);
  CheckWritable(file, "user ID", userId, key);
  CheckWritable(file, "password", password, key);
  const Record user = EncodeRecord(userId, key);
  const Record pass = EncodeRecord(password, key);
  std::string contents(reinterpret_cast<const char*>(user.data()), user.size());
  contents.append(reinterpret_cast<const char*>(pass.data()), pass.size());

  // The replacement is atomic, so readers need no lock: they see the old file or the new one.
  // Writers take no lock either, so a temporary file goes only once it is clearly abandoned.
  RemoveStaleTemporaryFiles(file, kAbandonedAfter);
  const std::error_code error = ReplaceFileAtomically(file, contents, kOwnerOnly);
  if (error) Fail(file, error.message());
}

CredentialRead CredentialFile::Read(const DataFolder& folder, const std::string& key) {
  CredentialRead result;
  const OpenedDataFile opened = OpenOrCreate(folder.File(kFileName));
  const UniqueFd& fd = opened.fd;
  struct stat info {};
  if (!fd || ::fstat(fd.Get(), &info) != 0) {
    result.state =
        opened.notRegular ? CredentialFileState::NotRegular : CredentialFileState::Unreadable;
    return result;
  }
  result.access = MakeOwnerOnly(fd.Get(), info);

  // One byte more than the file should hold, to tell a longer file from a whole one.
  std::array<unsigned char, kFileSize + 1> bytes{};
  const std::optional<std::size_t> got = ReadUpTo(fd.Get(), bytes.data(), bytes.size());
  if (!got) {
    result.state = CredentialFileState::Unreadable;
    return result;
  }
  if (*got == 0) return result;  // empty: two empty texts
  const auto record = [&](std::size_t index) {
    Record raw;
    std::memcpy(raw.data(), bytes.data() + index * kRecordSize, kRecordSize);
    return DecodeRecord(raw, key);
  };
  std::optional<std::string> userId, password;
  if (*got == kFileSize) {
    userId = record(0);
    password = record(1);
  }
  if (!userId || !password) {
    result.state = CredentialFileState::Damaged;
    return result;
  }
  result.userId = std::move(*userId);
  result.password = std::move(*password);
  return result;
}

const char* CredentialFileNotice(const CredentialRead& read) {
  switch (read.state) {
    case CredentialFileState::Damaged:
      return kCredentialFileDamagedMessage;
    case CredentialFileState::Unreadable:
      return kCredentialFileUnreadableMessage;
    case CredentialFileState::NotRegular:
      return kCredentialFileNotRegularMessage;
    case CredentialFileState::Ok:
      break;
  }
  switch (read.access) {
    case CredentialFileAccess::MadeOwnerOnly:
      return kCredentialFileMadePrivateMessage;
    case CredentialFileAccess::OpenToOthers:
      return kCredentialFileOpenMessage;
    case CredentialFileAccess::OwnerOnly:
      break;
  }
  return nullptr;
}

bool CredentialFile::Exists(const DataFolder& folder) {
  std::error_code error;
  return std::filesystem::exists(folder.File(kFileName), error);
}

}  // namespace kestrim
