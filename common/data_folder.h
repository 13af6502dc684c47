#pragma once
// Where the data files live. Each program decides its data folder once, at start-up, and hands
// it to everything that opens a file as a DataFolder; nothing reads or writes relative to the
// working directory after that. Started from a terminal the folder is the one the user is in;
// started from the application menu the desktop entry passes "--data-folder=user" and the
// program uses the per-user data folder:
//
//   $XDG_DATA_HOME/kestrim        e.g. /home/ann/.local/share/kestrim
//   $HOME/.local/share/kestrim    when XDG_DATA_HOME is unset, empty or not absolute
//
// A program started by another is started in its starter's data folder and gets no option.
// A missing folder (and any missing parent) is created with mode 0700. A folder that exists is
// used as it is: its mode is the user's own choice, and the file that holds a secret (wor.txt)
// is private (0600) by itself.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/bid_list_format.h"
#include "common/site_protocol.h"

namespace kestrim {

// The folder every data file of the program lies in: an absolute path, fixed from start-up on,
// and the site protocol its files are for, with the bid list format that goes with it. The
// protocol is the folder's when it was opened (OpenedDataFolder); a program that changes it
// (connecting an account) makes a new DataFolder rather than changing this one.
class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path path,
                      SiteProtocolKind protocol = SiteProtocolKind::Classic)
      : m_path(std::move(path)), m_protocol(protocol) {}

  const std::filesystem::path& Path() const { return m_path; }
  SiteProtocolKind Protocol() const { return m_protocol; }
  const BidListFormat& ListFormat() const { return BidListFormatOf(m_protocol); }
  // One data file of the folder: File("bid.txt") is "/home/ann/bids/bid.txt".
  std::filesystem::path File(std::string_view name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
  SiteProtocolKind m_protocol;
};

// The folder at `path` with the protocol its files say today (ProtocolOfFolder).
inline DataFolder OpenedDataFolder(std::filesystem::path path) {
  const SiteProtocolKind protocol = ProtocolOfFolder(path);
  return DataFolder(std::move(path), protocol);
}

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

// The data folder a choice names: the current directory for DataFolderChoice::CurrentDirectory,
// the per-user data folder (made when missing) for User. Either the folder, or the words of a
// folder that cannot be made or used, or of an invalid option; the program then must not go on
// (app/startup.h tells the user and ends it), so that it never scatters its files into whatever
// folder it was started in.
struct DataFolderOrProblem {
  std::optional<DataFolder> folder;
  std::string problem;  // empty when `folder` holds the folder
};
DataFolderOrProblem ResolveDataFolder(
    DataFolderChoice choice,
    const EnvironmentLookup& lookup = [](const char* name) { return std::getenv(name); });

}  // namespace kestrim
