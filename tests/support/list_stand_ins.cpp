/*
 * Creates the chosen obstacle at a path, tells later by file type and content whether it is still
 * in place, and runs a check against it. MakeStandIn has to run first, since the other two only
 * look at what it left. Only the unreadable file sends the check into a child process.
 */
#include "list_stand_ins.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "ordinary_user.h"

namespace kestrim::testing {

namespace fs = std::filesystem;

void MakeStandIn(const fs::path& file, ListStandIn standIn) {
  switch (standIn) {
    case ListStandIn::Fifo:
      ::mkfifo(file.c_str(), 0600);
      break;
    case ListStandIn::Folder:
      fs::create_directory(file);
      break;
    case ListStandIn::LinkToNothing:
      fs::create_symlink(file.parent_path() / "no-such-file", file);
      break;
    case ListStandIn::UnreadableFile:
      std::ofstream{file};
      fs::permissions(file, fs::perms::none);
      break;
  }
}

bool IsStandIn(const fs::path& file, ListStandIn standIn) {
  std::error_code error;
  // symlink_status looks at the link itself; following it would report a dangling link as not
  // found.
  const fs::file_status status = fs::symlink_status(file, error);
  switch (standIn) {
    case ListStandIn::Fifo:
      return fs::is_fifo(status);
    case ListStandIn::Folder:
      return fs::is_directory(status) && fs::is_empty(file, error);
    case ListStandIn::LinkToNothing:
      return fs::is_symlink(status) && !fs::exists(file, error);
    case ListStandIn::UnreadableFile:
      return fs::is_regular_file(status) && status.permissions() == fs::perms::none &&
             fs::file_size(file, error) == 0;
  }
  return false;
}

std::string CheckStandIn(const fs::path& folder, ListStandIn standIn,
                         const std::function<std::string()>& check) {
  if (standIn != ListStandIn::UnreadableFile) return check();
  // Only true or false comes back from the child, so the details go to its stderr; -1 also counts
  // as failure.
  const int result = RunAsOrdinaryUser(folder, [&check] {
    const std::string wrong = check();
    if (!wrong.empty()) std::fprintf(stderr, "as an ordinary user: %s\n", wrong.c_str());
    return wrong.empty();
  });
  return result == 1 ? "" : "failed as an ordinary user (see its standard error)";
}

}  // namespace kestrim::testing
