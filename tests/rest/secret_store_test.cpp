// The secret stores' file form, the account file, and the choice between keyring and file.
// The keyring itself is tested on a private bus in keyring/keyring_secret_store_test.cpp.

#include "rest/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "common/site_protocol.h"
#include "rest/rest_account.h"
#include "scratch_dir.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace secret_store_test {

using namespace std::chrono;
namespace fs = std::filesystem;
using kestrim::testing::ScratchDir;

// lstat looks at the entry itself, so a symbolic link would show its own mode and not its
// target's. If it fails, the failure is recorded and the zeroed status gives mode 0.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

TEST(FileSecretStore, keeps_both_secrets_in_a_file_only_the_user_can_read) {
  ScratchDir scratch;
  const auto store = MakeFileSecretStore(scratch.Path());
  EXPECT_EQ(store->Lookup(SecretKind::RefreshToken), std::nullopt);
  store->Store(SecretKind::ClientSecret, "s3cret");
  store->Store(SecretKind::RefreshToken, "v^1.1#r^token");
  EXPECT_EQ(ModeOf(scratch.Path() / kSecretFileName), 0600u);
  // A second store over the same folder, so the values it returns have to come from the file and
  // not from the first object's memory.
  const auto again = MakeFileSecretStore(scratch.Path());
  EXPECT_EQ(again->Lookup(SecretKind::ClientSecret), "s3cret");
  EXPECT_EQ(again->Lookup(SecretKind::RefreshToken), "v^1.1#r^token");
  // Written through one store and read through the other: neither may go on with an older copy of
  // the file, and replacing one secret must keep the other.
  again->Store(SecretKind::RefreshToken, "second");
  EXPECT_EQ(store->Lookup(SecretKind::RefreshToken), "second");
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), "s3cret");
  store->Clear();
  EXPECT_FALSE(fs::exists(scratch.Path() / kSecretFileName));
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), std::nullopt);
}

TEST(FileSecretStore, a_file_open_to_others_is_made_private_and_a_strange_one_refused) {
  ScratchDir scratch;
  const fs::path file = scratch.Path() / kSecretFileName;
  ScratchDir::WriteFile(file, R"({"client_secret":"s"})");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // The Lookup itself narrows the mode from 0644 to 0600 and still returns the secret.
  EXPECT_EQ(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret), "s");
  EXPECT_EQ(ModeOf(file), 0600u);

  // What cannot be read as JSON is an error, not a missing secret, which would be nullopt.
  ScratchDir::WriteFile(file, "not json");
  EXPECT_THROW(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret),
               SecretStoreError);

  // The link's target holds a well-formed secret, so the refusal is for the link and not for the
  // content.
  ScratchDir other;
  ScratchDir::WriteFile(other.Path() / "elsewhere", R"({"client_secret":"s"})");
  // create_symlink fails when the path exists, so the old file goes first. The later remove takes
  // away the link and leaves its target.
  fs::remove(file);
  fs::create_symlink(other.Path() / "elsewhere", file);
  EXPECT_THROW(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret),
               SecretStoreError);
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_THROW(MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::ClientSecret),
               SecretStoreError);
}

TEST(SecretStoreChoice, keyring_when_one_answers_else_the_file_and_the_user_is_told_which) {
  ScratchDir scratch;
  // Passing the flag by hand tests the choice apart from the machine's own keyring.
  EXPECT_EQ(ChooseSecretStore(scratch.Path(), false)->Kind(), SecretStoreKind::File);
  EXPECT_EQ(ChooseSecretStore(scratch.Path(), true)->Kind(), SecretStoreKind::Keyring);
  EXPECT_NE(SecretStoreDescription(SecretStoreKind::File).find(kSecretFileName), std::string::npos);
  EXPECT_NE(SecretStoreDescription(SecretStoreKind::Keyring).find("KEYRING"), std::string::npos);
  // No session bus at all: no keyring, and the answer comes at once.
  ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrim-bus", 1), 0);
  EXPECT_FALSE(KeyringAnswers());
}

TEST(RestAccountFile, marks_the_folder_as_rest_and_reads_back_what_was_written) {
  ScratchDir scratch;
  // A folder without an account file is Classic and has no account, which is no error.
  EXPECT_EQ(ProtocolOfFolder(scratch.Path()), SiteProtocolKind::Classic);
  EXPECT_EQ(ReadRestAccount(scratch.Path()), std::nullopt);
  const RestAccount account{"demo-client", "demo-runame", RestEnvironment::Sandbox,
                            SecretStoreKind::Keyring, sys_days{2028y / January / 15} + 19h};
  WriteRestAccount(scratch.Path(), account);
  EXPECT_EQ(ProtocolOfFolder(scratch.Path()), SiteProtocolKind::Rest);
  EXPECT_EQ(ModeOf(scratch.Path() / kRestAccountFileName), 0600u);
  // Compares the exact text, so the order of the keys, the time in UTC and the closing newline
  // belong to the format: 2028-01-15 plus 19 hours is written as 19:00:00Z.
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
  // After the empty text and the array, each entry breaks one field of a well-formed account: an
  // unknown environment, a space in client_id, an unknown secret store, a time that does not
  // parse, and a missing ru_name.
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
    // A damaged account file still marks the folder as Rest, so it is not taken for a Classic one.
    EXPECT_EQ(ProtocolOfFolder(scratch.Path()), SiteProtocolKind::Rest) << text;
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared too. An
    // exception of another type passes this handler and fails the test.
    try {
      ReadRestAccount(scratch.Path());
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RestAccountError& error) {
      EXPECT_STREQ(error.what(), kAccountFileDamagedMessage);
    }
  }
}

}  // namespace secret_store_test
}  // namespace kestrim::rest
