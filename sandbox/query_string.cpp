/*
 * Cuts a raw query or form body at "&" and the first "=", and either decodes the parts into an
 * ordered list of fields or copies them back with secret values hidden. Parsing and masking walk
 * the text in the same way. The masking functions decode a name only to compare it, so whatever
 * they copy keeps the client's own spelling. No state is kept between calls.
 */
#include "query_string.h"

namespace kestrim::sandbox {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name is decoded before the comparison, so that "p%61ss=x", which Query reads as the field
// "pass", is masked as well.
bool IsPasswordName(std::string_view encodedName) {
  const std::string name = PercentDecode(encodedName);
  return name == "pass" || name == "password";
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: a "%4" at the very end is copied as it stands. "%3D"
    // gives 3 * 16 + 13 = 61, the "=" sign.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

Query::Query(std::string_view raw) {
  std::size_t start = 0;
  // After a trailing "&", start equals raw.size(); find then reports npos and the empty part is
  // skipped, so "a=1&" gives one field and "" gives none.
  while (start <= raw.size()) {
    const std::size_t amp = raw.find('&', start);
    const std::string_view part =
        raw.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      QueryField field;
      // Decoding comes after the cuts, so a "%26" or "%3D" stays inside its value. "a=b=c" gives
      // the value "b=c".
      field.name = PercentDecode(part.substr(0, eq));
      if (eq != std::string_view::npos) field.value = PercentDecode(part.substr(eq + 1));
      m_fields.push_back(std::move(field));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
}

bool Query::Has(std::string_view name) const {
  for (const QueryField& field : m_fields) {
    if (field.name == name) return true;
  }
  return false;
}

std::string Query::Value(std::string_view name) const {
  for (const QueryField& field : m_fields) {
    if (field.name == name) return field.value;
  }
  return {};
}

std::string MaskPasswords(std::string_view rawQuery, bool maskToEnd) {
  std::string masked;
  masked.reserve(rawQuery.size());
  std::size_t start = 0;
  // The empty part behind a trailing "&" must be visited here, because that visit writes the "&"
  // back.
  while (start <= rawQuery.size()) {
    const std::size_t amp = rawQuery.find('&', start);
    const std::string_view part = rawQuery.substr(
        start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const std::size_t eq = part.find('=');
    if (start > 0) masked.push_back('&');
    if (eq != std::string_view::npos && IsPasswordName(part.substr(0, eq))) {
      masked.append(part.substr(0, eq + 1)).append("***");
      if (maskToEnd) return masked;
    } else {
      masked.append(part);
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return masked;
}

std::string MaskRestSecrets(std::string_view rawFields) {
  static constexpr std::string_view kSecretNames[] = {
      "pass", "password", "code", "refresh_token", "access_token", "client_secret"};
  std::string masked;
  std::size_t start = 0;
  while (start <= rawFields.size()) {
    const std::size_t amp = rawFields.find('&', start);
    const std::string_view part = rawFields.substr(
        start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const std::size_t eq = part.find('=');
    if (start > 0) masked.push_back('&');
    const std::string name =
        eq == std::string_view::npos ? std::string() : PercentDecode(part.substr(0, eq));
    bool secret = false;
    for (const std::string_view secretName : kSecretNames) secret = secret || name == secretName;
    if (secret) {
      masked.append(part.substr(0, eq + 1)).append("***");
    } else {
      masked.append(part);
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return masked;
}

}  // namespace kestrim::sandbox
