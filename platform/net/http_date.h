#pragma once
// The instant an HTTP Date header names ("Mon, 15 Jun 2026 18:00:03 GMT"), whole seconds of
// UTC. Outside input: read by libcurl's own date reader, which takes the three forms HTTP
// allows and rejects the rest.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrim {

// The value of a "Date:" header line as sent, blanks and line end trimmed, at most
// kMaxDateHeader characters; no value: `line` is another header.
//   "Date: Mon, 15 Jun 2026 18:00:03 GMT\r\n" -> "Mon, 15 Jun 2026 18:00:03 GMT"
inline constexpr std::size_t kMaxDateHeader = 64;  // a Date header is 29 characters
std::optional<std::string> DateHeaderValue(std::string_view line);

// No value: empty, unreadable, or before 1970.
std::optional<std::chrono::sys_seconds> HttpDateInstant(const std::string& header);

}  // namespace kestrim
