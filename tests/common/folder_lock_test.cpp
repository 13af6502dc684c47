#include "common/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "scratch_dir.h"

namespace kestrim {
namespace {

using namespace std::chrono;
using testing::InScratchDir;

class FolderLockTest : public InScratchDir {
 protected:
  ManualPcClock m_clock{sys_days{year{2026} / June / 15}};
};

TEST_F(FolderLockTest, second_holder_waits_its_time_then_gives_up_and_third_gets_it_once_free) {
  std::optional<FolderLock> first =
      FolderLock::Acquire(m_scratch.File("x.lock"), seconds{5}, m_clock);
  ASSERT_EQ(first->GetState(), FolderLock::State::Held);
  const auto start = m_clock.UtcNow();
  const FolderLock second = FolderLock::Acquire(m_scratch.File("x.lock"), seconds{5}, m_clock);
  EXPECT_EQ(second.GetState(), FolderLock::State::HeldByAnother);
  EXPECT_GE(m_clock.UtcNow() - start, seconds{5});
  EXPECT_LT(m_clock.UtcNow() - start, seconds{6});
  first.reset();
  const auto free = m_clock.UtcNow();
  const FolderLock third = FolderLock::Acquire(m_scratch.File("x.lock"), seconds{5}, m_clock);
  EXPECT_EQ(third.GetState(), FolderLock::State::Held);
  EXPECT_EQ(m_clock.UtcNow(), free);  // no wait
}

// The holder says who it is; another process reads it only while the lock is held, and a
// line written there cannot act on a terminal.
TEST_F(FolderLockTest, the_holder_names_itself_in_the_lock_file) {
  EXPECT_FALSE(FolderLock::IsHeld(m_scratch.File("x.lock"))) << "no file";
  EXPECT_EQ(FolderLock::Holder(m_scratch.File("x.lock")), "");
  std::optional<FolderLock> held = FolderLock::Acquire(
      m_scratch.File("x.lock"), seconds{0}, m_clock, "the headless bidder (process 42)\x1b[2J");
  ASSERT_EQ(held->GetState(), FolderLock::State::Held);
  EXPECT_TRUE(FolderLock::IsHeld(m_scratch.File("x.lock")));
  EXPECT_EQ(FolderLock::Holder(m_scratch.File("x.lock")), "the headless bidder (process 42)?[2J");
  held.reset();
  EXPECT_FALSE(FolderLock::IsHeld(m_scratch.File("x.lock")));
  // The next holder's line replaces the whole text, a shorter one too.
  held = FolderLock::Acquire(m_scratch.File("x.lock"), seconds{0}, m_clock,
                             "the bidder window (process 7)");
  EXPECT_EQ(testing::ScratchDir::ReadFile(m_scratch.File("x.lock")),
            "the bidder window (process 7)\n");
}

// A program started while the lock is held (the restart offer starts a new bidder) must not
// keep the lock alive after its starter ends.
TEST_F(FolderLockTest, started_programs_do_not_inherit_the_lock) {
  std::optional<FolderLock> held =
      FolderLock::Acquire(m_scratch.File("x.lock"), seconds{0}, m_clock);
  ASSERT_EQ(held->GetState(), FolderLock::State::Held);
  pid_t child = 0;
  char sleepName[] = "sleep";
  char forever[] = "60";
  char* argv[] = {sleepName, forever, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  held.reset();
  const FolderLock again = FolderLock::Acquire(m_scratch.File("x.lock"), seconds{0}, m_clock);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(again.GetState(), FolderLock::State::Held);
}

TEST_F(FolderLockTest, lock_file_that_cannot_be_made_is_unavailable_not_held_by_another) {
  std::filesystem::create_directory(m_scratch.File("x.lock"));
  const FolderLock lock = FolderLock::Acquire(m_scratch.File("x.lock"), seconds{5}, m_clock);
  EXPECT_EQ(lock.GetState(), FolderLock::State::Unavailable);
}

}  // namespace
}  // namespace kestrim
