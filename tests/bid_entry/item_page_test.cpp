// Reading the title and the end time out of one piece of an item page, hostile pieces included.

#include "site/classic/item_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrim::item_page {
namespace {

// Pads by bytes, not characters, as size() counts bytes: an "é" in UTF-8 takes two of the 40.
// Longer text would wrap the unsigned count, so expected values that fill the whole width are
// written out without this helper.
std::string Padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

TEST(ItemPage, title_runs_to_the_parenthesis_or_else_to_the_line_end_and_is_cut_at_40) {
  struct Case {
    const char* name;
    std::string piece;
    std::optional<std::string> description;
  };
  // The marker includes the ">" that closes the tag before the title: "<title>eBay: " alone gives
  // no value. A marker with nothing after it does give one, 40 spaces, so an empty title and a
  // missing marker stay distinct. The second row has 46 characters and loses the last six. Without
  // a parenthesis the closing tag becomes part of the description, but the line end does not.
  const Case cases[] = {
      {.name = "title of 20 characters and a space",
       .piece = "<head><title>eBay: Brass telescope 20c (item 1 end time Jul-24-05 18:30:00 PDT)\n",
       .description = Padded("Brass telescope 20c ")},
      {.name = "longer than 40 characters",
       .piece = "><title>eBay: ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij (item\n",
       .description = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"},
      {.name = "no parenthesis: the rest of the line",
       .piece = "<head><title>eBay: Telescope</title>\n",
       .description = Padded("Telescope</title>")},
      {.name = "no parenthesis, long line",
       .piece = "><title>eBay: " + std::string(60, 'x'),
       .description = std::string(40, 'x')},
      {.name = "marker at the very end", .piece = "<head><title>eBay: ", .description = Padded("")},
      {.name = "entities stay as they are",
       .piece = "><title>eBay: Tom &amp; Jerry (item\n",
       .description = Padded("Tom &amp; Jerry ")},
      {.name = "no marker", .piece = "<title>eBay: Telescope (item\n", .description = std::nullopt},
      {.name = "marker with other case",
       .piece = "><TITLE>eBay: X (\n",
       .description = std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTitle(c.piece), c.description) << c.name;
  }
}

TEST(ItemPage, title_is_utf8_cut_at_a_character_boundary_and_padded_to_40_bytes) {
  const std::string e9 = "\xC3\xA9";        // é
  const std::string euro = "\xE2\x82\xAC";  // €
  struct Case {
    const char* name;
    std::string title;  // between the marker and the "("
    // Rows that leave this out pass no charset, and the title's own bytes then decide how it is
    // read.
    std::optional<Charset> declared;
    std::string description;
  };
  // The limit is 40 bytes. After 39 letters an "é" would take bytes 40 and 41, so it is dropped
  // and a space fills byte 40; after 38 letters it takes bytes 39 and 40 and stays. The euro sign
  // needs bytes 39 to 41, so two spaces replace it. Bytes that are not valid UTF-8 are read as
  // Latin-1 when nothing is declared. Byte 0x80 is the euro sign only in windows-1252, so that row
  // depends on its declaration.
  const Case cases[] = {
      {.name = "two-byte character across byte 40 is left out whole",
       .title = std::string(39, 'a') + e9 + "b",
       .description = std::string(39, 'a') + " "},
      {.name = "two-byte character ending at byte 40 stays",
       .title = std::string(38, 'a') + e9 + "b",
       .description = std::string(38, 'a') + e9},
      {.name = "three-byte character across byte 40",
       .title = std::string(38, 'a') + euro,
       .description = std::string(38, 'a') + "  "},
      {.name = "Latin-1 page, nothing declared",
       .title = "Caf\xE9 cr\xE8me",
       .description = Padded("Caf" + e9 + " cr\xC3\xA8me ")},
      {.name = "declared windows-1252",
       .title = "\x80 5",
       .declared = Charset::kWindows1252,
       .description = Padded(euro + " 5 ")},
      {.name = "Latin-1 title that grows past 40 bytes in UTF-8",
       .title = std::string(30, '\xE9'),
       .description =
           [&] {
             // The 30 Latin-1 bytes become 60 in UTF-8, and 20 characters of two bytes fill the 40
             // exactly. Cutting before the conversion would let all 30 through.
             std::string d;
             for (int i = 0; i < 20; ++i) d += e9;
             return d;
           }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto description = ReadTitle("<head><title>eBay: " + c.title + "(item 1\n", c.declared);
    // Stops the row here if there is no title, because the checks below dereference the optional.
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(*description, c.description);
    EXPECT_EQ(description->size(), 40u);
    // A cut in the middle of a character would leave a lone lead byte and fail here, even with the
    // size right.
    EXPECT_TRUE(IsValidUtf8(*description));
  }
}

// " end time" has nine characters and a space follows it, so the date begins ten characters from
// the start of the marker.
TEST(ItemPage, end_time_is_read_ten_characters_after_the_marker) {
  struct Case {
    const char* name;
    std::string text;  // what follows " end time"
    std::optional<EndTime> time;
  };
  // The month is read from its first three letters and runs to the dash, so "January" works. Day
  // and hour need two characters, of which the first may be a space: " 4" is read, "4" is refused.
  // A space must follow the seconds, which shows that the time was not cut off. The year 05 means
  // 2005. Impossible values such as Feb 30 or hour 25 give no value, while an unknown month is not
  // refused and becomes 12.
  const Case cases[] = {
      {.name = "whole date and time",
       .text = " Jul-24-05 18:30:00 PDT)",
       .time = EndTime{2005, 7, 24, 18, 30, 0}},
      {.name = "Dec", .text = " Dec-31-09 23:59:59 PST", .time = EndTime{2009, 12, 31, 23, 59, 59}},
      {.name = "unknown month text gives 12",
       .text = " Xyz-01-06 00:00:01 PST",
       .time = EndTime{2006, 12, 1, 0, 0, 1}},
      {.name = "only the first three letters count",
       .text = " January-02-07 10:11:12 PST",
       .time = EndTime{2007, 1, 2, 10, 11, 12}},
      {.name = "leading space in a field",
       .text = " Mar- 4-06  8:05:09 PST",
       .time = EndTime{2006, 3, 4, 8, 5, 9}},
      {.name = "one-digit day", .text = " Jul-4-05 18:30:00 PDT", .time = std::nullopt},
      {.name = "no time", .text = " Jul-24-05\n", .time = std::nullopt},
      {.name = "no space after the seconds", .text = " Jul-24-05 18:30:00\n", .time = std::nullopt},
      {.name = "cut after the minutes", .text = " Jul-24-05 18:30", .time = std::nullopt},
      {.name = "letters in the hour", .text = " Jul-24-05 ab:30:00 PDT", .time = std::nullopt},
      {.name = "no such day", .text = " Feb-30-05 18:30:00 PDT", .time = std::nullopt},
      {.name = "hour out of range", .text = " Jul-24-05 25:30:00 PDT", .time = std::nullopt},
      {.name = "nothing after the marker", .text = "", .time = std::nullopt},
      {.name = "one character after the marker", .text = " ", .time = std::nullopt},
      {.name = "dashes only", .text = " ---- :: ", .time = std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadEndTime("(item 1234567890 end time" + c.text), c.time) << c.name;
  }
  // A well-formed date alone is not enough; without the marker nothing is read.
  EXPECT_EQ(ReadEndTime("Jul-24-05 18:30:00 PDT"), std::nullopt) << "no marker";
}

TEST(ItemPage, month_table_knows_eleven_abbreviations_and_gives_12_otherwise) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov"};
  // The array starts at 0 and months at 1, hence i + 1.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(MonthNumber(months[i]), i + 1) << months[i];
  // December has no entry of its own: "Dec" gives 12 in the same way as any text the table does
  // not know. Case matters, so "jan" gives 12 and not 1, and text shorter than three letters never
  // matches. "Octo" gives 10 because only its first three letters are compared.
  for (const char* other : {"Dec", "jan", "JAN", "", "Ja", "Octo"}) {
    EXPECT_EQ(MonthNumber(other), std::string(other) == "Octo" ? 10 : 12) << other;
  }
}

TEST(ItemPage, invalid_item_marker_is_found_exactly) {
  // The match is case-sensitive and needs the whole marker, so a piece that ends after "Invalid"
  // does not count.
  EXPECT_TRUE(IsInvalidItemPage("<head><title>Invalid Item</title>"));
  EXPECT_FALSE(IsInvalidItemPage("<head><title>invalid item</title>"));
  EXPECT_FALSE(IsInvalidItemPage("<head><title>Invalid"));
}

TEST(ItemPage, final_state_reads_the_ended_lines_and_passes_over_anything_malformed) {
  struct Case {
    const char* name;
    std::string piece;
    FinalState expected;
  };
  // A price stays text, with its commas, and must have cents. Its 17-character row and the
  // 65-character winner are refused whole, not cut. A value needs its closing tag in the same
  // piece, since it might otherwise be incomplete. Entities in a winner are decoded, unlike those
  // in a title, and a winner with a space inside is refused.
  const Case cases[] = {
      {.name = "ended",
       .piece = "<p class=\"ended\">Bidding has ended on this item.</p>\n",
       .expected = {.ended = true}},
      {.name = "ended early",
       .piece = "<p>The seller ended this listing early.</p>\n",
       .expected = {.endedEarly = true}},
      {.name = "price with thousands",
       .piece = "<tr><td>Winning bid:</td><td>US $1,212.50</td></tr>\n",
       .expected = {.price = "1,212.50"}},
      {.name = "winner with entities",
       .piece = "<tr><td>Winning bidder:</td><td>jo&amp;co&lt;1&gt;</td></tr>\n",
       .expected = {.winner = "jo&co<1>"}},
      {.name = "price without cents",
       .piece = "Winning bid:</td><td>US $12</td>\n",
       .expected = {}},
      {.name = "price with a letter", .piece = "Winning bid:</td><td>US $1x.00<\n", .expected = {}},
      {.name = "price of 17 characters",
       .piece = "Winning bid:</td><td>US $12345678901234.00<\n",
       .expected = {}},
      {.name = "comma at the start", .piece = "Winning bid:</td><td>US $,12.00<\n", .expected = {}},
      {.name = "no closing tag in the piece",
       .piece = "Winning bidder:</td><td>demo",
       .expected = {}},
      {.name = "blank winner", .piece = "Winning bidder:</td><td>jo smith</td>\n", .expected = {}},
      {.name = "empty winner", .piece = "Winning bidder:</td><td></td>\n", .expected = {}},
      {.name = "winner of 65 characters",
       .piece = "Winning bidder:</td><td>" + std::string(65, 'a') + "</td>\n",
       .expected = {}},
      {.name = "other case", .piece = "bidding has ended\n", .expected = {}},
  };
  for (const Case& c : cases) {
    // A new state for each row: ReadFinalState writes into the object it is given, and a malformed
    // line has to leave the fields at their defaults.
    FinalState state;
    ReadFinalState(c.piece, state);
    EXPECT_EQ(state.ended, c.expected.ended) << c.name;
    EXPECT_EQ(state.endedEarly, c.expected.endedEarly) << c.name;
    EXPECT_EQ(state.price, c.expected.price) << c.name;
    EXPECT_EQ(state.winner, c.expected.winner) << c.name;
  }
}

}  // namespace
}  // namespace kestrim::item_page
