#pragma once
// Opening a data file (bid.txt, wor.txt, history.txt, the lock, the page copies ...). Only a
// regular file is a data file: a FIFO would block the program in open() or read() for as long
// as nobody writes to it, a device may act on being opened, and a symbolic link where the
// program writes would let the write land anywhere the link points. So every data file is
// opened
//   - with O_NONBLOCK, cleared again once the file is known to be regular (open() of a FIFO
//     returns at once instead of waiting for a writer);
//   - with O_NOFOLLOW when the flags write (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC or O_APPEND);
//     a link is still followed for reading, as a user may keep a list elsewhere;
//   - with O_NOCTTY and O_CLOEXEC;
// and checked with fstat to be a regular file before the caller reads or writes a byte.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_replace.h"

namespace kestrim {

struct OpenedDataFile {
  UniqueFd fd;              // open, blocking again, on a regular file; invalid otherwise
  bool notRegular = false;  // the name is there but is not a regular file (or, writing, a link)
  explicit operator bool() const { return static_cast<bool>(fd); }
};

// Opens `file` with `flags` (as for open(2); `mode` when they hold O_CREAT) as said above.
// When it fails, errno tells why (EINVAL for a name that open() took but is not a regular
// file), and notRegular whether the name is not a regular file.
OpenedDataFile OpenDataFile(const std::filesystem::path& file, int flags, mode_t mode = 0);

struct DataFileText {
  std::optional<std::string> text;  // std::nullopt when absent, not regular or unreadable
  bool absent = false;              // no file of that name
  bool notRegular = false;
};

// The contents of `file`, opened for reading as OpenDataFile does: at most `limit` bytes, or
// `limit` + 1 when the file is longer, so that a caller can tell a file that is too long.
DataFileText ReadDataFile(const std::filesystem::path& file,
                          std::size_t limit = std::numeric_limits<std::size_t>::max() - 1);

// The message for a data file that is not a regular file: "wor.txt IS NOT A REGULAR FILE".
std::string NotRegularFileMessage(std::string_view fileName);

}  // namespace kestrim
