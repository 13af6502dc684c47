// CredentialFile::Read on a wor.txt of any bytes, in a scratch folder. Properties: it never
// fails and gives texts of at most 25 bytes; a file read as written (Ok) is empty or two
// records, each text exactly as long as its length byte (offset 26) says; anything else reads
// as damaged with both texts empty; what was read, written back, is a 60-byte, owner-only file
// that reads the same, as written.

#include "common/credential_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "fuzz_check.h"

using kestrim::CredentialFile;

namespace {

// A key of the configured length (28 characters), made up for the fuzzing only.
const std::string kKey = "fuzz-key-0123456789abcdefghi";

// The text length a 30-byte record at `offset` announces, when the file holds the record.
std::optional<std::size_t> AnnouncedLength(std::string_view file, std::size_t offset) {
  if (file.size() < offset + 30) return std::nullopt;
  return static_cast<unsigned char>(file[offset + 26]);
}

void CheckRecord(std::string_view file, std::size_t offset, const kestrim::CredentialRead& read,
                 const std::string& text) {
  KESTRIM_FUZZ_CHECK(text.size() <= CredentialFile::kMaxTextLength);
  if (read.state != kestrim::CredentialFileState::Ok || file.empty()) {
    KESTRIM_FUZZ_CHECK(text.empty());
    return;
  }
  KESTRIM_FUZZ_CHECK(file.size() == 60);
  const auto length = AnnouncedLength(file, offset);
  KESTRIM_FUZZ_CHECK(length && *length <= CredentialFile::kMaxTextLength);
  KESTRIM_FUZZ_CHECK(text.size() == *length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrim::fuzz::ScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = kestrim::fuzz::AsText(data, size);
  const kestrim::DataFolder& folder = kestrim::fuzz::ScratchFolder();
  const std::filesystem::path path = folder.File(CredentialFile::kFileName);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    KESTRIM_FUZZ_CHECK(file.good());
  }
  const kestrim::CredentialRead read = CredentialFile::Read(folder, kKey);
  KESTRIM_FUZZ_CHECK(read.state != kestrim::CredentialFileState::Unreadable);
  KESTRIM_FUZZ_CHECK(read.state == kestrim::CredentialFileState::Ok || !bytes.empty());
  CheckRecord(bytes, 0, read, read.userId);
  CheckRecord(bytes, 30, read, read.password);

  CredentialFile::Write(folder, read.userId, read.password, kKey);
  struct stat written {};
  KESTRIM_FUZZ_CHECK(::stat(path.c_str(), &written) == 0);
  KESTRIM_FUZZ_CHECK(written.st_size == 60);
  KESTRIM_FUZZ_CHECK((written.st_mode & 0777) == 0600);
  const kestrim::CredentialRead reread = CredentialFile::Read(folder, kKey);
  KESTRIM_FUZZ_CHECK(reread.state == kestrim::CredentialFileState::Ok);
  KESTRIM_FUZZ_CHECK(reread.userId == read.userId);
  KESTRIM_FUZZ_CHECK(reread.password == read.password);
  return 0;
}
