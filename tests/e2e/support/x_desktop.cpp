/*
 * Drives and inspects windows on an X display by running command-line tools: xdotool, xwininfo and
 * import. RunTool starts each one and collects its output; the other functions build the arguments
 * and interpret status and text. The waiting functions repeat such a query through PollUntil until
 * it succeeds or time runs out. Input goes to whichever window has the focus, so typing and key
 * presses set the focus first and give up if that fails.
 */
#include "x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace kestrim::e2e {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// For example, 16777222 becomes 0x1000006.
std::string Hex(WindowId window) {
  std::ostringstream out;
  out << "0x" << std::hex << window;
  return out.str();
}

// An empty title counts as blank too; WaitForMainWindow recognises its window by this.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \n") == std::string::npos; }

template <typename Found>
auto PollUntil(std::chrono::milliseconds timeout, Found find) -> decltype(find()) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // `find` reports failure by a value that converts to false, an empty optional or false itself,
    // and {} produces the same on timeout. It runs at least once, even with a zero timeout.
    if (auto found = find()) return found;
    if (Clock::now() > deadline) return {};
    std::this_thread::sleep_for(100ms);
  }
}

std::optional<WindowId> FindWindow(pid_t pid,
                                   const std::function<bool(const std::string& title)>& wanted) {
  for (const WindowId window : VisibleWindows(pid)) {
    const auto title = WindowTitle(window);
    // A window may close between the listing and this query; it then has no title and is passed
    // over.
    if (title && wanted(*title)) return window;
  }
  return std::nullopt;
}

// xdotool's focus; without a window manager it is the X input focus itself.
bool Focus(WindowId window) {
  return RunTool({"xdotool", "windowfocus", "--sync", Hex(window)}).status == 0;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ToolRun run;
  if (argv.empty()) return run;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on descriptor 1 does not inherit close-on-exec, so the tool keeps its standard
  // output while both original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  args.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must be closed, or the read below would never see the end of the
  // output.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return run;
  }
  bool ended = false;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      ended = true;
      break;
    }
    pollfd readable{pipeEnds[0], POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buffer[4096];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got == 0) break;
    if (got > 0) run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  // Reaps the tool on every path, the killed one included, so that no zombie stays behind; a
  // signal merely restarts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Stays at its initial value when the tool was killed or ended by a signal.
  if (!ended && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

bool HasTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // `folder` doubles as the buffer: "/usr/bin" and "xdotool" make "/usr/bin/xdotool". Empty PATH
    // entries are skipped.
    if (!folder.empty() && access(folder.append("/").append(name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<WindowId> VisibleWindows(pid_t pid) {
  const ToolRun run =
      RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 10s);
  std::vector<WindowId> windows;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    // Keeps only lines made up of decimal digits, so std::stoul is not given other text. No match
    // gives an empty list.
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) continue;
    windows.push_back(std::stoul(line));
  }
  return windows;
}

std::optional<std::string> WindowTitle(WindowId window) {
  ToolRun run = RunTool({"xdotool", "getwindowname", std::to_string(window)}, 10s);
  if (run.status != 0) return std::nullopt;
  // Removes just the one newline that ends the output, since WaitForTitledWindow compares titles
  // exactly.
  if (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
  return run.output;
}

std::optional<WindowId> WaitForMainWindow(pid_t pid, std::chrono::milliseconds timeout) {
  return PollUntil(timeout, [pid] { return FindWindow(pid, IsBlank); });
}

std::optional<WindowId> WaitForTitledWindow(pid_t pid, const std::string& title,
                                            std::chrono::milliseconds timeout) {
  return PollUntil(timeout, [pid, &title] {
    return FindWindow(pid, [&title](const std::string& found) { return found == title; });
  });
}

bool WaitUntilGone(WindowId window, std::chrono::milliseconds timeout) {
  return PollUntil(timeout, [window] {
    const ToolRun run = RunTool({"xwininfo", "-id", Hex(window)}, 10s);
    // A window that still exists but is no longer viewable counts as gone, as does one that
    // xwininfo cannot query.
    return run.status != 0 || run.output.find("IsViewable") == std::string::npos;
  });
}

bool TypeText(WindowId window, const std::string& text) {
  return Focus(window) && RunTool({"xdotool", "type", "--delay", "40", text}).status == 0;
}

bool PressKeys(WindowId window, const std::vector<std::string>& keys) {
  if (!Focus(window)) return false;
  std::vector<std::string> argv{"xdotool", "key", "--delay", "80"};
  // Each key is an argument of its own, pressed in the order given.
  argv.insert(argv.end(), keys.begin(), keys.end());
  return RunTool(argv).status == 0;
}

bool Screenshot(WindowId window, const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // An image from an earlier run must not pass for the new one.
  std::filesystem::remove(file, error);
  return RunTool({"import", "-silent", "-window", Hex(window), "png:" + file.string()}).status ==
             0 &&
         std::filesystem::file_size(file, error) > 0;
}

}  // namespace kestrim::e2e
