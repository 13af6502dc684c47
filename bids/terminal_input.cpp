/*
 * Prompts, and hides typing for a secret, only when standard input is a terminal; the settings
 * saved beforehand are put back once the line is read.
 */
#include "bids/terminal_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace kestrim::bids {

std::optional<std::string> AskTerminalLine(const std::string& prompt, bool secret) {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  bool echoOff = false;
  if (terminal) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    if (secret && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH also discards unread input typed before the switch.
      echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  // Done before `read` is checked, so echo returns at end of input too.
  if (echoOff) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);  // the Enter that was not echoed
  }
  if (!read) return std::nullopt;
  // getline removed only the LF: "abc\r" becomes "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kestrim::bids
