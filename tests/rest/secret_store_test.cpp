// The secret stores' file form, the account file, and the choice between keyring and file.
// The keyring itself is tested on a private bus in keyring/keyring_secret_store_test.cpp.

#include "rest/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/data_file_open.h"
#include "common/site_protocol.h"
#include "file_test_helpers.h"
#include "rest/rest_account.h"
#include "scratch_dir.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace secret_store_test {

using namespace std::chrono;
namespace fs = std::filesystem;
using kestrim::testing::ScratchDir;

// lstat looks at the name itself, so a symbolic link reports its own mode and not its target's.
// The mask drops the file type and leaves the permission bits. If lstat fails, the failure is
// recorded but the test goes on, and the zeroed struct yields 0.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

// Two store objects share one folder, so what one writes must be found by the other through the
// file.
TEST(FileSecretStore, keeps_both_secrets_in_a_file_only_the_user_can_read) {
  ScratchDir scratch;
  const auto store = MakeFileSecretStore(scratch.Path());
  // No file yet is an ordinary state: the answer is nullopt, not a throw, which is kept for a file
  // that cannot be used.
  EXPECT_EQ(store->Lookup(SecretKind::RefreshToken), std::nullopt);
  store->Store(SecretKind::ClientSecret, "s3cret");
  store->Store(SecretKind::RefreshToken, "v^1.1#r^token");
  EXPECT_EQ(ModeOf(scratch.Path() / kSecretFileName), 0600u);
  const auto again = MakeFileSecretStore(scratch.Path());
  EXPECT_EQ(again->Lookup(SecretKind::ClientSecret), "s3cret");
  EXPECT_EQ(again->Lookup(SecretKind::RefreshToken), "v^1.1#r^token");
  // Replacing one secret must carry the other over. The older object then sees "second", so it
  // cannot be answering from values it held since its own Store.
  again->Store(SecretKind::RefreshToken, "second");
  EXPECT_EQ(store->Lookup(SecretKind::RefreshToken), "second");
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), "s3cret");
  store->Clear();
  EXPECT_FALSE(fs::exists(scratch.Path() / kSecretFileName));
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), std::nullopt);
}

// Faults the user's own store can mend are mended during the lookup, while content or file types
// it cannot accept throw SecretStoreError.
TEST(FileSecretStore, a_file_open_to_others_is_made_private_and_a_strange_one_refused) {
  ScratchDir scratch;
  const fs::path file = scratch.Path() / kSecretFileName;
  ScratchDir::WriteFile(file, R"({"client_secret":"s"})");
  // The mode is set explicitly because the one a new file gets depends on the umask.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EXPECT_EQ(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret), "s");
  // The lookup above both returned the secret and narrowed the mode from 0644 to 0600.
  EXPECT_EQ(ModeOf(file), 0600u);

  ScratchDir::WriteFile(file, "not json");
  EXPECT_THROW(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret),
               SecretStoreError);

  ScratchDir other;
  // The target holds valid JSON, so the refusal comes from the link and not from what it leads to.
  ScratchDir::WriteFile(other.Path() / "elsewhere", R"({"client_secret":"s"})");
  fs::remove(file);
  fs::create_symlink(other.Path() / "elsewhere", file);
  EXPECT_THROW(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret),
               SecretStoreError);
  // Removing the link leaves its target alone and frees the name, which create_directory needs to
  // make a real folder there.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_THROW(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret),
               SecretStoreError);
}

// The words a lookup in `folder` refuses the secrets file with; "" when it reads.
std::string RefusalWords(const fs::path& folder) {
  try {
    MakeFileSecretStore(folder)->Lookup(SecretKind::ClientSecret);
  } catch (const SecretStoreError& error) {
    return error.what();
  }
  return "";
}

// Each row builds its file with the rights of the running process, then looks it up as an ordinary
// user and compares the exact message.
TEST(FileSecretStore, each_file_that_cannot_be_used_is_told_in_its_own_words) {
  enum class Setup {
    Folder,
    UnreadableOwn,
    OtherUsersPrivate,
    OtherUsersOpen,
    LinkToPrivate,
    LinkToOpen
  };
  struct Case {
    const char* name;
    Setup setup;
    std::string words;
    bool needsRoot;  // the file is given to another user (root's, for the ordinary user)
  };
  const Case cases[] = {
      {"a folder of that name", Setup::Folder, NotRegularFileMessage(kSecretFileName), false},
      {"the user's own file without read access", Setup::UnreadableOwn,
       kSecretFileUnreadableMessage, false},
      {"another user's private file", Setup::OtherUsersPrivate, kSecretFileNotOwnMessage, true},
      {"another user's file open to others", Setup::OtherUsersOpen, kSecretFileOpenToOthersMessage,
       true},
      {"a link to a private file", Setup::LinkToPrivate, kSecretFileUnreadableMessage, false},
      {"a link to a file open to others", Setup::LinkToOpen, kSecretFileOpenToOthersMessage, false},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    // Without root the two rows with another user's file are skipped, and the other four still
    // run.
    if (c.needsRoot && !root) continue;
    ScratchDir scratch;
    const fs::path file = scratch.Path() / kSecretFileName;
    const fs::path target = scratch.Path() / "elsewhere.json";
    const std::string secrets = R"({"client_secret":"s"})";
    switch (c.setup) {
      case Setup::Folder:
        fs::create_directory(file);
        break;
      case Setup::UnreadableOwn:
        ScratchDir::WriteFile(file, secrets);
        // Mode 0200 leaves write access only, so even the owner cannot open the file for reading.
        // Root would get past this, one reason the lookup runs as an ordinary user.
        ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
        break;
      case Setup::OtherUsersPrivate:
      case Setup::OtherUsersOpen:
        // Root's, seen by the ordinary user the check runs as.
        ScratchDir::WriteFile(file, secrets);
        ASSERT_EQ(::chmod(file.c_str(), c.setup == Setup::OtherUsersOpen ? 0644 : 0600), 0);
        break;
      case Setup::LinkToPrivate:
      case Setup::LinkToOpen:
        ScratchDir::WriteFile(target, secrets);
        // The mode is set on the target, before the link is made. It alone decides which of the
        // two messages the link rows expect.
        ASSERT_EQ(::chmod(target.c_str(), c.setup == Setup::LinkToOpen ? 0644 : 0600), 0);
        fs::create_symlink(target, file);
        break;
    }
    // The user's own files are the ordinary user's when the check runs as one.
    if (root && !c.needsRoot) {
      for (const fs::path& path : {file, target}) {
        // lchown changes a link itself, not what it points to. Only the link rows create the
        // target, so a failed call is accepted when the path is absent: in the folder row, target
        // is missing and passes. symlink_status keeps the existence check from following the link.
        ASSERT_TRUE(::lchown(path.c_str(), testing::kNobodyId, testing::kNobodyId) == 0 ||
                    !fs::exists(fs::symlink_status(path)));
      }
    }
    const int held = testing::RunAsOrdinaryUser(scratch.Path(), [&] {
      const std::string words = RefusalWords(scratch.Path());
      if (words != c.words) std::fprintf(stderr, "%s: \"%s\"\n", c.name, words.c_str());
      return words == c.words;
    });
    // Only 1, the callback's true, passes; any other result fails the row.
    EXPECT_EQ(held, 1) << c.name;
    // Nothing of another user's is changed: an open file stays open, and is told so.
    if (c.setup == Setup::OtherUsersOpen) {
      // Compare the user's own 0644 file in the earlier test, which a lookup narrows to 0600.
      EXPECT_EQ(ModeOf(file), 0644u);
    }
  }
}

// The flag alone decides the kind here, since no secret is stored or looked up through either
// store.
TEST(SecretStoreChoice, keyring_when_one_answers_else_the_file_and_the_user_is_told_which) {
  ScratchDir scratch;
  EXPECT_EQ(ChooseSecretStore(scratch.Path(), false)->Kind(), SecretStoreKind::File);
  EXPECT_EQ(ChooseSecretStore(scratch.Path(), true)->Kind(), SecretStoreKind::Keyring);
  EXPECT_NE(SecretStoreDescription(SecretStoreKind::File).find(kSecretFileName), std::string::npos);
  EXPECT_NE(SecretStoreDescription(SecretStoreKind::Keyring).find("KEYRING"), std::string::npos);
  // No session bus at all: no keyring, and the answer comes at once.
  ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrim-bus", 1), 0);
  EXPECT_FALSE(KeyringAnswers());
}

// The account file is what marks the folder: the same folder is Classic before the write and Rest
// after it.
TEST(RestAccountFile, marks_the_folder_as_rest_and_reads_back_what_was_written) {
  ScratchDir scratch;
  EXPECT_EQ(ProtocolOfFolder(scratch.Path()), SiteProtocolKind::Classic);
  EXPECT_EQ(ReadRestAccount(scratch.Path()), std::nullopt);
  const RestAccount account{"demo-client", "demo-runame", RestEnvironment::Sandbox,
                            SecretStoreKind::Keyring, sys_days{2028y / January / 15} + 19h};
  WriteRestAccount(scratch.Path(), account);
  EXPECT_EQ(ProtocolOfFolder(scratch.Path()), SiteProtocolKind::Rest);
  EXPECT_EQ(ModeOf(scratch.Path() / kRestAccountFileName), 0600u);
  // The whole text is compared, so key order, spacing and the closing newline are fixed too. The
  // time 15 January 2028 plus 19 hours must appear as 2028-01-15T19:00:00Z.
  EXPECT_EQ(ScratchDir::ReadFile(scratch.Path() / kRestAccountFileName),
            R"({"client_id":"demo-client","ru_name":"demo-runame","environment":"sandbox",)"
            R"("secrets":"keyring","refresh_token_expires":"2028-01-15T19:00:00Z"})"
            "\n");
  const auto read = ReadRestAccount(scratch.Path());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->clientId, "demo-client");
  EXPECT_EQ(read->ruName, "demo-runame");
  EXPECT_EQ(read->environment, RestEnvironment::Sandbox);
  EXPECT_EQ(read->secrets, SecretStoreKind::Keyring);
  EXPECT_EQ(read->refreshExpires, account.refreshExpires);
}

TEST(RestAccountFile, a_damaged_file_asks_to_connect_again) {
  // After the empty text and the array, each row spoils one field of an otherwise complete
  // account: an unknown environment, a space in the client id, an unknown secrets kind, an
  // unreadable time, and a missing ru_name.
  const char* damaged[] = {
      "",
      "[]",
      R"({"client_id":"a","ru_name":"r","environment":"moon","secrets":"file",)"
      R"("refresh_token_expires":"2028-01-15T19:00:00Z"})",
      R"({"client_id":"a b","ru_name":"r","environment":"sandbox","secrets":"file",)"
      R"("refresh_token_expires":"2028-01-15T19:00:00Z"})",
      R"({"client_id":"a","ru_name":"r","environment":"sandbox","secrets":"cloud",)"
      R"("refresh_token_expires":"2028-01-15T19:00:00Z"})",
      R"({"client_id":"a","ru_name":"r","environment":"sandbox","secrets":"file",)"
      R"("refresh_token_expires":"soon"})",
      R"({"client_id":"a","environment":"sandbox","secrets":"file",)"
      R"("refresh_token_expires":"2028-01-15T19:00:00Z"})",
  };
  for (const char* text : damaged) {
    ScratchDir scratch;
    ScratchDir::WriteFile(scratch.Path() / kRestAccountFileName, text);
    // A damaged file still marks the folder as Rest, so damage never turns it back into a Classic
    // one.
    EXPECT_EQ(ProtocolOfFolder(scratch.Path()), SiteProtocolKind::Rest) << text;
    try {
      ReadRestAccount(scratch.Path());
      // Reached only if the read returned normally. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RestAccountError& error) {
      EXPECT_STREQ(error.what(), kAccountFileDamagedMessage);
    }
  }
}

}  // namespace secret_store_test
}  // namespace kestrim::rest
