#include "common/atomic_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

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

// Makes the rename itself durable. The file is already in place by then, so a folder that
// cannot be synced (some file systems refuse) does not turn the write into a failure.
void SyncCurrentDirectory() {
  const UniqueFd folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.Get());
}

}  // namespace

std::error_code ReplaceFileAtomically(const std::string& fileName, std::string_view contents,
                                      mode_t mode) {
  std::string tempName = fileName + ".XXXXXX";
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
  if (::rename(tempName.c_str(), fileName.c_str()) != 0) return fail(errno);
  SyncCurrentDirectory();
  return {};
}

}  // namespace kestrim
