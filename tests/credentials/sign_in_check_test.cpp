// The sign-in check on its own: the request it sends, how the answer's markers decide, the copy
// in pwB, and the one repeat after a failure.

#include "site/classic/sign_in_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "platform/dialog/headless_backend.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "throwing_exit.h"

namespace kestrim::site {
namespace {

using namespace std::chrono_literals;
using kestrim::testing::ScratchDir;
using kestrim::testing::ScriptedAnswer;

TEST(SignInCheckUrl, goes_over_https_with_both_values_percent_encoded) {
  constexpr const char* kPrefix =
      "https://items.test:8443/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome";
  struct Case {
    const char* userId;
    const char* password;
    std::string query;
  };
  // An unescaped & would end the password early and a bare + can be read as a space by a form
  // decoder, so both must appear as escapes: "a&b c" becomes a%26b%20c and "x+y" becomes x%2By.
  const Case cases[] = {
      {.userId = "ann", .password = "secret", .query = "&userid=ann&pass=secret"},
      {.userId = "jo e", .password = "a&b c", .query = "&userid=jo%20e&pass=a%26b%20c"},
      {.userId = "x+y", .password = "p=1#2?/%", .query = "&userid=x%2By&pass=p%3D1%232%3F%2F%25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignInCheckUrl("items.test:8443", c.userId, c.password), kPrefix + c.query)
        << c.userId << " / " << c.password;
  }
}

class SignInCheckTest : public kestrim::testing::InScratchDir {
 protected:
  PairVerdict Check() {
    return RunSignInCheck(m_web, m_retry, m_scratch.Folder(), "items.test", "ann", "secret");
  }
  std::int64_t SecondsWaited() { return (m_clock.LocalNow() - m_start).TotalSeconds(); }

  ui::HeadlessBackend m_windows{"KESTRIM PW"};
  ManualPcClock m_clock{PcClock::TimePoint{} + 24h * 365 * 55};
  // Initialised from m_clock, so it must stay declared after it; members are built in declaration
  // order.
  DateTime m_start = m_clock.LocalNow();
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_clock};
  kestrim::testing::ScriptedWebClient m_web{
      {.unserved = kestrim::testing::ScriptedWebClient::Unserved::TestError}};
};

TEST_F(SignInCheckTest, markers_decide_and_the_copy_ends_with_the_line_that_stopped_reading) {
  const std::string x1015(1015, 'x');
  const std::string x1020(1020, 'x');
  struct Case {
    const char* name;
    std::string body;
    PairVerdict verdict;
    std::string copy;
  };
  const Case cases[] = {
      {.name = "welcome",
       .body = "<html>\r\n<b>Welcome to eBay</b>\r\n<p>tail</p>\r\n",
       .verdict = PairVerdict::Accepted,
       .copy = "<html>\r\n<b>Welcome to eBay</b>\r\n"},
      {.name = "not valid",
       .body = "<p>Your user ID or password is not valid</p>\n<p>tail</p>\n",
       .verdict = PairVerdict::Rejected,
       .copy = "<p>Your user ID or password is not valid</p>\r\n"},
      {.name = "neither marker",
       .body = "<html>\n<body>Down for maintenance</body>\n</html>",
       .verdict = PairVerdict::Accepted,
       .copy = "<html>\r\n<body>Down for maintenance</body>\r\n</html>"},
      {.name = "empty answer", .body = "", .verdict = PairVerdict::Accepted, .copy = ""},
      {.name = "both markers on one line, welcome tested first",
       .body = "not valid... Welcome to eBay\nnot valid\n",
       .verdict = PairVerdict::Accepted,
       .copy = "not valid... Welcome to eBay\r\n"},
      {.name = "markers match case exactly",
       .body = "welcome to ebay\nNOT VALID\n",
       .verdict = PairVerdict::Accepted,
       .copy = "welcome to ebay\r\nNOT VALID\r\n"},
      {.name = "welcome cut by the 1023-character piece boundary",
       .body = x1015 + "Welcome to eBay\nnot valid\n",
       .verdict = PairVerdict::Rejected,
       .copy = x1015 + "Welcome to eBay\r\nnot valid\r\n"},
      {.name = "not valid cut by the 1023-character piece boundary",
       .body = x1020 + "not valid\n",
       .verdict = PairVerdict::Accepted,
       .copy = x1020 + "not valid\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir::WriteFile(m_scratch.File(kAnswerCopyFileName), "stale copy of an earlier check\n");
    m_web.AddPage(c.body);
    EXPECT_EQ(Check(), c.verdict);
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kAnswerCopyFileName)), c.copy);
  }
  EXPECT_TRUE(m_windows.MessageBoxes().empty());
}

TEST_F(SignInCheckTest, copy_is_for_the_user_only) {
  m_web.AddPage("Welcome to eBay\n");
  Check();
  struct stat status {};
  ASSERT_EQ(::stat(m_scratch.File(kAnswerCopyFileName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SignInCheckTest, a_failed_attempt_waits_five_seconds_and_the_copy_keeps_both_attempts) {
  struct Case {
    const char* name;
    std::size_t failAfter;
    std::string copy;
  };
  const Case cases[] = {
      {.name = "fails while reading",
       .failAfter = 2,
       .copy = "<html>\r\n<p>one</p>\r\n<html>\r\nWelcome to eBay\r\n"},
      {.name = "fails at opening",
       .failAfter = ScriptedAnswer::kAtOpen,
       .copy = "<html>\r\nWelcome to eBay\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_retry.Clear();
    m_start = m_clock.LocalNow();
    m_web.Add({.body = "<html>\n<p>one</p>\n<p>two</p>\n", .failAfter = c.failAfter});
    m_web.AddPage("<html>\nWelcome to eBay\n<p>tail</p>\n");
    EXPECT_EQ(Check(), PairVerdict::Accepted);
    EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kAnswerCopyFileName)), c.copy);
    EXPECT_EQ(SecondsWaited(), 5);
  }
  ASSERT_EQ(m_web.Urls().size(), 4u);
  EXPECT_EQ(m_web.Urls()[0], m_web.Urls()[1]);  // the same request again
  EXPECT_TRUE(m_windows.MessageBoxes().empty());
}

TEST_F(SignInCheckTest, a_copy_that_cannot_be_made_does_not_stop_the_check) {
  std::filesystem::create_directory(m_scratch.File(kAnswerCopyFileName));
  m_web.AddPage("<p>not valid</p>\n");
  EXPECT_EQ(Check(), PairVerdict::Rejected);
  EXPECT_TRUE(std::filesystem::is_directory(m_scratch.File(kAnswerCopyFileName)));
}

}  // namespace
}  // namespace kestrim::site
