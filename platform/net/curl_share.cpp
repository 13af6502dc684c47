#include "curl_share.h"

#include <array>
#include <mutex>

#include "curl_handles.h"
#include "web_client.h"

namespace kestrim::curl {
namespace {

// One lock per kind of shared data, as libcurl asks for them; each share handle has its own
// set, so that two handles never wait on each other.
using ShareLocks = std::array<std::mutex, CURL_LOCK_DATA_LAST>;

void Lock(CURL* /*easy*/, curl_lock_data data, curl_lock_access /*access*/, void* locks) {
  static_cast<ShareLocks*>(locks)->at(static_cast<std::size_t>(data)).lock();
}

void Unlock(CURL* /*easy*/, curl_lock_data data, void* locks) {
  static_cast<ShareLocks*>(locks)->at(static_cast<std::size_t>(data)).unlock();
}

// `locks` must outlive the handle.
SharePtr MakeShare(ShareLocks& locks) {
  const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) throw InternetError(init, curl_easy_strerror(init));
  SharePtr share(curl_share_init());
  if (!share) throw InternetError(CURLE_OUT_OF_MEMORY, "cannot create the shared HTTP state");
  curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &Lock);
  curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &Unlock);
  curl_share_setopt(share.get(), CURLSHOPT_USERDATA, static_cast<void*>(&locks));
  // Connections are shared since libcurl 7.57; Debian 12 has 7.88.
  for (const curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS,
                                    CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT}) {
    const CURLSHcode code = curl_share_setopt(share.get(), CURLSHOPT_SHARE, data);
    if (code != CURLSHE_OK) throw InternetError(CURLE_FAILED_INIT, curl_share_strerror(code));
  }
  return share;
}

}  // namespace

std::shared_ptr<CURLSH> MakePrivateShare() {
  auto locks = std::make_shared<ShareLocks>();
  SharePtr share = MakeShare(*locks);
  // The locks go with the handle, after it.
  return std::shared_ptr<CURLSH>(share.release(), [locks](CURLSH* handle) mutable {
    curl_share_cleanup(handle);
    locks.reset();
  });
}

CURLSH* ProcessShare() {
  static ShareLocks locks;
  static const SharePtr share = MakeShare(locks);
  return share.get();
}

}  // namespace kestrim::curl
