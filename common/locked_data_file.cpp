#include "common/locked_data_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "common/data_file_open.h"
#include "platform/pc_clock.h"

namespace kestrim {
namespace {

// Opening and locking is retried when a writer replaced the file in between, for this long
// at most (the boot clock). Each retry means another writer finished a whole write, so only
// writers that never stop can use it up; a reader then reads the version it holds.
constexpr std::chrono::seconds kRelockDeadline{5};

int FlockRetryingOnSignal(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

LockedDataFile OpenLockedDataFile(const std::filesystem::path& path, DataFileLock lock,
                                  AbsentDataFile absent) {
  const int operation = lock == DataFileLock::Shared ? LOCK_SH : LOCK_EX;
  // Other processes replace the file in real time, whatever clock this program plans on: the
  // deadline is on the PC's own boot clock.
  SystemPcClock pc;
  const BootInstant deadline = pc.BootNow() + kRelockDeadline;
  for (;;) {
    OpenedDataFile dataFile = OpenDataFile(path, O_RDONLY);
    bool created = false;
    if (!dataFile && errno == ENOENT) {
      if (absent == AbsentDataFile::Leave) return {};
      // O_EXCL fails with EEXIST on any link, one that leads nowhere included (the open above
      // took it for no file): that name is no regular file and is told so. Only a file another
      // process created meanwhile is opened again; retrying the link would never end.
      dataFile = OpenDataFile(path, O_RDONLY | O_CREAT | O_EXCL, 0666);
      created = static_cast<bool>(dataFile);
      if (!dataFile && errno == EEXIST && !dataFile.notRegular) continue;  // created meanwhile
    }
    if (!dataFile) return {.notRegular = dataFile.notRegular};
    LockedDataFile file{.fd = std::move(dataFile.fd), .created = created};
    if (FlockRetryingOnSignal(file.fd.Get(), operation) != 0) return {};

    struct stat opened {};
    if (::fstat(file.fd.Get(), &opened) != 0) return {};
    if (!S_ISREG(opened.st_mode)) {
      errno = EISDIR;
      return {};
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      return file;
    }
    if (pc.BootNow() >= deadline) {
      // A reader then reads the file it holds: whole, and only one write old, since writers
      // rename whole files over the name and the shared lock keeps out anyone writing in place.
      // A writer must not replace a file it may not have read last: it gives up.
      if (lock == DataFileLock::Shared) return file;
      errno = EAGAIN;
      return {};
    }
  }
}

bool ReplaceLockedDataFile(const std::filesystem::path& path, const LockedDataFile& file,
                           std::string_view contents) {
  struct stat current {};
  if (::fstat(file.fd.Get(), &current) != 0) return false;
  // Under the exclusive lock no other writer is at work: every temporary file of ours is left
  // over from a writer that was killed.
  RemoveStaleTemporaryFiles(path, std::chrono::seconds{0});
  const std::error_code error = ReplaceFileAtomically(path, contents, current.st_mode & 07777);
  // The exclusive lock on a file this call created means no one else can have renamed another
  // file over the name.
  if (error && file.created) ::unlink(path.c_str());
  return !error;
}

}  // namespace kestrim
