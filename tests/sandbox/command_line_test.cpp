// kestrim-sandbox's options as parsed: the clock offset in whole milliseconds either way, the
// time server's delays, and the REST practice folder.

#include "command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

// Accepted rows cover both ways of giving a value, after a space or after an equals sign, and both
// signs.
TEST(SandboxCommandLine, clock_offset_is_whole_milliseconds_either_way) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty means the option was not given, which the first row keeps apart from an explicit
    // offset of 0 ms.
    std::optional<milliseconds> offset;
    bool refused = false;
  };
  const Case cases[] = {
      {.arguments = {}, .offset = std::nullopt},
      {.arguments = {"--clock-offset-ms", "250"}, .offset = 250ms},
      {.arguments = {"--clock-offset-ms=-1500"}, .offset = -1500ms},
      {.arguments = {"--clock-offset-ms", "+900"}, .offset = 900ms},
      {.arguments = {"--clock-offset-ms", "0"}, .offset = 0ms},
      {.arguments = {"--clock-offset-ms", "1.5"}, .refused = true},
      {.arguments = {"--clock-offset-ms", ""}, .refused = true},
      {.arguments = {"--clock-offset-ms", "-"}, .refused = true},
      {.arguments = {"--clock-offset-ms", "2 s"}, .refused = true},
      {.arguments = {"--clock-offset-ms", "999999999999"}, .refused = true},  // beyond ten years
      {.arguments = {"--clock-offset-ms"}, .refused = true},
  };
  for (const Case& c : cases) {
    // back() on an empty vector is undefined, so the row without arguments gets a label of its
    // own.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
    if (c.refused) {
      EXPECT_THROW(ParseCommandLine(c.arguments), CommandLineError) << shown;
      continue;
    }
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.clockOffset, c.offset) << shown;
  }
}

// The delay is accepted from 0 to 2000 ms inclusive, with 2001 the first value refused.
TEST(SandboxCommandLine, time_server_delay_takes_whole_milliseconds_and_a_seed) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<milliseconds> delayMax;
    // The type holds 64 bits but the option takes 63: 9223372036854775807 is 2^63 - 1 and passes,
    // one more is refused. The twenty nines would not fit in 64 bits at all, and must be refused,
    // not wrapped. Hexadecimal is refused too.
    std::optional<std::uint64_t> seed;
    bool refused = false;
  };
  const Case cases[] = {
      {.arguments = {}},
      {.arguments = {"--sntp-delay-max-ms", "50"}, .delayMax = 50ms},
      {.arguments = {"--sntp-delay-max-ms=0"}, .delayMax = 0ms},
      {.arguments = {"--sntp-delay-max-ms", "2000", "--sntp-delay-seed", "42"},
       .delayMax = 2000ms,
       .seed = 42},
      {.arguments = {"--sntp-delay-seed=9223372036854775807"}, .seed = 9223372036854775807U},
      {.arguments = {"--sntp-delay-max-ms", "2001"}, .refused = true},
      {.arguments = {"--sntp-delay-max-ms", "-5"}, .refused = true},
      {.arguments = {"--sntp-delay-max-ms", "12.5"}, .refused = true},
      {.arguments = {"--sntp-delay-max-ms"}, .refused = true},
      {.arguments = {"--sntp-delay-seed", "9223372036854775808"}, .refused = true},
      {.arguments = {"--sntp-delay-seed", "99999999999999999999"}, .refused = true},
      {.arguments = {"--sntp-delay-seed", "0x10"}, .refused = true},
  };
  for (const Case& c : cases) {
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
    if (c.refused) {
      EXPECT_THROW(ParseCommandLine(c.arguments), CommandLineError) << shown;
      continue;
    }
    const CommandLine line = ParseCommandLine(c.arguments);
    // Both fields are compared in every accepted row, so a seed given alone must leave the delay
    // empty, and a delay alone must leave the seed empty.
    EXPECT_EQ(line.sntpDelayMax, c.delayMax) << shown;
    EXPECT_EQ(line.sntpDelaySeed, c.seed) << shown;
  }
}

// The order of --rest and --data-folder must not matter, and everything after "--" belongs to the
// program being started.
TEST(SandboxCommandLine, rest_option_takes_no_value_and_keeps_the_classic_practice_folder_apart) {
  struct Case {
    std::vector<std::string> arguments;
    bool rest = false;
    // Null means the row does not ask for the user's folder, so the parsed flag must be false.
    const char* userFolder = nullptr;  // the work folder of --data-folder=user, in DATA
    bool refused = false;
  };
  // The last row names a work folder and also asks for the user's own, two choices that cannot
  // both hold.
  const Case cases[] = {
      {.arguments = {"--data-folder=user"}, .userFolder = "practice"},
      {.arguments = {"--data-folder=user", "--rest"}, .rest = true, .userFolder = "practice-rest"},
      {.arguments = {"--rest", "--data-folder", "user", "--", "kestrim-menu"},
       .rest = true,
       .userFolder = "practice-rest"},
      {.arguments = {"--rest", "--workdir", "w"}, .rest = true},
      {.arguments = {"--", "prog", "--rest"}},  // the program's own option
      {.arguments = {"--rest=yes"}, .refused = true},
      {.arguments = {"--rest", "--workdir", "w", "--data-folder=user"}, .refused = true},
  };
  for (const Case& c : cases) {
    // Every row here has at least one argument, so front() and back() need no guard.
    const std::string shown = c.arguments.front() + " " + c.arguments.back();
    if (c.refused) {
      EXPECT_THROW(ParseCommandLine(c.arguments), CommandLineError) << shown;
      continue;
    }
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.rest, c.rest) << shown;
    EXPECT_EQ(line.userPracticeFolder, c.userFolder != nullptr) << shown;
    if (c.userFolder != nullptr) {
      // The data folder is passed in, so the result depends only on the parsed line: with --rest
      // it is /data/kestrim/practice-rest, without it /data/kestrim/practice.
      EXPECT_EQ(UserPracticeFolder(line, "/data/kestrim"),
                std::filesystem::path("/data/kestrim") / c.userFolder)
          << shown;
    }
  }
}

TEST(SandboxCommandLine, idle_limit_is_whole_seconds_from_one_to_an_hour) {
  struct Case {
    std::vector<std::string> arguments;
    // This default is also an expectation: the row without arguments must parse to 5 seconds.
    seconds idleLimit{5};
    bool refused = false;
  };
  // Both ends are inclusive, so 1 and 3600 pass while their neighbours 0 and 3601 are refused.
  const Case cases[] = {
      {.arguments = {}},
      {.arguments = {"--idle-limit-s", "1"}, .idleLimit = 1s},
      {.arguments = {"--idle-limit-s=3600"}, .idleLimit = 3600s},
      {.arguments = {"--idle-limit-s", "0"}, .refused = true},
      {.arguments = {"--idle-limit-s", "3601"}, .refused = true},
      {.arguments = {"--idle-limit-s", "1.5"}, .refused = true},
      {.arguments = {"--idle-limit-s"}, .refused = true},
  };
  for (const Case& c : cases) {
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
    if (c.refused) {
      // A refused row ends here, as there is no parsed line whose limit could be compared.
      EXPECT_THROW(ParseCommandLine(c.arguments), CommandLineError) << shown;
      continue;
    }
    EXPECT_EQ(ParseCommandLine(c.arguments).idleLimit, c.idleLimit) << shown;
  }
}

}  // namespace
}  // namespace kestrim::sandbox
