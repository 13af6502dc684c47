#pragma once
// FolderItemLookup: how the bid entry (its window, and kestrim-bids) checks items in the data
// folder it runs in, by the folder's protocol (common/site_protocol.h), and what it tells the
// user about that protocol. Chosen once, when the program starts:
//
//   classic  the item pages (SiteItemLookup); item numbers of 10 digits; nothing is said, the
//            window is as it always was
//   REST     eBay's Browse API (RestItemLookup), with the keyset's application token kept until
//            shortly before it expires; item numbers of up to 12 digits; the folder's protocol
//            in our words (ProtocolDescription)
//
// The REST keyset is the account file's client ID (rest/rest_account.h) and the client secret
// from the secret store that file names (rest/secret_store.h), read when the program starts.
// When either cannot be used, AccountProblem says why, and every item that gets past the
// number and zero-bid checks is answered ConnectAgain with nothing sent.
// Runs on the program's one thread.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/bid_list_file.h"
#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "rest/browse_item_lookup.h"
#include "site/classic/item_lookup.h"
#include "site/rest/rest_item_lookup.h"

namespace kestrim::bid_entry {

class FolderItemLookup {
 public:
  // `retry` is the program's one network retry, used by the lookups of either protocol.
  FolderItemLookup(SiteProtocolKind kind, const DataFolder& folder, WebClient& web,
                   const Settings& settings, PcClock& pc, NetworkRetry& retry);

  SiteProtocolKind Kind() const { return m_kind; }
  ItemLookupSource& Source();
  NetworkRetry& Retry() { return m_retry; }
  // The longest item number the window takes: the bid list's item column (10, REST 12).
  std::size_t ItemNumberLimit() const { return BidListFormatOf(m_kind).itemWidth; }
  // What the window shows of the protocol: "" in a classic folder.
  std::string ProtocolLine() const;
  // Why the REST account cannot be used to look items up (the damaged account file, a secret
  // store that does not answer, "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN" for a missing client
  // secret); "" when it can, and always in a classic folder.
  const std::string& AccountProblem() const { return m_accountProblem; }
  // The status line when the window opens, given the bid list's own words there ("" or
  // "UNABLE TO READ BID LIST", which come first): else the account problem.
  std::string OpeningStatus(const std::string& listStatus) const {
    return listStatus.empty() ? m_accountProblem : listStatus;
  }

 private:
  void ConnectBrowse(const std::filesystem::path& folder, WebClient& web, const Settings& settings,
                     PcClock& pc);

  SiteProtocolKind m_kind;
  NetworkRetry& m_retry;
  SiteItemLookup m_site;
  std::string m_accountProblem;
  std::unique_ptr<rest::OAuthClient> m_oauth;
  rest::AppTokenCache m_appTokens;
  std::unique_ptr<rest::BrowseItemLookup> m_browse;
  RestItemLookup m_rest;
};

}  // namespace kestrim::bid_entry
