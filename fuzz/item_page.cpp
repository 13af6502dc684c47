// The item page reader (common/item_page) on one answer piece of any bytes. Properties:
// a title is exactly 40 characters, the start of the text after the title marker, with no
// "(" in it; an end time is a real calendar date in 2000 to 2099, and written back in the
// page's layout it reads as the same time; the month of any text is 1 to 12; a final price is
// a number with two decimals found in the piece, a winner 1 to 64 characters without blanks.

#include "common/item_page.h"

#include <array>
#include <cstdio>

#include "fuzz_check.h"
#include "platform/date_time.h"

namespace page = kestrim::item_page;

namespace {

// " end time Jul-24-05 18:30:00 PDT)" for the time.
std::string EndTimeText(const page::EndTime& time) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), " end time %s-%02d-%02d %02d:%02d:%02d PDT)",
                kMonths[static_cast<std::size_t>(time.month - 1)], time.day, time.year % 100,
                time.hour, time.minute, time.second);
  return text.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view piece = kestrim::fuzz::AsText(data, size);
  page::IsInvalidItemPage(piece);

  const int month = page::MonthNumber(piece);
  KESTRIM_FUZZ_CHECK(month >= 1 && month <= 12);

  if (const auto title = page::ReadTitle(piece)) {
    KESTRIM_FUZZ_CHECK(title->size() == page::kDescriptionLength);
    const std::size_t marker = piece.find(page::kTitleMarker);
    KESTRIM_FUZZ_CHECK(marker != std::string_view::npos);
    const std::string_view after = piece.substr(marker + page::kTitleMarker.size());
    const std::size_t kept = title->find_last_not_of(' ') + 1;  // 0 when all blank
    KESTRIM_FUZZ_CHECK(after.substr(0, kept) == std::string_view(*title).substr(0, kept));
    KESTRIM_FUZZ_CHECK(title->find('(') == std::string::npos);
  } else {
    KESTRIM_FUZZ_CHECK(piece.find(page::kTitleMarker) == std::string_view::npos);
  }

  if (const auto end = page::ReadEndTime(piece)) {
    KESTRIM_FUZZ_CHECK(end->year >= 2000 && end->year <= 2099);
    KESTRIM_FUZZ_CHECK(
        kestrim::DateTime(end->year, end->month, end->day, end->hour, end->minute, end->second)
            .IsValid());
    const auto reread = page::ReadEndTime("<title>eBay: Item (item 1234567890" + EndTimeText(*end));
    KESTRIM_FUZZ_CHECK(reread.has_value() && *reread == *end);
  }

  // The final state: what it reads comes from the piece, in the shapes it promises.
  page::FinalState state;
  page::ReadFinalState(piece, state);
  KESTRIM_FUZZ_CHECK(state.ended == (piece.find(page::kEndedMarker) != std::string_view::npos));
  if (!state.price.empty()) {
    KESTRIM_FUZZ_CHECK(state.price.size() >= 4 && state.price.size() <= 16);
    KESTRIM_FUZZ_CHECK(state.price.find_first_not_of("0123456789,.") == std::string::npos);
    KESTRIM_FUZZ_CHECK(state.price[state.price.size() - 3] == '.');
    KESTRIM_FUZZ_CHECK(piece.find(state.price) != std::string_view::npos);
  }
  if (!state.winner.empty()) {
    KESTRIM_FUZZ_CHECK(state.winner.size() <= 64);
    for (const char c : state.winner) {
      KESTRIM_FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f);
    }
    KESTRIM_FUZZ_CHECK(piece.find(page::kWinnerMarker) != std::string_view::npos);
  }
  return 0;
}
