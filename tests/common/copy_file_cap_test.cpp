// The cap of the page copies: whole pieces up to the cap, nothing after the first piece that
// would pass it, and a failed write told apart from a full copy.

#include "common/copy_file_cap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kestrim {
namespace {

using testing::ScratchDir;

class CopyFileCapTest : public testing::InScratchDir {};

TEST_F(CopyFileCapTest, copy_holds_whole_pieces_up_to_the_cap_and_nothing_after) {
  struct Case {
    const char* name;
    std::size_t cap;
    std::vector<std::string> pieces;
    std::vector<CopyAppend> results;
    std::string file;
  };
  using enum CopyAppend;
  const Case cases[] = {
      {.name = "under the cap",
       .cap = 10,
       .pieces = {"abc\n", "de\n"},
       .results = {kWritten, kWritten},
       .file = "abc\nde\n"},
      {.name = "exactly the cap",
       .cap = 7,
       .pieces = {"abc\n", "de\n", "f"},
       .results = {kWritten, kWritten, kFull},
       .file = "abc\nde\n"},
      {.name = "a piece past the cap stays out, and so do the later ones",
       .cap = 10,
       .pieces = {"abcd\n", "efghijk\n", "z\n"},
       .results = {kWritten, kFull, kFull},
       .file = "abcd\n"},
      {.name = "a first piece larger than the cap",
       .cap = 4,
       .pieces = {"abcdef\n", "g"},
       .results = {kFull, kFull},
       .file = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd =
        ::open(m_scratch.File("copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    CopyFileCap cap(c.cap);
    std::vector<CopyAppend> results;
    for (const std::string& piece : c.pieces) results.push_back(cap.Append(fd, piece));
    ::close(fd);
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("copy")), c.file);
    EXPECT_EQ(cap.Size(), c.file.size());
  }
}

TEST_F(CopyFileCapTest, failed_write_is_not_a_full_copy) {
  ScratchDir::WriteFile(m_scratch.File("copy"), "");
  const int fd = ::open(m_scratch.File("copy").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  CopyFileCap cap;
  EXPECT_EQ(cap.Append(fd, "piece\n"), CopyAppend::kFailed);
  ::close(fd);
  EXPECT_EQ(cap.Size(), 0u);
}

}  // namespace
}  // namespace kestrim
