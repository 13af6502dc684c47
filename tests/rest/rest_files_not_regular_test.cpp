// The REST folder's own files, ebay-account.json and ebay-secrets.json, when their names are
// not regular files: each is refused at once with the same words. A FIFO would otherwise block
// the reader in open() until someone wrote to it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "rest/rest_account.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_files_not_regular_test {

namespace fs = std::filesystem;
using kestrim::testing::ScratchDir;

using Maker = std::function<void(const fs::path&)>;
const Maker kMakers[] = {
    [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
    [](const fs::path& file) { fs::create_directory(file); },
    [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
};

TEST(RestFilesNotRegular, account_and_secrets_files_that_are_not_regular_are_refused_at_once) {
  ::alarm(60);  // a read that blocks ends the test
  for (const Maker& make : kMakers) {
    ScratchDir scratch;
    make(scratch.Path() / kRestAccountFileName);
    try {
      ReadRestAccount(scratch.Path());
      ADD_FAILURE() << "read";
    } catch (const RestAccountError& error) {
      EXPECT_STREQ(error.what(), "ebay-account.json IS NOT A REGULAR FILE");
    }

    make(scratch.Path() / kSecretFileName);
    try {
      MakeFileSecretStore(scratch.Path())->Lookup(SecretKind::RefreshToken);
      ADD_FAILURE() << "read";
    } catch (const SecretStoreError& error) {
      EXPECT_STREQ(error.what(), "ebay-secrets.json IS NOT A REGULAR FILE");
    }
  }
  ::alarm(0);
}

}  // namespace rest_files_not_regular_test
}  // namespace kestrim::rest
