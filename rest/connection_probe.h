#pragma once
// Which address a program's connection probe (the site clock's, common/site_clock.h) opens:
// the host the data folder's bids go to, so that a folder depends only on the hosts it uses.
//
//   classic folder                     http://cgi.ebay.com/            (KESTRIM_EBAY_ITEM_HOST)
//   REST folder, production account    https://api.ebay.com/           (KESTRIM_EBAY_API_HOST)
//   REST folder, sandbox account       https://api.sandbox.ebay.com/
//
// A REST folder whose account file cannot be read probes the production API host: the
// programs say the account is to be connected again, and no bid goes anywhere meanwhile.

#include <filesystem>
#include <string>

#include "common/settings.h"
#include "common/site_protocol.h"

namespace kestrim::rest {

// `protocol` is the folder's, as the program read it when it started.
std::string FolderConnectionProbeUrl(const Settings& settings, SiteProtocolKind protocol,
                                     const std::filesystem::path& folder);

}  // namespace kestrim::rest
