#pragma once
// Asking for a line on the terminal: the prompt on standard error, the answer from standard
// input, without echo for a secret. When standard input is not a terminal (a script, a pipe),
// one line per question is read from it, without prompt.

#include <optional>
#include <string>

namespace kestrim::bids {

// No value at the end of the input. A trailing CR is dropped.
std::optional<std::string> AskTerminalLine(const std::string& prompt, bool secret);

}  // namespace kestrim::bids
