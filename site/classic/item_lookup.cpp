#include "item_lookup.h"

#include <memory>

#include "common/bid_field_rules.h"
#include "site/classic/item_page.h"
#include "verify_copy_file.h"

namespace kestrim {
namespace {

bool IsBlankItem(const std::string& itemNumber) {
  return itemNumber.empty() || itemNumber == " " || itemNumber == BlankItemNumber(kClassicBidList);
}

DateTime AsDateTime(const item_page::EndTime& time) {
  return DateTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

}  // namespace

ItemLookupResult TestItemResult() {
  ItemLookupResult result;
  result.description = item_page::kTestItemDescription;
  result.statusFlag = 'V';
  result.endTime = AsDateTime(item_page::kTestItemEndTime);
  return result;
}

ItemLookupResult ItemLookup(const ItemLookupContext& context, const ItemLookupRequest& request) {
  ItemLookupResult result;
  VerifyCopyFile copy(context.folder);

  const std::string& itemNumber = request.itemNumber;
  if (IsBlankItem(itemNumber)) {
    result.blankRow = true;
    return result;
  }
  auto refused = [&](LookupResult code) {
    result.code = code;
    return result;
  };
  if (!IsItemNumber(itemNumber, kClassicBidList)) return refused(LookupResult::NotTenDigits);
  if (request.maxBid.IsZero()) return refused(LookupResult::ZeroBid);

  const std::string url = ItemViewUrl(context.settings, itemNumber);
  std::optional<Charset> charset;  // as the page declares it, once it does
  // A repeated request starts over from its beginning, what was found so far staying as it is.
  result.code = WithNetworkRetry(context.retry, [&]() -> LookupResult {
    const std::unique_ptr<WebAnswer> answer = context.web.OpenUrl(url);
    std::string piece;
    while (answer->ReadPiece(piece)) {
      copy.Append(piece);
      if (item_page::IsInvalidItemPage(piece)) return LookupResult::NotListed;
      if (const auto declared = DeclaredCharset(piece)) charset = declared;
      if (auto title = item_page::ReadTitle(piece, charset)) {
        result.description = std::move(*title);
        result.statusFlag = 'V';
      }
      // A marker without a complete date is passed over; a later piece may hold one.
      if (const auto endTime = item_page::ReadEndTime(piece)) {
        result.endTime = AsDateTime(*endTime);
        return request.now > *result.endTime ? LookupResult::Ended : LookupResult::Ok;
      }
    }
    return result.statusFlag == 'V' ? LookupResult::NoEndTime : LookupResult::PageNotRecognised;
  });
  return result;
}

}  // namespace kestrim
