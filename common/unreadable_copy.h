#pragma once
// A copy of a data file that a program could not read and is about to replace, kept beside it
// so that nothing the user wrote is lost: "bid.txt.unreadable-1", then "-2" and so on, the
// first name not yet taken. Owner read and write only (0600): the copy may hold what the user
// never meant to share. Runs on the caller's thread.

#include <filesystem>
#include <optional>

namespace kestrim {

// Copies everything the open file `fd` holds, from its first byte, into a new file beside
// `file`. The path of the copy, or std::nullopt (errno set) when it could not be made whole;
// a part-made copy is removed again.
std::optional<std::filesystem::path> KeepUnreadableCopy(const std::filesystem::path& file, int fd);

}  // namespace kestrim
