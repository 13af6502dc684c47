// The terminal module: what a program that asks in the terminal reads from a script or a pipe.

#include "platform/terminal/terminal_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace kestrim::terminal {
namespace {

// A descriptor that is no terminal, as standard input is under a script.
class NotATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(m_pipe), 0);
    m_prompts.reset(std::tmpfile());
    ASSERT_NE(m_prompts, nullptr);
  }
  void TearDown() override {
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
  }
  std::string Prompts() const {
    std::rewind(m_prompts.get());
    std::string text;
    for (int c = 0; (c = std::fgetc(m_prompts.get())) != EOF;) text += static_cast<char>(c);
    return text;
  }

  int m_pipe[2] = {-1, -1};
  std::unique_ptr<std::FILE, decltype(&std::fclose)> m_prompts{nullptr, &std::fclose};
};

TEST_F(NotATerminal, one_line_per_question_without_prompt_and_without_its_carriage_return) {
  struct Case {
    const char* name;
    const char* input;
    std::optional<std::string> first;
    std::optional<std::string> second;
  };
  const Case cases[] = {
      {.name = "two lines",
       .input = "demo-client\ndemo-secret\n",
       .first = "demo-client",
       .second = "demo-secret"},
      {.name = "lines from Windows",
       .input = "demo-client\r\ndemo-secret\r\n",
       .first = "demo-client",
       .second = "demo-secret"},
      {.name = "only the last CR goes", .input = "a\r\r\n\r\n", .first = "a\r", .second = ""},
      {.name = "last line without its line feed", .input = "a\nb", .first = "a", .second = "b"},
      {.name = "input ends", .input = "a\n", .first = "a", .second = std::nullopt},
      {.name = "empty input", .input = "", .first = std::nullopt, .second = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    EXPECT_EQ(AskLine("Client ID: ", false, in, m_pipe[0], m_prompts.get()), c.first);
    EXPECT_EQ(AskLine("Client secret: ", true, in, m_pipe[0], m_prompts.get()), c.second);
  }
  EXPECT_EQ(Prompts(), "");
}

// On a terminal (a pseudo-terminal here) the prompt goes to the prompt stream, never to the
// answer's; a secret is read without echo, which is on again afterwards.
TEST(OnATerminal, prompts_on_their_stream_and_reads_a_secret_without_echo) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> prompts(std::tmpfile(), &std::fclose);
  ASSERT_NE(prompts, nullptr);

  std::istringstream in("demo-client\r\ndemo-secret\n");
  EXPECT_EQ(AskLine("Client ID: ", false, in, slave, prompts.get()), "demo-client");
  EXPECT_EQ(AskLine("Client secret: ", true, in, slave, prompts.get()), "demo-secret");
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_NE(after.c_lflag & ECHO, 0u);

  std::rewind(prompts.get());
  std::string text;
  for (int c = 0; (c = std::fgetc(prompts.get())) != EOF;) text += static_cast<char>(c);
  EXPECT_EQ(text, "Client ID: Client secret: \n");  // the Enter that was not echoed
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace kestrim::terminal
