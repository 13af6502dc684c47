/*
 * Checks one item number by reading its page in pieces and stops at the first piece that settles
 * the answer. Rows that need no request are answered first. Findings go straight into the caller's
 * variables: a title sets the flag, and a complete end time finishes the read.
 */
#include "item_lookup.h"

#include <memory>

#include "item_page.h"
#include "verify_copy_file.h"

namespace kestrim {
namespace {

bool IsBlankItem(const std::string& itemNumber) {
  return itemNumber.empty() || itemNumber == " " || itemNumber == std::string(10, ' ');
}

}  // namespace

std::string ItemViewUrl(const Settings& settings, const std::string& itemNumber) {
  return "http://" + settings.ebayItemHost +
         "/ws/eBayISAPI.dll?ViewItem&item=" + EncodeQueryValue(itemNumber);
}

LookupResult ItemLookup(ItemLookupContext& context, std::string& itemNumber,
                        std::string& statusFlag, std::string& description, int& dollars, int& cents,
                        int& endYear, int& endMonth, int& endDay, int& endHour, int& endMinute,
                        int& endSecond, const DateTime& now) {
  description = std::string(item_page::kDescriptionLength, ' ');
  statusFlag = " ";
  VerifyCopyFile copy;

  if (IsBlankItem(itemNumber)) {
    itemNumber = std::string(10, ' ');
    dollars = 0;
    cents = 0;
    return kLookupOk;
  }
  // The blank test has to come before this one: "" and " " would fail the length, yet a blank row
  // is no error.
  if (itemNumber.size() != 10) return kLookupNotTenDigits;
  if (dollars == 0 && cents == 0) return kLookupZeroBid;

  auto setEndTime = [&](const item_page::EndTime& time) {
    endYear = time.year;
    endMonth = time.month;
    endDay = time.day;
    endHour = time.hour;
    endMinute = time.minute;
    endSecond = time.second;
  };

  const std::string url = ItemViewUrl(context.settings, itemNumber);
  std::optional<Charset> charset;  // as the page declares it, once it does
  // A repeated request starts over from its beginning, what was found so far staying as it is.
  return WithNetworkRetry(context.retry, [&]() -> LookupResult {
    const std::unique_ptr<WebAnswer> answer = context.web.OpenUrl(url);
    std::string piece;
    while (answer->ReadPiece(piece)) {
      copy.Append(piece);
      if (item_page::IsInvalidItemPage(piece)) {
        // For the test item an invalid page is a success: it gets a fixed title and end time, and
        // that end is not compared with now.
        if (itemNumber != kTestItemNumber) return kLookupNotListed;
        description = item_page::kTestItemDescription;
        statusFlag = "V";
        setEndTime(item_page::kTestItemEndTime);
        return kLookupOk;
      }
      // The charset is taken before the title is cut out, so both may stand in one piece; it stays
      // in force for later pieces.
      if (const auto declared = DeclaredCharset(piece)) charset = declared;
      if (auto title = item_page::ReadTitle(piece, charset)) {
        description = std::move(*title);
        statusFlag = "V";
      }
      // A marker without a complete date is passed over; a later piece may hold one.
      if (const auto endTime = item_page::ReadEndTime(piece)) {
        setEndTime(*endTime);
        const DateTime end(endTime->year, endTime->month, endTime->day, endTime->hour,
                           endTime->minute, endTime->second);
        // An auction that ends exactly at now is still OK. The caller has the end time even when
        // the answer is kLookupEnded.
        return now > end ? kLookupEnded : kLookupOk;
      }
    }
    return statusFlag == "V" ? kLookupNoEndTime : kLookupOk;
  });
}

}  // namespace kestrim
