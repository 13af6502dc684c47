#include "curl_connection_warm_up.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "curl_handles.h"
#include "curl_share.h"
#include "extra_ca_certificates.h"
#include "http_date.h"

namespace kestrim::curl {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The longest wait between two turns of the transfers; a stop or the deadline ends it sooner.
constexpr milliseconds kPollInterval{1000};

// One HEAD request and what its answer told. Held by pointer: libcurl keeps its address.
struct HeadRequest {
  EasyPtr easy;
  AnswerDateObserver* observer = nullptr;  // whose clock `sent` and `dateAt` are read on
  BootInstant sent;
  std::string date;  // the answer's Date header, "" when none
  BootInstant dateAt;
  bool answered = false;       // the answer came in whole
  bool newConnection = false;  // the request could not reuse a connection
};

std::size_t DiscardBody(char* /*data*/, std::size_t size, std::size_t count, void* /*self*/) {
  return size * count;
}

std::size_t KeepDate(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<HeadRequest*>(self);
  if (request->observer == nullptr) return size * count;
  if (std::optional<std::string> date = DateHeaderValue({data, size * count})) {
    request->date = std::move(*date);
    request->dateAt = request->observer->Now();
  }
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
std::unique_ptr<HeadRequest> MakeHeadRequest(const std::string& url,
                                             const WebClientOptions& options,
                                             const ExtraCaCertificates* extraCertificates,
                                             curl_slist* connectTo, milliseconds budget) {
  auto request = std::make_unique<HeadRequest>();
  request->easy.reset(curl_easy_init());
  if (!request->easy) return nullptr;
  CURL* e = request->easy.get();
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
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &DiscardBody) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &KeepDate) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERDATA, request.get()) == CURLE_OK;
  if (ok && extraCertificates != nullptr) {
    ok = curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCertificates) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA,
                          const_cast<ExtraCaCertificates*>(extraCertificates)) == CURLE_OK;
  }
  if (ok && connectTo != nullptr)
    ok = curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo) == CURLE_OK;
  return ok ? std::move(request) : nullptr;
}

// The warm-up's requests, one round at a time through one multi handle.
class WarmUpRounds {
 public:
  WarmUpRounds(const WebClientOptions& options, const ExtraCaCertificates* extraCertificates,
               curl_slist* connectTo, CURLM* multi, steady_clock::time_point deadline,
               const std::stop_token& stop)
      : m_options(options),
        m_extraCertificates(extraCertificates),
        m_connectTo(connectTo),
        m_multi(multi),
        m_deadline(deadline),
        m_stop(stop) {}

  // One HEAD for each address of `urls` at once, driven until every one has ended, the
  // deadline has come or a stop is asked. The requests in the order of `urls`; a request that
  // could not be made is left out (null).
  std::vector<std::unique_ptr<HeadRequest>> Run(const std::vector<const std::string*>& urls) {
    std::vector<std::unique_ptr<HeadRequest>> requests;
    struct Removal {
      CURLM* multi;
      std::vector<std::unique_ptr<HeadRequest>>& requests;
      ~Removal() {
        // Taking a request out before its answer is in closes its connection; one whose answer
        // came in has already gone back to the shared cache.
        for (const auto& request : requests) {
          if (request) curl_multi_remove_handle(multi, request->easy.get());
        }
      }
    } removal{m_multi, requests};
    int running = 0;
    for (const std::string* url : urls) {
      std::unique_ptr<HeadRequest> request =
          MakeHeadRequest(*url, m_options, m_extraCertificates, m_connectTo, Until(m_deadline));
      if (request) {
        request->observer = m_options.dateObserver;
        if (request->observer != nullptr) request->sent = request->observer->Now();
        if (curl_multi_add_handle(m_multi, request->easy.get()) == CURLM_OK) {
          ++running;
        } else {
          request.reset();
        }
      }
      requests.push_back(std::move(request));
    }
    while (running > 0 && !m_stop.stop_requested()) {
      if (curl_multi_perform(m_multi, &running) != CURLM_OK) break;
      TakeEnded(requests);
      if (running == 0) break;
      const milliseconds left = Until(m_deadline);
      if (left.count() == 0) break;
      const int waitMs = static_cast<int>(std::min(left, kPollInterval).count());
      if (curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) break;
    }
    for (const auto& request : requests) {
      if (request && m_options.dateObserver != nullptr && !request->date.empty()) {
        m_options.dateObserver->AnswerDate(request->date, request->sent, request->dateAt);
      }
    }
    return requests;
  }

  // Waits until `instant`, the deadline or a stop, whichever comes first.
  void WaitUntil(steady_clock::time_point instant) {
    while (!m_stop.stop_requested()) {
      const milliseconds left = Until(std::min(instant, m_deadline));
      if (left.count() == 0) return;
      const int waitMs = static_cast<int>(std::min(left, kPollInterval).count());
      if (curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) return;
    }
  }

 private:
  void TakeEnded(std::vector<std::unique_ptr<HeadRequest>>& requests) {
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      for (const auto& request : requests) {
        if (!request || request->easy.get() != message->easy_handle) continue;
        request->answered = message->data.result == CURLE_OK;
        long connects = 0;
        curl_easy_getinfo(request->easy.get(), CURLINFO_NUM_CONNECTS, &connects);
        request->newConnection = connects > 0;
      }
    }
  }

  const WebClientOptions& m_options;
  const ExtraCaCertificates* m_extraCertificates;
  curl_slist* m_connectTo;
  CURLM* m_multi;
  steady_clock::time_point m_deadline;
  const std::stop_token& m_stop;
};

// After the first round: keeps each address's connection from going idle for longer than its
// gap until the last keep-alive, kLastKeepAliveBefore the deadline.
void KeepWarm(WarmUpRounds& rounds, const std::vector<std::string>& urls,
              steady_clock::time_point deadline, const std::stop_token& stop,
              std::vector<steady_clock::time_point> lastContact) {
  std::vector<milliseconds> gaps(urls.size(), kKeepAliveGap);
  const steady_clock::time_point lastAt = deadline - kLastKeepAliveBefore;
  bool last = false;
  while (!last && !stop.stop_requested()) {
    steady_clock::time_point next = lastAt;
    for (std::size_t i = 0; i < urls.size(); ++i) next = std::min(next, lastContact[i] + gaps[i]);
    rounds.WaitUntil(next);
    const steady_clock::time_point now = steady_clock::now();
    if (stop.stop_requested() || now >= deadline) return;
    last = now >= lastAt;
    std::vector<const std::string*> due;
    std::vector<std::size_t> dueIndex;
    for (std::size_t i = 0; i < urls.size(); ++i) {
      if (last || now >= lastContact[i] + gaps[i]) {
        due.push_back(&urls[i]);
        dueIndex.push_back(i);
      }
    }
    const std::vector<std::unique_ptr<HeadRequest>> requests = rounds.Run(due);
    for (std::size_t k = 0; k < requests.size(); ++k) {
      const std::size_t i = dueIndex[k];
      if (requests[k] && requests[k]->answered && requests[k]->newConnection) {
        // The server had closed the connection within the gap: keep it busier from now on.
        gaps[i] = std::max(kShortestKeepAliveGap,
                           std::chrono::floor<milliseconds>(now - lastContact[i]) / 2);
      }
      lastContact[i] = steady_clock::now();
    }
  }
}

}  // namespace

void WarmUpConnections(const std::vector<std::string>& urls, const WebClientOptions& options,
                       const ExtraCaCertificates* extraCertificates,
                       steady_clock::time_point deadline, const std::stop_token& stop,
                       bool keepWarm) {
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

  // Declared in this order so that the stop callback is gone before the multi handle.
  MultiPtr multi(curl_multi_init());
  if (!multi) return;
  const std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });
  WarmUpRounds rounds(options, extraCertificates, connectTo.get(), multi.get(), deadline, stop);

  std::vector<const std::string*> all;
  all.reserve(urls.size());
  for (const std::string& url : urls) all.push_back(&url);
  rounds.Run(all);
  if (!keepWarm) return;
  KeepWarm(rounds, urls, deadline, stop,
           std::vector<steady_clock::time_point>(urls.size(), steady_clock::now()));
}

}  // namespace kestrim::curl
