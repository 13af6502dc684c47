#include "curl_connection_warm_up.h"

#include <algorithm>
#include <vector>

#include "curl_handles.h"
#include "curl_share.h"
#include "extra_ca_certificates.h"

namespace kestrim::curl {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The longest wait between two turns of the transfers; a stop or the deadline ends it sooner.
constexpr milliseconds kPollInterval{1000};

std::size_t DiscardBody(char* /*data*/, std::size_t size, std::size_t count, void* /*self*/) {
  return size * count;
}

CURLcode AddExtraCertificates(CURL* /*easy*/, void* sslContext, void* certificates) {
  return static_cast<const ExtraCaCertificates*>(certificates)->AddTo(sslContext)
             ? CURLE_OK
             : CURLE_SSL_CACERT_BADFILE;
}

milliseconds Until(steady_clock::time_point deadline) {
  return std::max(milliseconds{0}, std::chrono::ceil<milliseconds>(deadline - steady_clock::now()));
}

// One HEAD request for `url`; null when libcurl refuses an option (the request is left out).
EasyPtr MakeHeadRequest(const std::string& url, const WebClientOptions& options,
                        const ExtraCaCertificates* extraCertificates, curl_slist* connectTo,
                        milliseconds budget) {
  EasyPtr easy(curl_easy_init());
  if (!easy) return nullptr;
  CURL* e = easy.get();
  const long budgetMs = std::max<long>(1, static_cast<long>(budget.count()));
  const long connectMs =
      std::min<long>(budgetMs, static_cast<long>(options.connectTimeout.count()));
  bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_USERAGENT, options.agentName.c_str()) == CURLE_OK &&
            // The shared caches, but no CURLOPT_COOKIEFILE: the cookie engine stays off.
            curl_easy_setopt(e, CURLOPT_SHARE, ProcessShare()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, budgetMs) == CURLE_OK &&
            // Taking out a request whose host name is still being looked up must not wait for
            // the lookup to end.
            curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &DiscardBody) == CURLE_OK;
  if (ok && extraCertificates != nullptr) {
    ok = curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCertificates) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA,
                          const_cast<ExtraCaCertificates*>(extraCertificates)) == CURLE_OK;
  }
  if (ok && connectTo != nullptr)
    ok = curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo) == CURLE_OK;
  return ok ? std::move(easy) : nullptr;
}

}  // namespace

void WarmUpConnections(const std::vector<std::string>& urls, const WebClientOptions& options,
                       const ExtraCaCertificates* extraCertificates,
                       steady_clock::time_point deadline, const std::stop_token& stop) {
  if (urls.empty() || stop.stop_requested() || Until(deadline).count() == 0) return;
  try {
    ProcessShare();
  } catch (const InternetError&) {
    return;
  }
  ListPtr connectTo;
  for (const std::string& entry : options.connectTo) {
    curl_slist* head = curl_slist_append(connectTo.get(), entry.c_str());
    if (head == nullptr) return;
    if (head != connectTo.get()) connectTo.reset(head);
  }

  // Declared in this order so that the requests are taken out and cleaned up before the multi
  // handle, and the stop callback is gone before either.
  MultiPtr multi(curl_multi_init());
  if (!multi) return;
  std::vector<EasyPtr> requests;
  struct Removal {
    CURLM* multi;
    std::vector<EasyPtr>& requests;
    ~Removal() {
      // Taking a request out before its answer is in closes its connection; one whose answer
      // came in has already gone back to the shared cache.
      for (const EasyPtr& easy : requests) curl_multi_remove_handle(multi, easy.get());
    }
  } removal{multi.get(), requests};
  for (const std::string& url : urls) {
    EasyPtr easy =
        MakeHeadRequest(url, options, extraCertificates, connectTo.get(), Until(deadline));
    if (!easy || curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) continue;
    requests.push_back(std::move(easy));
  }
  const std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });

  int running = static_cast<int>(requests.size());
  while (running > 0 && !stop.stop_requested()) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK || running == 0) break;
    const milliseconds left = Until(deadline);
    if (left.count() == 0) break;
    const int waitMs = static_cast<int>(std::min(left, kPollInterval).count());
    if (curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK) break;
  }
}

}  // namespace kestrim::curl
