#pragma once
// Helpers for the data-file tests: golden files, failing writes, and watching advisory locks.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrim::testing {

// A file under tests/common/golden, byte for byte.
std::string ReadGolden(const std::string& name);

// Runs `action` in a child process whose file size limit is `bytes` (writes beyond it fail with
// EFBIG, also for root, as on a full disk). Returns 1 when `action` returned true, 0 when it
// returned false, -1 when the child did not end normally.
int RunWithFileSizeLimit(long bytes, const std::function<bool()>& action);

// Runs `action` in a child process as an ordinary user: when this process is root, the child
// takes the user and group "nobody" (65534) after `folder` was handed to them; otherwise it
// keeps this process's user. Returns 1 when `action` returned true, 0 when it returned false,
// -1 when the child did not end normally or could not drop root.
int RunAsOrdinaryUser(const std::filesystem::path& folder, const std::function<bool()>& action);
inline constexpr unsigned kNobodyId = 65534;

// Names in `folder`, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

ino_t FileInode(const std::string& path);

// True once the kernel lists a process or thread as waiting for an flock on the file with
// `inode`; false after a deadline of several seconds.
bool WaitUntilSomeoneWaitsForLock(ino_t inode);

}  // namespace kestrim::testing
