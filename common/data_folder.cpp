#include "data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrim {

namespace {

constexpr std::string_view kOptionPrefix = "--data-folder=";

std::filesystem::path AbsoluteOrEmpty(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path{};
}

}  // namespace

DataFolderChoice TakeDataFolderOption(int& argc, char** argv) {
  DataFolderChoice choice = DataFolderChoice::CurrentDirectory;
  bool invalid = false;
  int kept = 1;
  // Compacts argv in place: kept never passes i, so no unread argument is overwritten. From "prog
  // --data-folder=user x", x moves from slot 2 to slot 1 and argc becomes 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (!argument.starts_with(kOptionPrefix)) {
      argv[kept++] = argv[i];
      continue;
    }
    if (argument == kUserDataFolderOption) {
      choice = DataFolderChoice::User;
    } else {
      invalid = true;
    }
  }
  // With argc 0 there is no program name, and kept, which starts at 1, would count an element that
  // does not exist.
  if (argc > 0) {
    argc = kept;
    argv[argc] = nullptr;
  }
  return invalid ? DataFolderChoice::Invalid : choice;
}

std::filesystem::path UserDataFolder(const EnvironmentLookup& lookup) {
  std::filesystem::path base = AbsoluteOrEmpty(lookup("XDG_DATA_HOME"));
  if (base.empty()) {
    const std::filesystem::path home = AbsoluteOrEmpty(lookup("HOME"));
    if (home.empty()) return {};
    base = home / ".local" / "share";
  }
  return base / "kestrim";
}

std::error_code MakePrivateFolder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder.lexically_normal()) {
    if (part.empty()) continue;  // the empty last element of a trailing slash
    partial /= part;
    if (mkdir(partial.c_str(), 0700) == 0) continue;
    // Saved at once because the stat below may overwrite errno. An existing part, such as the
    // leading "/", gives EEXIST and passes if it is a folder or a link to one.
    const int error = errno;
    struct stat status {};
    if (error != EEXIST || stat(partial.c_str(), &status) != 0) {
      return {error, std::generic_category()};
    }
    if (!S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

DataFolderOrProblem ResolveDataFolder(DataFolderChoice choice, const EnvironmentLookup& lookup) {
  if (choice == DataFolderChoice::Invalid) {
    return {.problem =
                "The only data folder option is " + std::string(kUserDataFolderOption) + "."};
  }
  std::error_code error;
  if (choice == DataFolderChoice::CurrentDirectory) {
    std::filesystem::path here = std::filesystem::current_path(error);
    if (error) return {.problem = "Cannot use the current folder: " + error.message() + "."};
    return {.folder = OpenedDataFolder(std::move(here))};
  }
  const std::filesystem::path folder = UserDataFolder(lookup);
  if (folder.empty()) {
    return {.problem =
                "There is no data folder: neither XDG_DATA_HOME nor HOME is set to a full path."};
  }
  error = MakePrivateFolder(folder);
  if (!error && ::access(folder.c_str(), X_OK) != 0) {
    error = {errno, std::generic_category()};
  }
  if (error) {
    return {.problem =
                "Cannot use the data folder " + folder.string() + ": " + error.message() + "."};
  }
  return {.folder = OpenedDataFolder(folder)};
}

}  // namespace kestrim
