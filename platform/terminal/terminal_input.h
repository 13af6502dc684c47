#pragma once
// Asking for a line on the terminal, for every program that asks there (kestrim-bids,
// kestrim-connect): the prompt on standard error, so that standard output carries only the
// answers (JSON for a script); the answer from standard input, without echo for a secret.
// When standard input is not a terminal (a script, a pipe), one line per question is read from
// it, without prompt.

#include <cstdio>
#include <istream>
#include <optional>
#include <string>

namespace kestrim::terminal {

// No value at the end of the input. A trailing CR (a line typed or pasted from Windows) is
// dropped.
std::optional<std::string> AskTerminalLine(const std::string& prompt, bool secret);

// The same from `in`, whose descriptor is `inFd`; prompts go to `prompts`. For tests.
std::optional<std::string> AskLine(const std::string& prompt, bool secret, std::istream& in,
                                   int inFd, std::FILE* prompts);

}  // namespace kestrim::terminal
