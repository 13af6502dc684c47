// Where the programs look for their companion files, with the installed places as this build
// defines them: the order of the candidates, and which copy is found in a build tree and in an
// unpacked package.

#include "platform/program_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kestrim {
namespace {
namespace fs = std::filesystem;

// A name no install puts anywhere, so the installed candidate is never found here.
constexpr const char* kName = "kestrim-test-companion";
// The build hands over the installed folder as a macro, so the expected path follows the
// configured prefix instead of being spelled out here.
fs::path Installed() { return fs::path(KESTRIM_LIBEXEC_DIR) / kName; }

// Paths compare element by element without resolving "..", so another spelling of the same folder
// fails here too.
TEST(ProgramFiles, the_installed_places_are_the_package_layout_seen_from_the_programs_folder) {
  EXPECT_EQ(fs::path(KESTRIM_LIBEXEC_DIR_FROM_BIN), fs::path("../libexec/kestrim"));
  EXPECT_EQ(fs::path(KESTRIM_ICON_THEME_DIR_FROM_BIN), fs::path("../share/icons/hicolor"));
  // A relative value would be looked up from whatever directory the program happens to run in.
  EXPECT_TRUE(fs::path(KESTRIM_LIBEXEC_DIR).is_absolute());
  EXPECT_EQ(fs::path(KESTRIM_LIBEXEC_DIR).filename(), "kestrim");
  EXPECT_EQ(fs::path(KESTRIM_ICON_THEME_DIR).filename(), "hicolor");
  // Both from the same prefix: <prefix>/libexec/kestrim and <prefix>/share/icons/hicolor.
  EXPECT_EQ(fs::path(KESTRIM_LIBEXEC_DIR).parent_path().parent_path(),
            fs::path(KESTRIM_ICON_THEME_DIR).parent_path().parent_path().parent_path());
}

// With the program's own folder first there are three candidates, the middle one reached through
// "../libexec/kestrim"; with the installed place first there are two, and that relative one is
// left out.
TEST(ProgramFiles, candidates_come_in_the_order_asked_for) {
  const fs::path own = "/opt/kestrim/usr/bin";
  const fs::path installed = Installed();
  struct Case {
    CompanionOrder order;
    fs::path ownFolder;
    std::vector<fs::path> expected;
  };
  const Case cases[] = {
      {.order = CompanionOrder::BesideProgramFirst,
       .ownFolder = own,
       .expected = {own / kName, "/opt/kestrim/usr/bin/../libexec/kestrim/kestrim-test-companion",
                    installed}},
      {.order = CompanionOrder::InstalledFirst,
       .ownFolder = own,
       .expected = {installed, own / kName}},
      // The program's own file unreadable: only the installed place is left.
      {.order = CompanionOrder::BesideProgramFirst, .ownFolder = {}, .expected = {installed}},
      {.order = CompanionOrder::InstalledFirst, .ownFolder = {}, .expected = {installed}},
  };
  for (const Case& c : cases) {
    // Comparing whole vectors pins the number, the order and the spelling of the candidates: the
    // ".." has to stay in the path unresolved. No file needs to exist for this.
    EXPECT_EQ(CompanionFileCandidates(kName, c.order, c.ownFolder), c.expected)
        << static_cast<int>(c.order) << " from " << c.ownFolder;
  }
}

TEST(ProgramFiles, icon_themes_are_the_installed_one_then_the_one_seen_from_the_program) {
  EXPECT_EQ(IconThemeFolders("/opt/kestrim/usr/bin"),
            (std::vector<fs::path>{KESTRIM_ICON_THEME_DIR,
                                   "/opt/kestrim/usr/bin/../share/icons/hicolor"}));
  // With no folder to start from, the relative entry has to be dropped: a bare
  // "../share/icons/hicolor" would be resolved against the current directory.
  EXPECT_EQ(IconThemeFolders({}), std::vector<fs::path>{KESTRIM_ICON_THEME_DIR});
}

// The build tree: this test lies in its bin folder, beside the programs, and the icons the
// windows load lie where the theme seen from that folder is.
TEST(ProgramFiles, the_build_tree_is_found_from_the_running_program) {
  const fs::path own = OwnProgramFolder();
  ASSERT_FALSE(own.empty());
  // Ties the test to the name of its own executable; renaming that build target means changing
  // this line.
  EXPECT_TRUE(fs::exists(own / "platform_tests"));
  const std::vector<fs::path> themes = IconThemeFolders(own);
  // Fatal on a mismatch, because themes[1] is read next.
  ASSERT_EQ(themes.size(), 2U);
  // Entry 1 is the theme seen from the bin folder. Entry 0, the installed one, is not checked for
  // existence, since a build tree may never have been installed.
  EXPECT_TRUE(fs::is_regular_file(themes[1] / "16x16" / "apps" / "com.example.kestrim.png"))
      << themes[1];
}

class ProgramFilesLayoutTest : public testing::InScratchDir {
 protected:
  // Missing parent folders are made on the way, so putting "usr/bin/kestrim-test-companion/inside"
  // turns the companion's own name into a folder.
  void Put(const fs::path& relative, fs::perms mode) {
    const fs::path path = m_scratch.File(relative.string());
    fs::create_directories(path.parent_path());
    testing::ScratchDir::WriteFile(path, "#!/bin/sh\n");
    // Replaces the whole mode, so the umask in force when the file was created does not matter.
    fs::permissions(path, mode);
  }
};

TEST_F(ProgramFilesLayoutTest, the_first_executable_copy_is_found_in_each_layout) {
  // Adds up to 0755.
  constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;
  // Mode 0600: with no execute bit in any class, even root is refused, so the case gives the same
  // result for every user.
  constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_write;
  struct File {
    const char* path;
    fs::perms mode;
  };
  struct Case {
    const char* layout;
    std::vector<File> files;
    CompanionOrder order;
    const char* ownFolder;
    const char* found;  // below the scratch folder; empty: none
  };
  const std::string name = kName;
  const Case cases[] = {
      {.layout = "build tree",
       .files = {{.path = "build/bin/kestrim-test-companion", .mode = kExecutable}},
       .order = CompanionOrder::BesideProgramFirst,
       .ownFolder = "build/bin",
       .found = "build/bin/kestrim-test-companion"},
      {.layout = "build tree, installed first",
       .files = {{.path = "build/bin/kestrim-test-companion", .mode = kExecutable}},
       .order = CompanionOrder::InstalledFirst,
       .ownFolder = "build/bin",
       .found = "build/bin/kestrim-test-companion"},
      {.layout = "unpacked package",
       .files = {{.path = "usr/libexec/kestrim/kestrim-test-companion", .mode = kExecutable}},
       .order = CompanionOrder::BesideProgramFirst,
       .ownFolder = "usr/bin",
       .found = "usr/bin/../libexec/kestrim/kestrim-test-companion"},
      {.layout = "a copy beside the program before the packaged one",
       .files = {{.path = "usr/bin/kestrim-test-companion", .mode = kExecutable},
                 {.path = "usr/libexec/kestrim/kestrim-test-companion", .mode = kExecutable}},
       .order = CompanionOrder::BesideProgramFirst,
       .ownFolder = "usr/bin",
       .found = "usr/bin/kestrim-test-companion"},
      {.layout = "installed first: an unpacked package's private folder is not looked at",
       .files = {{.path = "usr/libexec/kestrim/kestrim-test-companion", .mode = kExecutable}},
       .order = CompanionOrder::InstalledFirst,
       .ownFolder = "usr/bin",
       .found = ""},
      {.layout = "a file without execute permission is passed over",
       .files = {{.path = "usr/bin/kestrim-test-companion", .mode = kReadOnly},
                 {.path = "usr/libexec/kestrim/kestrim-test-companion", .mode = kExecutable}},
       .order = CompanionOrder::BesideProgramFirst,
       .ownFolder = "usr/bin",
       .found = "usr/bin/../libexec/kestrim/kestrim-test-companion"},
      {.layout = "a folder of the name is passed over",
       .files = {{.path = "usr/bin/kestrim-test-companion/inside", .mode = kExecutable}},
       .order = CompanionOrder::BesideProgramFirst,
       .ownFolder = "usr/bin",
       .found = ""},
  };
  for (const Case& c : cases) {
    // The cases share one scratch folder, and a copy left by the case before would be found by the
    // next one. Removing a tree that is not there is no error.
    fs::remove_all(m_scratch.File("build"));
    fs::remove_all(m_scratch.File("usr"));
    // The own folder must exist even when no file is put in it: the system walks
    // "usr/bin/../libexec" step by step and fails at a missing usr/bin, so the unpacked package's
    // copy would not be found.
    fs::create_directories(m_scratch.File(c.ownFolder));
    for (const File& file : c.files) Put(file.path, file.mode);
    const fs::path found =
        FirstExecutableFile(CompanionFileCandidates(name, c.order, m_scratch.File(c.ownFolder)));
    // An empty `found` expects the empty path, the result when no candidate qualifies. Otherwise
    // the path must match as it was built, ".." included.
    EXPECT_EQ(found, *c.found == '\0' ? fs::path{} : m_scratch.File(c.found)) << c.layout;
  }
}

// Run as root, any execute bit passes access(); an ordinary user needs the bit for its class.
TEST_F(ProgramFilesLayoutTest, an_ordinary_user_finds_only_what_it_may_execute) {
  // Only root can take on another user's identity, so an ordinary run skips before creating
  // anything.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  Put("bin/owner-only", fs::perms::owner_all);
  // Mode 0705, against 0700 for the other file: the two differ in what users other than the owner
  // may do.
  Put("bin/everyone", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Without search permission on the scratch folder the other user could reach neither file, and
  // the check on `everyone` would fail for the wrong reason. The option adds the bit and keeps the
  // rest of the mode.
  fs::permissions(m_scratch.Path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path ownerOnly = m_scratch.File("bin/owner-only");
  const fs::path everyone = m_scratch.File("bin/everyone");
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights for the remaining tests and the cleanup.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group changes first, because after setuid the process no longer has the right to change
    // it. The chain stops at the first failure, so a failed switch is reported as 1 and the files
    // are not judged as root.
    const bool asExpected = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
                            !IsExecutableFile(ownerOnly) && IsExecutableFile(everyone) &&
                            FirstExecutableFile({ownerOnly, everyone}) == everyone;
    ::_exit(asExpected ? 0 : 1);
  }
  int status = 0;
  // Expecting the child's own pid makes sure `status` was really filled in before it is read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Both halves are needed: a child killed by signal 9 leaves a status whose exit code part reads
  // 0, which alone would look like success.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kestrim
