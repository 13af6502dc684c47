/*
 * Cuts the value out of a raw Date header line and, separately, reads such a value as a UTC
 * instant; an empty optional marks unusable input.
 */
#include "http_date.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace kestrim {

std::optional<std::string> DateHeaderValue(std::string_view line) {
  constexpr std::string_view kName = "date:";
  const bool named = line.size() >= kName.size() &&
                     std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
                       // Only the line's character is lowered, so kName must stay in lower case.
                       return a == std::tolower(static_cast<unsigned char>(b));
                     });
  if (!named) return std::nullopt;
  const std::string_view value = line.substr(kName.size());
  const std::size_t first = value.find_first_not_of(" \t");
  const std::size_t last = value.find_last_not_of(" \t\r\n");
  // A blank value gives an empty string, not nullopt; without this return, substr would throw on
  // npos.
  if (first == std::string_view::npos) return std::string();
  return std::string(value.substr(first, last - first + 1).substr(0, kMaxDateHeader));
}

std::optional<std::chrono::sys_seconds> HttpDateInstant(const std::string& header) {
  if (header.empty()) return std::nullopt;
  const time_t seconds = curl_getdate(header.c_str(), nullptr);
  if (seconds < 0) return std::nullopt;
  return std::chrono::sys_seconds{std::chrono::seconds{seconds}};
}

}  // namespace kestrim
