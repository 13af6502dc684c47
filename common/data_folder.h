#pragma once
// Where the data files live. Every program keeps its files in its current directory. Started
// from a terminal that is the folder the user is in; started from the application menu the
// desktop entry passes "--data-folder=user" and the program first enters the per-user data
// folder:
//
//   $XDG_DATA_HOME/kestrim        e.g. /home/ann/.local/share/kestrim
//   $HOME/.local/share/kestrim    when XDG_DATA_HOME is unset, empty or not absolute
//
// A program started by another inherits the folder as its current directory and gets no option.
// A missing folder (and any missing parent) is created with mode 0700. A folder that exists is
// used as it is: its mode is the user's own choice, and the file that holds a secret (wor.txt)
// is private (0600) by itself.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrim {

using EnvironmentLookup = std::function<const char*(const char*)>;

inline constexpr std::string_view kUserDataFolderOption = "--data-folder=user";
inline constexpr int kNoDataFolderExitStatus = 2;

enum class DataFolderChoice {
  CurrentDirectory,  // no option: the folder the program was started in
  User,              // "--data-folder=user"
  Invalid,           // "--data-folder=" with any other value
};

// Takes the "--data-folder=..." options out of argv (the rest keeps its order, argv[argc]
// stays a null pointer). The last one counts; one invalid value makes the choice Invalid.
DataFolderChoice TakeDataFolderOption(int& argc, char** argv);

// The per-user data folder by the rule above; empty when neither an absolute XDG_DATA_HOME nor
// an absolute HOME is set.
std::filesystem::path UserDataFolder(const EnvironmentLookup& lookup);

// Creates `folder` and its missing parents with mode 0700 (an existing one is left as it is).
// Fails when the path exists but is not a folder.
std::error_code MakePrivateFolder(const std::filesystem::path& folder);

// Enters the per-user data folder for DataFolderChoice::User (nothing to do for
// CurrentDirectory). "" when done, else the words of a folder that cannot be made or entered,
// or of an invalid option; the program then must not go on (app/startup.h tells the user and
// ends it), so that it never scatters its files into whatever folder it was started in.
std::string UseDataFolder(
    DataFolderChoice choice,
    const EnvironmentLookup& lookup = [](const char* name) { return std::getenv(name); });

}  // namespace kestrim
