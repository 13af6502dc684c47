// The status lines of a program without a window: one whole stamped line per text, and the
// journal chosen only when the output really goes to it.

#include "platform/notify/status_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace kestrim {
namespace {

TEST(StatusLog, each_text_is_one_stamped_line) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  StreamStatusLog log(file, [] { return std::string("2026-06-15 11:00:43.002"); });
  log.Write(LogPriority::Notice, "SUCCESSFUL BID ON ITEM 1000000101");
  log.Write(LogPriority::Err, "KESTRIM BIDDER IS ALREADY RUNNING IN THIS FOLDER\nRunning: x\r");
  std::rewind(file);
  char buffer[512] = {};
  const std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  EXPECT_EQ(
      std::string(buffer, length),
      "2026-06-15 11:00:43.002 SUCCESSFUL BID ON ITEM 1000000101\n"
      "2026-06-15 11:00:43.002 KESTRIM BIDDER IS ALREADY RUNNING IN THIS FOLDER Running: x \n");
}

TEST(StatusLog, the_journal_only_when_stdout_or_stderr_is_the_stream_it_names) {
  struct stat out {};
  ASSERT_EQ(fstat(1, &out), 0);
  const std::string stdoutStream = std::to_string(out.st_dev) + ":" + std::to_string(out.st_ino);
  EXPECT_TRUE(ConnectedToJournal(stdoutStream.c_str()));
  for (const char* value :
       {static_cast<const char*>(nullptr), "", "1", "1:", ":2", "a:b", "0:0", "1:2:3"}) {
    EXPECT_FALSE(ConnectedToJournal(value)) << (value != nullptr ? value : "(unset)");
  }
}

}  // namespace
}  // namespace kestrim
