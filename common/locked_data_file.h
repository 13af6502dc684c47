#pragma once
// One whole read or one whole replacement of a small data file of the data folder under an
// advisory lock (flock): a shared lock to read, so that no writer replaces the file meanwhile,
// an exclusive one to replace it, so that no reader or other writer is at work. Writers replace
// the file by renaming a new one over its name (ReplaceFileAtomically), so the lock is always
// taken again until it is on the file that the name names. The bid list and the bid groups go
// through here, each with its own file.

#include <filesystem>
#include <string_view>

#include "common/atomic_replace.h"

namespace kestrim {

enum class DataFileLock { Shared, Exclusive };
enum class AbsentDataFile { Create, Leave };

struct LockedDataFile {
  UniqueFd fd;
  bool created = false;  // this call created the file, empty
  // No descriptor because the name is there but is no regular file (OpenedDataFile::notRegular).
  bool notRegular = false;
};

// Opens `path` as a data file (common/data_file_open.h: a regular file only) and locks it. An
// absent file is created empty (Create) or left absent (Leave: an invalid descriptor, errno
// ENOENT); an existing one is never truncated. An invalid descriptor (errno set) when the file
// cannot be opened or locked, or is no regular file (then notRegular). When writers keep replacing
// the file for several seconds, a reader gets the version it last locked, a writer gives up
// (EAGAIN).
LockedDataFile OpenLockedDataFile(const std::filesystem::path& path, DataFileLock lock,
                                  AbsentDataFile absent = AbsentDataFile::Create);

// Replaces the file that `file` holds locked exclusively with `contents`, with the file's
// permission bits, after removing the temporary files of writers that were killed. A file the
// open created goes again when the write fails, so a failure leaves things as they were.
bool ReplaceLockedDataFile(const std::filesystem::path& path, const LockedDataFile& file,
                           std::string_view contents);

}  // namespace kestrim
