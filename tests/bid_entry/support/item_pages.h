#pragma once
// Pages as the auction site's item view shows them, for the bid-entry tests. Lines end in
// CR LF as a web server sends them.

#include <string>

namespace kestrim::testing {

inline constexpr const char* kTestItemHost = "item.test";

// "http://item.test/ws/eBayISAPI.dll?ViewItem&item=<item>", written out here rather than
// built by the code under test.
inline std::string ItemUrl(const std::string& item) {
  return std::string("http://") + kTestItemHost + "/ws/eBayISAPI.dll?ViewItem&item=" + item;
}

// The title line carries the title, the item number and the end time:
//   <head><title>eBay: Brass telescope (item 1234567890 end time Jul-24-05 18:30:00 PDT)</title>
inline std::string ItemPage(const std::string& item, const std::string& title,
                            const std::string& endTime = "Jul-24-05 18:30:00") {
  return "<html>\r\n<head><title>eBay: " + title + " (item " + item + " end time " + endTime +
         " PDT)</title></head>\r\n<body>\r\n<p>Current bid: US $12.50</p>\r\n</body></html>\r\n";
}

// The page for an item number the site does not know.
inline std::string InvalidItemPage() {
  return "<html>\r\n<head><title>Invalid Item</title></head>\r\n<body>The item you requested is "
         "invalid.</body></html>\r\n";
}

}  // namespace kestrim::testing
