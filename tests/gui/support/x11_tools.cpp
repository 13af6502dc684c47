#include "x11_tools.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace kestrim::testing {

namespace {
// GTK's own headers are not part of the build, and the two calls needed live in libraries the
// process has loaded already through wxWidgets, so they are looked up at run time.
using WidgetWindowFn = void* (*)(void*);         // gtk_widget_get_window(GtkWidget*)
using X11WindowIdFn = unsigned long (*)(void*);  // gdk_x11_window_get_xid(GdkWindow*)
}  // namespace

unsigned long XWindowId(const wxWindow& topLevel) {
  static const auto widgetWindow =
      reinterpret_cast<WidgetWindowFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto windowId =
      reinterpret_cast<X11WindowIdFn>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  if (widgetWindow == nullptr || windowId == nullptr || topLevel.GetHandle() == nullptr) return 0;
  void* gdkWindow = widgetWindow(topLevel.GetHandle());
  return gdkWindow == nullptr ? 0 : windowId(gdkWindow);
}

int RunTool(const std::vector<std::string>& argv, const std::string& stderrFile) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kestrim::testing
