/*
 * Runs a dbus-daemon and python-dbusmock services as child processes, and questions them over
 * D-Bus for the tests. StartBus comes first, because the address it reads from the daemon's output
 * is what the mocks and the later queries connect to. The start methods return an empty string on
 * success and otherwise a reason, which the tests show when they skip. Queries go through Call,
 * which opens a new connection each time, and the waiting methods repeat them until a condition
 * holds or the tries run out. The destructor ends the children.
 */
#include "private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/sd_bus_connection.h"

// POSIX has the program declare this itself; Spawn copies its entries for the children.
extern char** environ;

namespace kestrim::testing {
namespace {
namespace fs = std::filesystem;

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kNotificationsName = "org.freedesktop.Notifications";

// A connection to the private bus only: an empty address would reach the machine's own bus.
SdBusPtr Connect(const std::string& address) {
  return address.empty() ? nullptr : OpenSdBus(address, StandardBus::User);
}

SdBusMessagePtr Call(const std::string& address, const char* destination, const char* path,
                     const char* interface, const char* method, const char* signature = nullptr,
                     const char* argument = nullptr) {
  // Before StartBus has succeeded the address is empty, so this gives null and the queries report
  // failure.
  const SdBusPtr bus = Connect(address);
  if (!bus) return nullptr;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  // Without a signature the call carries no arguments; with one, exactly one pointer argument is
  // passed, so the signature must name a single string-like type such as "s".
  const int called = signature == nullptr
                         ? sd_bus_call_method(bus.get(), destination, path, interface, method,
                                              &error, &reply, nullptr)
                         : sd_bus_call_method(bus.get(), destination, path, interface, method,
                                              &error, &reply, signature, argument);
  sd_bus_error_free(&error);
  return called < 0 ? nullptr : SdBusMessagePtr(reply);
}

// The program's path, looked for in PATH, or empty.
std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / program;
    // An empty PATH entry is skipped, since joining it with the program would give a path relative
    // to the working directory.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Starts `argv` with `extraEnv` ("NAME=value") ahead of our environment and its standard
// output on `stdoutFd` (-1: /dev/null); a quiet one's errors go to /dev/null too. Returns the
// process id or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            int stdoutFd, bool quiet = false) {
  // These pointers borrow from argv and extraEnv, which outlive the posix_spawn call. Both arrays
  // must end with a null pointer.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  env.reserve(extraEnv.size() + 1);
  for (const std::string& entry : extraEnv) env.push_back(const_cast<char*>(entry.c_str()));
  // Ours follow the extra entries because getenv returns the first match, so an overriding bus
  // address wins over an inherited one.
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    // The duplicate made by dup2 does not carry close-on-exec, so the child keeps its standard
    // output although the pipe was opened with O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] has to be a path already. It returns an error
  // number instead of setting errno.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Blocks until the child ends and reaps it. The result follows the shell's convention: exit code 3
// gives 3, death by SIGTERM (15) gives 128 + 15 = 143, and a failed wait gives -1.
int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The guard matters: kill with 0 would signal our own process group, and with -1 every process we
// may signal. Resetting the caller's pid to -1 makes a second Stop do nothing.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  WaitExit(pid);
  pid = -1;
}

// One line from `fd`, waiting at most `timeoutMs` in all.
std::string ReadLine(int fd, int timeoutMs) {
  // An unfinished line counts as nothing: timeout, end of file and read errors all give an empty
  // string. Bytes read past the first newline are dropped.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    // The time left is checked before poll, because a negative timeout would make poll wait
    // without limit.
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) break;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  const size_t end = line.find('\n');
  return end == std::string::npos ? std::string() : line.substr(0, end);
}

// A Python that can import dbusmock: Debian's first, since its package installs there.
std::string PythonWithDbusmock() {
  for (const std::string& python : {std::string("/usr/bin/python3"), FindInPath("python3")}) {
    if (python.empty() || access(python.c_str(), X_OK) != 0) continue;
    // The import is tried for real, as an interpreter may exist without the module; exit code 0
    // means that it loaded.
    const pid_t pid = Spawn({python, "-c", "import dbusmock"}, {}, -1, true);
    if (pid > 0 && WaitExit(pid) == 0) return python;
  }
  return {};
}

}  // namespace

// The mocks are stopped before the daemon that they are connected to.
PrivateBus::~PrivateBus() {
  Stop(m_notifications);
  Stop(m_logind);
  Stop(m_daemon);
  if (!m_configFile.empty()) unlink(m_configFile.c_str());
}

std::string PrivateBus::StartBus(bool anyUser) {
  const std::string daemon = FindInPath("dbus-daemon");
  if (daemon.empty()) return "dbus-daemon is not installed";
  std::vector<std::string> argv = {daemon, "--session", "--nofork", "--nopidfile",
                                   "--print-address"};
  if (anyUser) {
    // The session policy with every user admitted; the socket is a path in /tmp.
    char name[] = "/tmp/kestrim-bus-XXXXXX";
    // mkstemp writes the chosen name over the X's, so the name must be a writable array. It is
    // stored at once, so the destructor removes the file even if writing it fails.
    const int fd = mkstemp(name);
    if (fd < 0) return "cannot write a bus configuration";
    m_configFile = name;
    const std::string config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=/tmp</listen>"
        "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n";
    const bool written =
        write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    close(fd);
    if (!written) return "cannot write a bus configuration";
    // Replaces "--session", which must therefore stay second in the list above.
    argv[1] = "--config-file=" + m_configFile;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
  // Quiet: it warns on every start that it may not raise its descriptor limit.
  m_daemon = Spawn(argv, {}, pipeFds[1], true);
  // Our copy of the write end has to go before reading: otherwise a daemon that dies early would
  // give no end of file, and ReadLine would wait its full 10 seconds.
  close(pipeFds[1]);
  m_address = m_daemon > 0 ? ReadLine(pipeFds[0], 10000) : std::string();
  close(pipeFds[0]);
  if (m_address.empty()) {
    Stop(m_daemon);
    return "dbus-daemon did not start";
  }
  return {};
}

// With --system the mock connects to the system bus, and the variable makes that the private one.
// StartBus must have succeeded before.
std::string PrivateBus::StartMockLogind() {
  const std::string python = PythonWithDbusmock();
  if (python.empty()) return "python3-dbusmock is not installed";
  return StartMock(m_logind, kLogindName,
                   {python, "-m", "dbusmock", "--system", "--template", "logind"},
                   {"DBUS_SYSTEM_BUS_ADDRESS=" + m_address});
}

// Without --system the mock uses the session bus, so here the session variable carries the private
// address.
std::string PrivateBus::StartMockNotifications() {
  const std::string python = PythonWithDbusmock();
  if (python.empty()) return "python3-dbusmock is not installed";
  return StartMock(m_notifications, kNotificationsName,
                   {python, "-m", "dbusmock", "--template", "notification_daemon"},
                   {"DBUS_SESSION_BUS_ADDRESS=" + m_address});
}

// The pid is the caller's member, so a mock that never appears is still stopped by the destructor.
std::string PrivateBus::StartMock(pid_t& pid, const char* name,
                                  const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env) {
  pid = Spawn(argv, env, -1);
  if (pid <= 0) return std::string("cannot start the mock of ") + name;
  // 300 tries with 50 ms pauses allow at least 15 seconds.
  for (int i = 0; i < 300; ++i) {  // the mock needs a second or so to import and register
    if (NameOnBus(name)) return {};
    int status = 0;
    // WNOHANG only looks, but it reaps a mock that has exited. The pid must then be cleared, or
    // Stop would signal a number the system may have given to another process.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return std::string("the mock of ") + name + " exited at start-up";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::string("the mock of ") + name + " did not appear on the bus";
}

// Asks the bus itself, not the service, so the question works before the name exists. A failed
// call also counts as not there.
bool PrivateBus::NameOnBus(const char* name) const {
  const SdBusMessagePtr reply = Call(m_address, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "NameHasOwner", "s", name);
  // sd-bus stores a "b" value in an int; a bool here would be overwritten past its end.
  int owned = 0;
  return reply && sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned != 0;
}

// No value means the list could not be fetched or read, while an empty list means that nothing is
// held.
std::optional<std::vector<LogindInhibitorEntry>> PrivateBus::ListInhibitors() const {
  const SdBusMessagePtr reply = Call(m_address, kLogindName, "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "ListInhibitors");
  if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "(ssssuu)") < 0) {
    return std::nullopt;
  }
  std::vector<LogindInhibitorEntry> entries;
  const char* fields[4] = {};
  uint32_t uid = 0;
  uint32_t pid = 0;
  int read = 0;
  // The read gives 1 per entry, 0 at the end of the array and a negative number on error, which is
  // why the sign is checked again after the loop.
  while ((read = sd_bus_message_read(reply.get(), "(ssssuu)", &fields[0], &fields[1], &fields[2],
                                     &fields[3], &uid, &pid)) > 0) {
    entries.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  if (read < 0) return std::nullopt;
  return entries;
}

namespace {

// Reads one variant of a recorded call into the notification's fields, by its position in
// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
bool ReadNotifyArgument(sd_bus_message* reply, int position, ReceivedNotification& received) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(reply, &type, &contents) <= 0 || type != 'v') return false;
  const std::string signature = contents;
  if (sd_bus_message_enter_container(reply, 'v', contents) < 0) return false;
  std::string* text = position == 0   ? &received.appName
                      : position == 3 ? &received.summary
                      : position == 4 ? &received.body
                                      : nullptr;
  // A text position holding some other type falls through to the skip below and leaves its field
  // as it was.
  if (text != nullptr && signature == "s") {
    const char* value = nullptr;
    if (sd_bus_message_read(reply, "s", &value) < 0) return false;
    *text = value;
  } else if (position == 6 && signature == "a{sv}") {
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read(reply, "s", &key) < 0) return false;
      uint8_t level = 0;
      // Urgency travels as a byte inside a variant, so Critical arrives as 2. Other hints are
      // skipped whole.
      if (std::string(key) == "urgency" && sd_bus_message_read(reply, "v", "y", &level) >= 0) {
        received.urgency = level;
      } else if (sd_bus_message_skip(reply, "v") < 0) {
        return false;
      }
      // A container can be left only once its contents are read or skipped, and the next entry can
      // be entered only after that.
      if (sd_bus_message_exit_container(reply) < 0) return false;
    }
    if (sd_bus_message_exit_container(reply) < 0) return false;
  } else if (sd_bus_message_skip(reply, signature.c_str()) < 0) {
    return false;
  }
  return sd_bus_message_exit_container(reply) >= 0;
}

}  // namespace

// The mock answers GetCalls with one (time, method name, arguments) entry per recorded call, and
// the Notify calls are kept in that order.
std::optional<std::vector<ReceivedNotification>> PrivateBus::ListNotifications() const {
  const SdBusMessagePtr reply =
      Call(m_address, kNotificationsName, "/org/freedesktop/Notifications",
           "org.freedesktop.DBus.Mock", "GetCalls");
  if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "(tsav)") < 0) {
    return std::nullopt;
  }
  std::vector<ReceivedNotification> received;
  while (sd_bus_message_enter_container(reply.get(), 'r', "tsav") > 0) {
    uint64_t stamp = 0;
    const char* method = nullptr;
    if (sd_bus_message_read(reply.get(), "ts", &stamp, &method) < 0) return std::nullopt;
    const bool notify = std::string(method) == "Notify";
    if (!notify) {
      // Unwanted arguments still have to be consumed, or leaving the entry below would fail.
      if (sd_bus_message_skip(reply.get(), "av") < 0) return std::nullopt;
    } else {
      ReceivedNotification one;
      if (sd_bus_message_enter_container(reply.get(), 'a', "v") < 0) return std::nullopt;
      // The 0 asks about the end of the current array, not of the whole message. The position
      // counts arguments, which tells ReadNotifyArgument which field it has.
      for (int position = 0; sd_bus_message_at_end(reply.get(), 0) == 0; ++position) {
        if (!ReadNotifyArgument(reply.get(), position, one)) return std::nullopt;
      }
      if (sd_bus_message_exit_container(reply.get()) < 0) return std::nullopt;
      received.push_back(one);
    }
    if (sd_bus_message_exit_container(reply.get()) < 0) return std::nullopt;
  }
  return received;
}

// Tries 100 times with 50 ms pauses, about 5 seconds plus the calls. When time runs out it returns
// the last answer, which may be too short or absent, so callers must check the size.
std::optional<std::vector<ReceivedNotification>> PrivateBus::WaitForNotifications(
    std::size_t count) const {
  std::optional<std::vector<ReceivedNotification>> received;
  for (int i = 0; i < 100; ++i) {
    received = ListNotifications();
    if (received && received->size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return received;
}

bool PrivateBus::WaitForNoInhibitors() const {
  for (int i = 0; i < 100; ++i) {
    const auto held = ListInhibitors();
    // A failed query does not pass for an empty list; it is simply tried again until the tries are
    // used up.
    if (held && held->empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace kestrim::testing
