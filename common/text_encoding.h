#pragma once
// Page text as the user wrote it. Pages come in UTF-8 or in an 8-bit character set; the suite
// keeps and shows UTF-8 only (the windows turn text that is not UTF-8 into nothing), so page
// text is converted once, where it is read:
//   declared UTF-8, or nothing declared   kept when it is valid UTF-8, else read as windows-1252
//   declared ISO-8859-1 / Latin-1 / ASCII read as windows-1252, as browsers do for these names
//   declared windows-1252                 read as windows-1252
//   any other declared name               kept when valid UTF-8, else read as windows-1252
// windows-1252 is Latin-1 with printable characters in 0x80-0x9F; its five unassigned bytes
// there become the Latin-1 control characters of the same value. No byte is ever dropped.
//
// Written for hostile input: any bytes give valid UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrim {

enum class Charset { kUtf8, kWindows1252, kOther };

bool IsValidUtf8(std::string_view text);

// The longest start of `utf8` of at most `bytes` bytes that does not end inside a UTF-8
// sequence. Only lead bytes are looked at, so on invalid text it still cuts nowhere else.
std::string_view CutAtCharacterBoundary(std::string_view utf8, std::size_t bytes);

// `text` cut at a character boundary to at most `bytes` bytes and padded with spaces to exactly
// `bytes` bytes: "Café" in 6 bytes is "Café " (C a f 0xC3 0xA9 space).
std::string FitToBytes(std::string_view utf8, std::size_t bytes);

// The character set a charset name stands for, case-insensitive ("ISO-8859-1", "latin1",
// "utf8", "Windows-1252", "us-ascii").
Charset CharsetFromName(std::string_view name);

// The character set that a piece of HTML declares, from <meta charset="..."> or
// <meta http-equiv="Content-Type" content="text/html; charset=...">; std::nullopt when the
// piece declares none.
std::optional<Charset> DeclaredCharset(std::string_view piece);

// `text` in UTF-8, read in the declared character set (std::nullopt: none declared) as above.
std::string ToUtf8(std::string_view text, std::optional<Charset> declared);

}  // namespace kestrim
