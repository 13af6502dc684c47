#pragma once
// RestItemLookup: the bid entry's item lookup for a REST data folder, through eBay's Browse
// API (rest/browse_item_lookup.h), giving the same results the item page gives in a classic
// folder. A blank row and a zero bid are answered as there, without traffic; an item number
// must have 10 or 12 digits. Each Browse outcome becomes the bid entry's own:
//
//   Ok, Ended, NoEndTime, NotListed   the classic results of the same name
//   NotAuction                        NotAnAuction
//   ConnectAgain / Busy / SiteError   ConnectAgain / SiteBusy / SiteError
//   BadNumber                         NotTenOrTwelveDigits
//
// Without a Browse lookup (the folder's account cannot be used: see rest_site.h) an
// item that passes those checks is ConnectAgain, with nothing sent, told in the words of why
// the account cannot be used (the damaged account file's, the secret store's).
//
// Runs on the window's thread, as ItemLookup does.

#include "rest/browse_item_lookup.h"
#include "site/item_lookup_result.h"

namespace kestrim {

class RestItemLookup {
 public:
  explicit RestItemLookup(rest::BrowseItemLookup& browse) : m_browse(&browse) {}
  // For a folder whose account cannot be used, for the reason `accountProblem` says.
  RestItemLookup() = default;
  explicit RestItemLookup(std::string accountProblem)
      : m_accountProblem(std::move(accountProblem)) {}
  ItemLookupResult Lookup(const ItemLookupRequest& request);

 private:
  rest::BrowseItemLookup* m_browse = nullptr;
  std::string m_accountProblem;
};

}  // namespace kestrim
