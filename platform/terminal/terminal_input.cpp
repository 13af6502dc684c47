#include "platform/terminal/terminal_input.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace kestrim::terminal {

std::optional<std::string> AskLine(const std::string& prompt, bool secret, std::istream& in,
                                   int inFd, std::FILE* prompts) {
  const bool terminal = ::isatty(inFd) == 1;
  termios saved{};
  bool echoOff = false;
  if (terminal) {
    std::fputs(prompt.c_str(), prompts);
    std::fflush(prompts);
    if (secret && ::tcgetattr(inFd, &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      echoOff = ::tcsetattr(inFd, TCSAFLUSH, &quiet) == 0;
    }
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(in, line));
  if (echoOff) {
    ::tcsetattr(inFd, TCSAFLUSH, &saved);
    std::fputs("\n", prompts);  // the Enter that was not echoed
  }
  if (!read) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> AskTerminalLine(const std::string& prompt, bool secret) {
  // What the program wrote before the question comes before the prompt, also when standard
  // output is a pipe.
  std::cout.flush();
  return AskLine(prompt, secret, std::cin, STDIN_FILENO, stderr);
}

}  // namespace kestrim::terminal
