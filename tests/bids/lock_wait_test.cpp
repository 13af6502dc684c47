// The wait for the bid list's lock, in simulated time: measured on the clock handed in and
// sleeping through it, so a ten-second wait takes no real time.

#include "bids/lock_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "scratch_dir.h"

namespace kestrim::bids {
namespace {

using namespace std::chrono;

TEST(ListLockWait, is_timed_on_the_clock_handed_in) {
  struct WaitCase {
    const char* name;
    int releasedAfterSleeps;  // the other program lets go after this many waits; -1: never
    bool gaveUp;
    bool told;
    milliseconds waited;  // on the simulated clock
  };
  const WaitCase cases[] = {
      {.name = "let go soon",
       .releasedAfterSleeps = 3,
       .gaveUp = false,
       .told = false,
       .waited = milliseconds{60}},
      {.name = "let go after the notice",
       .releasedAfterSleeps = 60,
       .gaveUp = false,
       .told = true,
       .waited = milliseconds{1200}},
      {.name = "held throughout",
       .releasedAfterSleeps = -1,
       .gaveUp = true,
       .told = true,
       .waited = kGiveUpAfter},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch;
    const std::filesystem::path file = scratch.File("bid.txt");
    testing::ScratchDir::WriteFile(file, "");
    UniqueFd other(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(other);
    ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);

    ManualPcClock clock{sys_days{year{2026} / 6 / 15}};
    int sleeps = 0;
    clock.SetSleepHook([&](milliseconds) {
      if (++sleeps == c.releasedAfterSleeps) ::flock(other.Get(), LOCK_UN);
      return true;
    });
    int tells = 0;
    const BootInstant start = clock.BootNow();
    const ListLockWait wait = WaitForListLock(clock, file, LOCK_EX, true, [&tells] { ++tells; });
    EXPECT_EQ(wait.gaveUp, c.gaveUp);
    EXPECT_EQ(static_cast<bool>(wait.held), !c.gaveUp);
    EXPECT_EQ(tells, c.told ? 1 : 0);
    EXPECT_EQ(clock.BootNow() - start, c.waited);
  }
}

}  // namespace
}  // namespace kestrim::bids
