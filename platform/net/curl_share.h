#pragma once
// The process's one libcurl share handle: the cookie store, the connection cache, the TLS
// session cache and the DNS cache that every request of the process uses, for the life of
// the process. The first call also initialises libcurl.

#include <curl/curl.h>

namespace kestrim::curl {

// Safe to call from any thread; the handle locks itself around each use. Throws
// InternetError when libcurl cannot be initialised.
CURLSH* ProcessShare();

}  // namespace kestrim::curl
