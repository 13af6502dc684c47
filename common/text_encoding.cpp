/*
 * Turns page bytes into UTF-8 and fits UTF-8 text to byte widths. DeclaredCharset finds a charset
 * name in HTML and has CharsetFromName sort it into a Charset, the kind of value ToUtf8 takes as
 * its second argument. ToUtf8 then either decodes byte by byte through the table and AppendUtf8,
 * or lets IsValidUtf8 decide whether the bytes stay as they are. The functions share no state
 * beyond constant tables.
 */
#include "text_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrim {
namespace {

// windows-1252 bytes 0x80-0x9F; 0 where the byte is unassigned (kept as the Latin-1 control).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, so `code` must be below 0x10000; single bytes and the char16_t table
// entries always are. Example: 0x20AC becomes 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string FromWindows1252(std::string_view text) {
  std::string out;
  // Two bytes per character is the usual upper bound; table entries from 0x800 up need three, and
  // the string then grows by itself.
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t code = byte;
    if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) {
      code = kWindows1252High[byte - 0x80];
    }
    AppendUtf8(out, code);
  }
  return out;
}

// The number of bytes of the UTF-8 sequence that `lead` starts; 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. Continuation
  // bytes and leads above 0xF4 fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char is needed: std::tolower is undefined for negative values other than
  // EOF, which bytes from 0x80 up can be where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = SequenceLength(lead);
    // Also keeps the reads of text[i + k] below inside the text when the last sequence is cut
    // short.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
    }
    if (length > 1) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      // Overlong forms, UTF-16 surrogates and code points above U+10FFFF.
      if (lead == 0xE0 && second < 0xA0) return false;
      // 0xED 0xA0 would begin U+D800, the first surrogate.
      if (lead == 0xED && second > 0x9F) return false;
      if (lead == 0xF0 && second < 0x90) return false;
      // 0xF4 0x90 would begin U+110000.
      if (lead == 0xF4 && second > 0x8F) return false;
    }
    i += length;
  }
  return true;
}

std::string_view CutAtCharacterBoundary(std::string_view utf8, std::size_t bytes) {
  // Past this line the text is longer than `bytes`, so utf8[end] can be read. Example: "Café" cut
  // to 4 bytes has end on 0xA9, steps back to 0xC3 at 3 and gives "Caf".
  if (utf8.size() <= bytes) return utf8;
  std::size_t end = bytes;
  // Step back over the continuation bytes of the character that the cut would split, to its
  // lead byte, and cut before it. At most three steps: no sequence is longer than four bytes.
  for (int steps = 0; steps < 3 && end > 0 && IsContinuation(static_cast<unsigned char>(utf8[end]));
       ++steps) {
    --end;
  }
  if (IsContinuation(static_cast<unsigned char>(utf8[end]))) end = bytes;  // not UTF-8 here
  return utf8.substr(0, end);
}

std::string FitToBytes(std::string_view utf8, std::size_t bytes) {
  std::string fitted(CutAtCharacterBoundary(utf8, bytes));
  // Only ever pads, since the cut text is at most `bytes` long.
  fitted.resize(bytes, ' ');
  return fitted;
}

Charset CharsetFromName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "utf-8" || lower == "utf8") return Charset::kUtf8;
  static constexpr std::array<std::string_view, 9> kWestern = {
      "iso-8859-1", "iso8859-1", "latin1", "l1",        "windows-1252",
      "cp1252",     "us-ascii",  "ascii",  "iso_8859-1"};
  if (std::find(kWestern.begin(), kWestern.end(), lower) != kWestern.end()) {
    return Charset::kWindows1252;
  }
  return Charset::kOther;
}

std::optional<Charset> DeclaredCharset(std::string_view piece) {
  const std::string lower = Lower(piece);
  std::size_t at = 0;
  while ((at = lower.find("charset=", at)) != std::string::npos) {
    // Only inside a meta tag: "<meta charset=" or a content attribute of one.
    const std::size_t tag = lower.rfind('<', at);
    // Moves past the match before any check, so each `continue` searches on from new ground and
    // the loop ends.
    at += 8;
    if (tag == std::string::npos || lower.compare(tag, 5, "<meta") != 0) continue;
    // A '>' before the match means that the meta tag is already closed and the words are page
    // text. With no '>' at all, find gives npos, which is not below `at`.
    if (lower.find('>', tag) < at) continue;
    std::size_t start = at;
    while (start < lower.size() && (lower[start] == '"' || lower[start] == '\'')) ++start;
    std::size_t end = start;
    while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) ||
                                  lower[end] == '-' || lower[end] == '_' || lower[end] == ':')) {
      ++end;
    }
    // In <meta charset="utf-8"> `at` is 14, start 15 and end 20. An empty name does not count as a
    // declaration, and the search goes on.
    if (end > start) return CharsetFromName(std::string_view(lower).substr(start, end - start));
  }
  return std::nullopt;
}

std::string ToUtf8(std::string_view text, std::optional<Charset> declared) {
  // The declaration wins even over bytes that are valid UTF-8: 0xC3 0xA9 becomes two characters
  // here, not one.
  if (declared == Charset::kWindows1252) return FromWindows1252(text);
  if (IsValidUtf8(text)) return std::string(text);
  return FromWindows1252(text);
}

}  // namespace kestrim
