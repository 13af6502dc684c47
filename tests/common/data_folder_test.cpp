// The per-user data folder: where it is, how it is made, and which folder a program is given.

#include "common/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/dialog/headless_backend.h"
#include "platform/terminal/console_messages.h"
#include "scratch_dir.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {

namespace fs = std::filesystem;

// Answers as getenv does: null for an unset name, an empty string for one set to nothing. The map
// is copied into the closure, so a temporary may be passed, but a returned pointer lasts only as
// long as the closure that gave it.
EnvironmentLookup LookupIn(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. When stat fails
// the test is marked failed and the zeroed struct gives 0.
unsigned ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// An absolute XDG_DATA_HOME wins and gets "kestrim" added. Unset, empty or relative, it gives way
// to HOME with ".local/share/kestrim", and when HOME is not absolute either, the result is an
// empty path.
TEST(UserDataFolder, follows_xdg_data_home_when_absolute_else_home) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* expected;
  };
  const std::array cases{
      Case{.name = "absolute XDG_DATA_HOME",
           .variables = {{"XDG_DATA_HOME", "/srv/ann/data"}, {"HOME", "/home/ann"}},
           .expected = "/srv/ann/data/kestrim"},
      Case{.name = "unset XDG_DATA_HOME",
           .variables = {{"HOME", "/home/ann"}},
           .expected = "/home/ann/.local/share/kestrim"},
      Case{.name = "empty XDG_DATA_HOME",
           .variables = {{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann"}},
           .expected = "/home/ann/.local/share/kestrim"},
      Case{.name = "relative XDG_DATA_HOME is ignored",
           .variables = {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ann"}},
           .expected = "/home/ann/.local/share/kestrim"},
      Case{.name = "no HOME either", .variables = {{"XDG_DATA_HOME", "data"}}, .expected = ""},
      Case{.name = "relative HOME", .variables = {{"HOME", "ann"}}, .expected = ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDataFolder(LookupIn(c.variables)), fs::path(c.expected)) << c.name;
  }
}

// The option is removed from argc and argv in place. With "kestrim-menu --sync --data-folder=user
// x", argc goes from 4 to 3, "x" moves to argv[2] and argv[3] becomes null. Several options are
// all removed, and one bad value makes the result Invalid even when a good one follows.
TEST(DataFolderOption, is_taken_out_of_the_arguments) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    DataFolderChoice expected;
    std::vector<std::string> rest;
  };
  const std::array cases{
      Case{.name = "no option",
           .arguments = {"kestrim-menu", "--sync"},
           .expected = DataFolderChoice::CurrentDirectory,
           .rest = {"kestrim-menu", "--sync"}},
      Case{.name = "user folder among other arguments",
           .arguments = {"kestrim-menu", "--sync", "--data-folder=user", "x"},
           .expected = DataFolderChoice::User,
           .rest = {"kestrim-menu", "--sync", "x"}},
      Case{.name = "unknown value",
           .arguments = {"kestrim-menu", "--data-folder=/tmp"},
           .expected = DataFolderChoice::Invalid,
           .rest = {"kestrim-menu"}},
      Case{.name = "an invalid one spoils a valid one",
           .arguments = {"kestrim-menu", "--data-folder=", "--data-folder=user"},
           .expected = DataFolderChoice::Invalid,
           .rest = {"kestrim-menu"}},
  };
  for (const Case& c : cases) {
    // argv needs writable char pointers, so the const case is copied. The pointers lead into these
    // strings, which must outlive argv and not be reassigned while it is used.
    std::vector<std::string> storage = c.arguments;
    std::vector<char*> argv;
    // One more than the arguments, for the null that ends argv as it does in main.
    argv.reserve(storage.size() + 1);
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    EXPECT_EQ(TakeDataFolderOption(argc, argv.data()), c.expected) << c.name;
    // Stops the test on a wrong count, because the loop below uses argc to index c.rest.
    ASSERT_EQ(argc, static_cast<int>(c.rest.size())) << c.name;
    for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[i], c.rest[i]) << c.name;
    EXPECT_EQ(argv[argc], nullptr) << c.name;
  }
}

// Fixes the umask at 022, so the modes checked do not depend on who runs the tests: a folder made
// with the default 0777 would come out as 0755, which differs from the 0700 expected. The umask
// belongs to the whole process, so TearDown puts the old one back.
class DataFolderStartup : public testing::InScratchDir {
 protected:
  void SetUp() override { m_oldMask = umask(022); }
  void TearDown() override { umask(m_oldMask); }
  mode_t m_oldMask = 0;
};

TEST_F(DataFolderStartup, missing_folder_and_parents_are_made_private) {
  const fs::path folder = m_scratch.Path() / "home" / ".local" / "share" / "kestrim";
  // The result is an error code, so false means success.
  ASSERT_FALSE(MakePrivateFolder(folder));
  // Looks at the innermost folder, its parent and the outermost one, since giving only the last
  // folder a private mode would leave the parents at 0755.
  for (const fs::path& made : {folder, folder.parent_path(), m_scratch.Path() / "home"}) {
    EXPECT_EQ(ModeOf(made), 0700u) << made;
  }
}

// A folder that is already there counts as success and is not tightened to 0700, so a mode its
// owner chose stays.
TEST_F(DataFolderStartup, existing_folder_keeps_its_mode_and_a_file_in_the_way_fails) {
  const fs::path shared = m_scratch.Path() / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  EXPECT_FALSE(MakePrivateFolder(shared));
  EXPECT_EQ(ModeOf(shared), 0755u);

  testing::ScratchDir::WriteFile(m_scratch.Path() / "file", "x");
  // "file" is used as a folder in this path, so nothing can be made below it and the error must
  // say not_a_directory.
  EXPECT_EQ(MakePrivateFolder(m_scratch.Path() / "file" / "kestrim"),
            std::make_error_code(std::errc::not_a_directory));
}

TEST_F(DataFolderStartup, user_choice_gives_the_private_folder_and_current_directory_gives_itself) {
  ui::HeadlessBackend windows("KESTRIM MENU");
  ThrowingExit exit;
  // Taken before any call, so that a change of current directory by the code under test shows up
  // in the comparisons below.
  const fs::path started = fs::current_path();
  const auto lookup = LookupIn({{"XDG_DATA_HOME", (m_scratch.Path() / "data").string()}});

  const DataFolderOrProblem here = ResolveDataFolder(DataFolderChoice::CurrentDirectory, lookup);
  ASSERT_TRUE(here.folder.has_value()) << here.problem;
  EXPECT_EQ(here.folder->Path(), started);
  EXPECT_EQ(here.problem, "");
  // Has to come before the User choice is resolved, which creates this folder: choosing the
  // current directory must not make the user's folder as a side effect.
  EXPECT_FALSE(fs::exists(m_scratch.Path() / "data"));

  const DataFolderOrProblem user = ResolveDataFolder(DataFolderChoice::User, lookup);
  ASSERT_TRUE(user.folder.has_value()) << user.problem;
  EXPECT_EQ(user.folder->Path(), m_scratch.Path() / "data" / "kestrim");
  EXPECT_EQ(user.problem, "");
  EXPECT_EQ(ModeOf(user.folder->Path()), 0700u);

  // What the programs call at start-up hands on the same folder, and leaves the current
  // directory where the program was started.
  EXPECT_EQ(OpenDataFolder(DataFolderChoice::User, windows, exit, lookup).Path(),
            m_scratch.Path() / "data" / "kestrim");
  EXPECT_EQ(OpenDataFolder(DataFolderChoice::CurrentDirectory, windows, exit, lookup).Path(),
            started);
  EXPECT_EQ(fs::current_path(), started);
  EXPECT_TRUE(windows.MessageBoxes().empty());
}

// Each case resolves the folder twice: ResolveDataFolder gives the problem text, then
// OpenDataFolder must show that same text in one box and end the program. "shown" is only a part
// of the text, enough to tell the three problems apart.
TEST_F(DataFolderStartup, unusable_folder_is_shown_in_a_stop_box_and_ends_with_status_2) {
  testing::ScratchDir::WriteFile(m_scratch.Path() / "file", "x");
  struct Case {
    const char* name;
    DataFolderChoice choice;
    std::map<std::string, std::string> variables;
    const char* shown;
  };
  const std::array cases{
      Case{.name = "a file in the way",
           .choice = DataFolderChoice::User,
           .variables = {{"XDG_DATA_HOME", (m_scratch.Path() / "file").string()}},
           .shown = "Cannot use the data folder"},
      Case{.name = "no HOME",
           .choice = DataFolderChoice::User,
           .variables = {},
           .shown = "no data folder"},
      Case{.name = "invalid option",
           .choice = DataFolderChoice::Invalid,
           .variables = {{"HOME", m_scratch.Path().string()}},
           .shown = "--data-folder=user"},
  };
  const fs::path started = fs::current_path();
  for (const Case& c : cases) {
    const DataFolderOrProblem resolved = ResolveDataFolder(c.choice, LookupIn(c.variables));
    EXPECT_FALSE(resolved.folder.has_value()) << c.name;
    EXPECT_NE(resolved.problem.find(c.shown), std::string::npos)
        << c.name << ": " << resolved.problem;

    // A new backend for each case, so the count of boxes below starts from zero.
    ui::HeadlessBackend windows("KESTRIM MENU");
    // Ends the program by throwing ProgramEnded, so the test survives the exit and can read the
    // status. Reaching ADD_FAILURE means that OpenDataFolder returned.
    ThrowingExit exit;
    try {
      OpenDataFolder(c.choice, windows, exit, LookupIn(c.variables));
      ADD_FAILURE() << c.name << ": the program went on without its data folder";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, kNoDataFolderExitStatus) << c.name;
    }
    // Must stop the test when it fails, as the lines below read the first box.
    ASSERT_EQ(windows.MessageBoxes().size(), 1u) << c.name;
    EXPECT_NE(windows.MessageBoxes()[0].text.find(c.shown), std::string::npos)
        << c.name << ": " << windows.MessageBoxes()[0].text;
    EXPECT_EQ(windows.MessageBoxes()[0].text, resolved.problem) << c.name;
    EXPECT_EQ(windows.MessageBoxes()[0].type, ui::kMbOk | ui::kMbIconStop) << c.name;
    EXPECT_EQ(fs::current_path(), started) << c.name;
  }
}

// The problem reaches a terminal once: a window's program prints it beside its box, a program
// without windows prints it as its box.
TEST_F(DataFolderStartup, unusable_folder_is_one_line_on_standard_error_with_or_without_windows) {
  struct Case {
    const char* name;
    // Held through the base class, so one loop can drive both kinds of backend.
    std::unique_ptr<ui::WindowBackend> windows;
  };
  Case cases[] = {
      {.name = "window", .windows = std::make_unique<ui::HeadlessBackend>("KESTRIM CONNECT")},
      {.name = "terminal",
       .windows = std::make_unique<terminal::ConsoleMessages>("KESTRIM CONNECT")},
  };
  const std::string problem = ResolveDataFolder(DataFolderChoice::User, LookupIn({})).problem;
  // With an empty problem, the comparison below would accept a line that says nothing but the
  // program's name.
  ASSERT_FALSE(problem.empty());
  for (Case& c : cases) {
    ThrowingExit exit;
    ::testing::internal::CaptureStderr();
    try {
      OpenDataFolder(DataFolderChoice::User, *c.windows, exit, LookupIn({}));
      ADD_FAILURE() << c.name << ": the program went on without its data folder";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, kNoDataFolderExitStatus) << c.name;
    }
    // Ends the capture as well as reading it, which must happen before the next case starts its
    // own. The whole output is compared, so a problem printed twice fails too.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KESTRIM CONNECT: " + problem + "\n")
        << c.name;
  }
}

}  // namespace
}  // namespace kestrim
