#pragma once
// The process's one libcurl share handle: the cookie store, the connection cache, the TLS
// session cache and the DNS cache that every request of the process uses, for the life of
// the process. The first call also initialises libcurl.

#include <curl/curl.h>

#include <memory>

namespace kestrim::curl {

// Safe to call from any thread; the handle locks itself around each use. Throws
// InternetError when libcurl cannot be initialised.
CURLSH* ProcessShare();

// A share handle of its own, for a client that must share nothing with the process's other
// requests (its own cookie store and connections); the same locking. Throws InternetError.
std::shared_ptr<CURLSH> MakePrivateShare();

}  // namespace kestrim::curl
