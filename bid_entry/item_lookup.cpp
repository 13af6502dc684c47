#include "item_lookup.h"

#include <cstdio>
#include <memory>

#include "item_page.h"

namespace kestrim {
namespace {

// verify.data, opened for one call. When it cannot be created the lookup goes on without
// its copy: no program reads the file.
class PageCopy {
 public:
  PageCopy() : m_file(std::fopen(kVerifyFileName, "wb")) {}
  void Append(const std::string& piece) {
    if (!m_file) return;
    std::fwrite(piece.data(), 1, piece.size(), m_file.get());
    std::fflush(m_file.get());
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> m_file;
};

bool IsBlankItem(const std::string& itemNumber) {
  return itemNumber.empty() || itemNumber == " " || itemNumber == std::string(10, ' ');
}

DateTime AsDateTime(const item_page::EndTime& time) {
  return DateTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

}  // namespace

std::string ItemViewUrl(const Settings& settings, const std::string& itemNumber) {
  return "http://" + settings.ebayItemHost +
         "/ws/eBayISAPI.dll?ViewItem&item=" + EncodeQueryValue(itemNumber);
}

ItemLookupResult ItemLookup(const ItemLookupContext& context, const ItemLookupRequest& request) {
  ItemLookupResult result;
  PageCopy copy;

  const std::string& itemNumber = request.itemNumber;
  if (IsBlankItem(itemNumber)) {
    result.blankRow = true;
    return result;
  }
  auto refused = [&](LookupResult code) {
    result.code = code;
    return result;
  };
  if (itemNumber.size() != 10) return refused(LookupResult::NotTenDigits);
  if (request.dollars == 0 && request.cents == 0) return refused(LookupResult::ZeroBid);

  const std::string url = ItemViewUrl(context.settings, itemNumber);
  // A repeated request starts over from its beginning, what was found so far staying as it is.
  result.code = WithNetworkRetry(context.retry, [&]() -> LookupResult {
    const std::unique_ptr<WebAnswer> answer = context.web.OpenUrl(url);
    std::string piece;
    while (answer->ReadPiece(piece)) {
      copy.Append(piece);
      if (item_page::IsInvalidItemPage(piece)) {
        if (itemNumber != kTestItemNumber) return LookupResult::NotListed;
        result.description = item_page::kTestItemDescription;
        result.statusFlag = 'V';
        result.endTime = AsDateTime(item_page::kTestItemEndTime);
        return LookupResult::Ok;
      }
      if (auto title = item_page::ReadTitle(piece)) {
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
