/*
 * Pairs each libcurl handle type with its matching clean-up call, which unique_ptr skips for null.
 */
#pragma once
// libcurl's C handles as std::unique_ptr, each with its own clean-up.

#include <curl/curl.h>

#include <memory>

namespace kestrim::curl {

// Does not take the handle out of a multi handle; the owner must do that first.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
// Frees every entry from the head on, so a ListPtr must own the head.
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SharePtr = std::unique_ptr<CURLSH, ShareDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

}  // namespace kestrim::curl
