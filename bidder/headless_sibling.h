#pragma once
// `kestrim-bidder --headless` is kestrim-bidder-headless: the same bidder built without the
// toolkit, so a service on a small always-on machine loads no wxWidgets, GTK or X library.
// The window's executable hands itself over to it, keeping its process id (the unit's main
// process, the holder named in bidder.lock) and its arguments.

#include <filesystem>
#include <string>

namespace kestrim::bidder {

inline constexpr const char* kHeadlessExecutableName = "kestrim-bidder-headless";
// The status when the headless bidder cannot be started (as a shell's "cannot execute").
inline constexpr int kHeadlessNotStartedExitStatus = 127;

// Where the headless bidder lies: beside `ownFolder` (the running program's folder: the build
// tree), else in the suite's private program folder, found from `ownFolder` (an unpacked
// package) or at its installed path; empty when in none.
std::string FindHeadlessBidder(const std::filesystem::path& ownFolder);

// Replaces this process with the headless bidder, given argv[1..argc) (every "--headless"
// already taken out). Returns only when it cannot, after a line on standard error, with
// kHeadlessNotStartedExitStatus.
int ExecHeadlessBidder(int argc, char** argv);

}  // namespace kestrim::bidder
