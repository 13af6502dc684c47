// Page text into UTF-8: what is kept, what is read as windows-1252, where a title is cut.

#include "common/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrim {
namespace {

// Undeclared text that is valid UTF-8 is kept as it is; otherwise the whole text is read byte by
// byte as windows-1252. A windows-1252 declaration is believed even when the bytes would pass as
// UTF-8, while a UTF-8 declaration is not believed when they do not.
TEST(TextEncoding, page_text_becomes_valid_utf8_in_its_declared_character_set) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Charset> declared;
    std::string utf8;
  };
  // Rows without .declared stand for a page with no declaration. One bad sequence changes the
  // reading of the whole text: the surrogate ED A0 80 becomes three characters, ED to C3 AD, A0 to
  // C2 A0 and 80 to the euro sign E2 82 AC.
  const Case cases[] = {
      {.name = "ASCII", .text = "Brass clock", .utf8 = "Brass clock"},
      {.name = "valid UTF-8 kept", .text = "Caf\xC3\xA9", .utf8 = "Caf\xC3\xA9"},
      {.name = "declared UTF-8 kept",
       .text = "\xE2\x82\xAC",
       .declared = Charset::kUtf8,
       .utf8 = "\xE2\x82\xAC"},
      {.name = "Latin-1 without a declaration", .text = "Caf\xE9", .utf8 = "Caf\xC3\xA9"},
      {.name = "declared UTF-8 that is not",
       .text = "\xFC",
       .declared = Charset::kUtf8,
       .utf8 = "\xC3\xBC"},
      {.name = "declared windows-1252 wins over bytes that look like UTF-8",
       .text = "\xC3\xA9",
       .declared = Charset::kWindows1252,
       .utf8 = "\xC3\x83\xC2\xA9"},
      {.name = "windows-1252 specials",
       .text = "\x80\x93\x99",
       .declared = Charset::kWindows1252,
       .utf8 = "\xE2\x82\xAC\xE2\x80\x9C\xE2\x84\xA2"},
      {.name = "unassigned windows-1252 byte kept as its control character",
       .text = "\x81",
       .utf8 = "\xC2\x81"},
      {.name = "other character set, invalid UTF-8",
       .text = "\x82\xA0",
       .declared = Charset::kOther,
       .utf8 = "\xE2\x80\x9A\xC2\xA0"},
      {.name = "UTF-8 cut in the middle of a character", .text = "ab\xC3", .utf8 = "ab\xC3\x83"},
      {.name = "overlong form is not UTF-8", .text = "\xC0\xAF", .utf8 = "\xC3\x80\xC2\xAF"},
      {.name = "surrogate is not UTF-8",
       .text = "\xED\xA0\x80",
       .utf8 = "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string utf8 = ToUtf8(c.text, c.declared);
    EXPECT_EQ(utf8, c.utf8);
    // Checked apart from the expected text, so a mistyped expectation cannot let invalid UTF-8
    // through.
    EXPECT_TRUE(IsValidUtf8(utf8));
  }
}

TEST(TextEncoding, text_is_cut_only_between_characters) {
  struct Case {
    const char* name;
    std::string text;
    // The size counts bytes, not characters, and the result is exactly this long, padded with
    // spaces.
    std::size_t bytes;
    std::string fitted;
  };
  // A character that does not fit whole is dropped and its room filled with spaces. With an "a"
  // and a four-byte character cut at 4, three bytes remain after the a, so the result is the a and
  // three spaces.
  const Case cases[] = {
      {.name = "short text padded", .text = "ab", .bytes = 4, .fitted = "ab  "},
      {.name = "ASCII cut", .text = "abcdef", .bytes = 4, .fitted = "abcd"},
      {.name = "two-byte character across the cut",
       .text = "abc\xC3\xA9",
       .bytes = 4,
       .fitted = "abc "},
      {.name = "two-byte character up to the cut",
       .text = "ab\xC3\xA9z",
       .bytes = 4,
       .fitted = "ab\xC3\xA9"},
      {.name = "four-byte character across the cut",
       .text = "a\xF0\x9F\x94\x94",
       .bytes = 4,
       .fitted = "a   "},
      {.name = "four-byte character at the cut",
       .text = "\xF0\x9F\x94\x94z",
       .bytes = 4,
       .fitted = "\xF0\x9F\x94\x94"},
      {.name = "nothing to cut", .text = "", .bytes = 3, .fitted = "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitToBytes(c.text, c.bytes), c.fitted);
  }
}

TEST(TextEncoding, declared_character_set_is_read_from_meta_tags_only) {
  struct Case {
    const char* name;
    std::string piece;
    std::optional<Charset> declared;
  };
  // ISO-8859-1 is reported as windows-1252, and tag and attribute names match in either case. An
  // unknown name gives kOther, which is a declaration, while an empty value counts as none. The
  // last row ends inside an open title, as a piece of a page may.
  const Case cases[] = {
      {.name = "meta charset",
       .piece = "<meta charset=\"ISO-8859-1\">",
       .declared = Charset::kWindows1252},
      {.name = "meta charset without quotes",
       .piece = "<META CHARSET=utf-8>",
       .declared = Charset::kUtf8},
      {.name = "http-equiv content",
       .piece = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
       .declared = Charset::kWindows1252},
      {.name = "other name", .piece = "<meta charset=\"Shift_JIS\">", .declared = Charset::kOther},
      {.name = "charset in the page text",
       .piece = "<p>charset=latin1</p>",
       .declared = std::nullopt},
      {.name = "empty value", .piece = "<meta charset=\"\">", .declared = std::nullopt},
      {.name = "no declaration", .piece = "<head><title>eBay: x", .declared = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeclaredCharset(c.piece), c.declared);
  }
}

}  // namespace
}  // namespace kestrim
