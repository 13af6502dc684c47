#pragma once
// What an ordinary user meets: the tests run as root here, the real user is not root, and root
// reads and writes where an ordinary user is refused.

#include <filesystem>
#include <functional>

namespace kestrim::testing {

// Runs `action` in a child process as an ordinary user: when this process is root, the child
// takes the user and group "nobody" (65534) after `folder` was handed to them; otherwise it
// keeps this process's user. Returns 1 when `action` returned true, 0 when it returned false,
// -1 when the child did not end normally or could not drop root.
int RunAsOrdinaryUser(const std::filesystem::path& folder, const std::function<bool()>& action);
inline constexpr unsigned kNobodyId = 65534;

}  // namespace kestrim::testing
