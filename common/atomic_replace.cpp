#include "common/atomic_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

namespace kestrim {
namespace {

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The folder `file` lies in; "." for a bare file name.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  const std::filesystem::path parent = file.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Makes the rename itself durable. The file is already in place by then, so a folder that
// cannot be synced (some file systems refuse) does not turn the write into a failure.
void SyncFolderOf(const std::filesystem::path& file) {
  const UniqueFd folder(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.Get());
}

bool IsTempNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr std::size_t kTempSuffixLength = 6;  // the "XXXXXX" that mkostemp fills in

}  // namespace

bool IsTemporaryNameOf(const std::string& fileName, const std::string& name) {
  if (name.size() != fileName.size() + 1 + kTempSuffixLength) return false;
  if (name.compare(0, fileName.size(), fileName) != 0 || name[fileName.size()] != '.') return false;
  for (std::size_t i = fileName.size() + 1; i < name.size(); ++i) {
    if (!IsTempNameCharacter(name[i])) return false;
  }
  return true;
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& file, std::chrono::seconds minAge) {
  const std::string fileName = file.filename().string();
  std::error_code error;
  std::filesystem::directory_iterator entries(FolderOf(file), error);
  if (error) return 0;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  for (const auto& entry : entries) {
    if (!IsTemporaryNameOf(fileName, entry.path().filename().string())) continue;
    struct stat info {};
    // lstat: a symbolic link of that name is not ours and stays.
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // No age asked: a file stamped a hair after time() read the second (the file system's
    // clock runs ahead of it at a second's edge) is as stale as any other.
    if (minAge.count() > 0 && now - info.st_mtime < minAge.count()) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::error_code ReplaceFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                      mode_t mode) {
  std::string tempName = file.string() + ".XXXXXX";
  UniqueFd temp(::mkostemp(tempName.data(), O_CLOEXEC));
  if (!temp) return {errno, std::system_category()};

  const auto fail = [&tempName](int error) {
    ::unlink(tempName.c_str());
    return std::error_code(error, std::system_category());
  };
  if (::fchmod(temp.Get(), mode) != 0) return fail(errno);
  if (!WriteAll(temp.Get(), contents)) return fail(errno);
  if (::fsync(temp.Get()) != 0) return fail(errno);
  if (temp.Close() != 0) return fail(errno);
  if (::rename(tempName.c_str(), file.c_str()) != 0) return fail(errno);
  SyncFolderOf(file);
  return {};
}

}  // namespace kestrim
