/*
 * Makes text fit for a URL query by writing each byte outside the unreserved set as a percent sign
 * and two hex digits; a space becomes %20.
 */
#include <cctype>

#include "web_client.h"

namespace kestrim {

std::string EncodeQueryValue(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size() * 3);
  for (const char c : value) {
    // A negative char would be undefined for isalnum and a wrong table index.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0x0F]);
    }
  }
  return encoded;
}

}  // namespace kestrim
