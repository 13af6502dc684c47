#pragma once
// Helpers for the data-file tests: golden files, failing writes, and watching advisory locks.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ordinary_user.h"  // RunAsOrdinaryUser, which the data-file tests use

namespace kestrim::testing {

// A file under tests/common/golden, byte for byte.
std::string ReadGolden(const std::string& name);

// Runs `action` in a child process whose file size limit is `bytes` (writes beyond it fail with
// EFBIG, also for root, as on a full disk). Returns 1 when `action` returned true, 0 when it
// returned false, -1 when the child did not end normally.
int RunWithFileSizeLimit(long bytes, const std::function<bool()>& action);

// Names in `folder`, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

ino_t FileInode(const std::string& path);

// True once the kernel lists a process or thread as waiting for an flock on the file with
// `inode`; false after a deadline of several seconds.
bool WaitUntilSomeoneWaitsForLock(ino_t inode);

}  // namespace kestrim::testing
