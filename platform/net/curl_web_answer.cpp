#include "curl_web_answer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "curl_share.h"
#include "http_date.h"

namespace kestrim {
namespace {

// The longest wait for network activity between two turns of the transfer; shorter when one
// of libcurl's own timers or the stall watch falls due sooner.
constexpr std::chrono::milliseconds kPollInterval{1000};
// Redirects are followed as a browser does; a longer chain is an error.
constexpr long kMaxRedirects = 20;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// "HTTP/1.1 302 Found" -> 302; 0 when the line holds no status.
int StatusOf(std::string_view statusLine) {
  const std::size_t blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return 0;
  const std::string_view rest = statusLine.substr(blank + 1);
  int status = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
  return error == std::errc{} ? status : 0;
}

}  // namespace

CurlWebAnswer::CurlWebAnswer(const WebClientOptions& options,
                             std::shared_ptr<const ExtraCaCertificates> extraCertificates,
                             std::chrono::steady_clock::time_point end,
                             std::shared_ptr<CURLSH> share)
    : m_share(std::move(share)),
      m_extraCertificates(std::move(extraCertificates)),
      m_stallTimeout(
          std::max<std::chrono::milliseconds>(options.stallTimeout, std::chrono::milliseconds(1))),
      m_start(std::chrono::steady_clock::now()),
      m_deadline(
          std::min(end, m_start + std::max<std::chrono::milliseconds>(
                                      options.requestDeadline, std::chrono::milliseconds(1)))),
      m_answerCap(options.answerCap) {}

CurlWebAnswer::CurlWebAnswer(const std::string& url, const WebClientOptions& options,
                             std::shared_ptr<const ExtraCaCertificates> extraCertificates,
                             std::chrono::steady_clock::time_point end,
                             std::shared_ptr<CURLSH> share)
    : CurlWebAnswer(options, std::move(extraCertificates), end, std::move(share)) {
  SetUp(url, options, true);
}

CurlWebAnswer::CurlWebAnswer(const WebRequest& request, const WebClientOptions& options,
                             std::shared_ptr<const ExtraCaCertificates> extraCertificates,
                             std::chrono::steady_clock::time_point end,
                             std::shared_ptr<CURLSH> share)
    : CurlWebAnswer(options, std::move(extraCertificates), end, std::move(share)) {
  m_easy.reset(curl_easy_init());
  if (!m_easy) throw InternetError(CURLE_OUT_OF_MEMORY, "cannot start a request");
  for (const std::string& header : request.headers) {
    curl_slist* head = curl_slist_append(m_headers.get(), header.c_str());
    if (head == nullptr) throw InternetError(CURLE_OUT_OF_MEMORY, "cannot start a request");
    if (head != m_headers.get()) m_headers.reset(head);
  }
  if (m_headers) Set(CURLOPT_HTTPHEADER, m_headers.get());
  if (request.method == "POST") {
    Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    Set(CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  } else if (request.method != "GET") {
    throw InternetError(CURLE_UNSUPPORTED_PROTOCOL, "unsupported method " + request.method);
  }
  if (!request.basicUser.empty()) {
    Set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    Set(CURLOPT_USERNAME, request.basicUser.c_str());
    Set(CURLOPT_PASSWORD, request.basicPassword.c_str());
  }
  SetUp(request.url, options, false);
}

void CurlWebAnswer::SetUp(const std::string& url, const WebClientOptions& options,
                          bool followAndCookies) {
  CURLSH* share = m_share ? m_share.get() : curl::ProcessShare();
  m_multi.reset(curl_multi_init());
  if (!m_easy) m_easy.reset(curl_easy_init());
  if (!m_multi || !m_easy) throw InternetError(CURLE_OUT_OF_MEMORY, "cannot start a request");
  for (const std::string& entry : options.connectTo) {
    // Appending gives the list's head: a new one for the first entry, the same one after.
    curl_slist* head = curl_slist_append(m_connectTo.get(), entry.c_str());
    if (head == nullptr) throw InternetError(CURLE_OUT_OF_MEMORY, "cannot start a request");
    if (head != m_connectTo.get()) m_connectTo.reset(head);
  }

  Set(CURLOPT_ERRORBUFFER, m_errorBuffer.data());
  Set(CURLOPT_URL, url.c_str());
  Set(CURLOPT_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_FOLLOWLOCATION, followAndCookies ? 1L : 0L);
  Set(CURLOPT_MAXREDIRS, kMaxRedirects);
  Set(CURLOPT_USERAGENT, options.agentName.c_str());
  // Cookies, connections, TLS sessions and DNS answers of the whole process. The cookie
  // engine stores nothing unless it is switched on in each handle; "" reads no file.
  Set(CURLOPT_SHARE, share);
  if (followAndCookies) Set(CURLOPT_COOKIEFILE, "");
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  Set(CURLOPT_SSL_VERIFYPEER, 1L);
  Set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (m_extraCertificates) {
    Set(CURLOPT_SSL_CTX_FUNCTION, &CurlWebAnswer::SslContextCallback);
    Set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(this));
  }
  if (m_connectTo) Set(CURLOPT_CONNECT_TO, m_connectTo.get());
  // A proxy's answer to CONNECT is not the page's answer.
  Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  Set(CURLOPT_HEADERFUNCTION, &CurlWebAnswer::HeaderCallback);
  Set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  Set(CURLOPT_WRITEFUNCTION, &CurlWebAnswer::WriteCallback);
  Set(CURLOPT_WRITEDATA, static_cast<void*>(this));

  const CURLMcode added = curl_multi_add_handle(m_multi.get(), m_easy.get());
  if (added != CURLM_OK) throw InternetError(added, curl_multi_strerror(added));
  m_added = true;
}

CurlWebAnswer::~CurlWebAnswer() {
  if (m_added) curl_multi_remove_handle(m_multi.get(), m_easy.get());
}

template <typename Value>
void CurlWebAnswer::Set(CURLoption option, Value value) {
  const CURLcode result = curl_easy_setopt(m_easy.get(), option, value);
  if (result != CURLE_OK) throw InternetError(result, curl_easy_strerror(result));
}

void CurlWebAnswer::WaitForHeaders() {
  Drive([this] { return m_headersDone || m_bodyStarted; });
  // When the answer broke after its headers, the reader meets the error where it breaks.
  if (!m_headersDone && !m_bodyStarted) ThrowIfFailed();
}

bool CurlWebAnswer::ReadPiece(std::string& piece) {
  Drive([this] { return m_pieces.HasWholePiece(); });
  // A broken body's last partial line is not handed out: the error comes instead.
  if (m_pieces.Take(piece, m_finished && m_result == CURLE_OK)) return true;
  piece.clear();
  ThrowIfFailed();
  return false;
}

// The stall watch is ours rather than libcurl's low-speed limit: that one averages the speed
// over several seconds and, after a burst of bytes, notices silence up to 7 s late. The
// deadline is ours too, so that it also covers the time between the caller's reads.
template <typename Enough>
void CurlWebAnswer::Drive(Enough enough) {
  using std::chrono::steady_clock;
  if (m_lastByte == steady_clock::time_point{}) m_lastByte = steady_clock::now();
  while (!m_finished && !enough()) {
    int running = 0;
    const CURLMcode performed = curl_multi_perform(m_multi.get(), &running);
    if (performed != CURLM_OK) throw InternetError(performed, curl_multi_strerror(performed));
    CollectResult();
    if (m_finished || enough()) break;
    const auto now = steady_clock::now();
    if (now >= m_deadline) {
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start);
      Abandon(CURLE_OPERATION_TIMEDOUT, "Operation timed out after " +
                                            std::to_string(took.count()) + " milliseconds with " +
                                            std::to_string(m_received) + " bytes received");
      break;
    }
    const auto silentFor = now - m_lastByte;
    if (silentFor >= m_stallTimeout) {
      Abandon(CURLE_OPERATION_TIMEDOUT, "Operation timed out after " +
                                            std::to_string(m_stallTimeout.count()) +
                                            " milliseconds with no data received");
      break;
    }
    const auto wait = std::min<steady_clock::duration>(
        {kPollInterval, m_stallTimeout - silentFor, m_deadline - now});
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    const CURLMcode polled =
        curl_multi_poll(m_multi.get(), nullptr, 0, static_cast<int>(waitMs), nullptr);
    if (polled != CURLM_OK) throw InternetError(polled, curl_multi_strerror(polled));
  }
}

void CurlWebAnswer::Abandon(CURLcode code, const std::string& text) {
  // Taking the handle out mid-transfer closes its connection.
  if (m_added) curl_multi_remove_handle(m_multi.get(), m_easy.get());
  m_added = false;
  m_finished = true;
  m_result = code;
  m_ownError = text;
}

void CurlWebAnswer::CollectResult() {
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
      m_finished = true;
      m_result = m_tooLarge ? CURLE_FILESIZE_EXCEEDED : message->data.result;
    }
  }
}

void CurlWebAnswer::ThrowIfFailed() const {
  if (m_finished && m_result != CURLE_OK) throw InternetError(m_result, ErrorText());
}

std::string CurlWebAnswer::ErrorText() const {
  if (!m_ownError.empty()) return m_ownError;
  if (m_errorBuffer[0] != '\0') return std::string(m_errorBuffer.data());
  return curl_easy_strerror(m_result);
}

// Tells the final answer's headers from those of interim (1xx) answers and of redirects
// that libcurl follows on its own.
void CurlWebAnswer::OnHeaderLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    m_status = StatusOf(line);
    m_hasLocation = false;
    m_date.clear();
  } else if (StartsWithNoCase(line, "location:")) {
    m_hasLocation = true;
  } else if (std::optional<std::string> date = DateHeaderValue(line)) {
    m_date = std::move(*date);
  } else if (line == "\r\n" || line == "\n") {
    const bool interim = m_status >= 100 && m_status < 200;
    const bool followed = m_status >= 300 && m_status < 400 && m_hasLocation;
    if (!interim && !followed) m_headersDone = true;
  }
}

bool CurlWebAnswer::Receive(std::size_t size) {
  if (size > m_answerCap - m_received) {
    m_tooLarge = true;
    m_ownError = "Maximum answer size of " + std::to_string(m_answerCap) + " bytes exceeded";
    return false;
  }
  m_received += size;
  return true;
}

// Returning fewer bytes than given makes libcurl end the transfer.
std::size_t CurlWebAnswer::HeaderCallback(char* data, std::size_t size, std::size_t count,
                                          void* self) {
  auto* answer = static_cast<CurlWebAnswer*>(self);
  if (!answer->Receive(size * count)) return 0;
  answer->m_lastByte = std::chrono::steady_clock::now();
  answer->OnHeaderLine(std::string_view(data, size * count));
  return size * count;
}

std::size_t CurlWebAnswer::WriteCallback(char* data, std::size_t size, std::size_t count,
                                         void* self) {
  auto* answer = static_cast<CurlWebAnswer*>(self);
  if (!answer->Receive(size * count)) return 0;
  try {
    answer->m_pieces.Append(std::string_view(data, size * count));
  } catch (const std::exception& error) {
    answer->m_ownError = error.what();
    return 0;  // libcurl ends the transfer with a write error
  }
  answer->m_bodyStarted = true;
  answer->m_lastByte = std::chrono::steady_clock::now();
  return size * count;
}

CURLcode CurlWebAnswer::SslContextCallback(CURL* /*easy*/, void* sslContext, void* self) {
  auto* answer = static_cast<CurlWebAnswer*>(self);
  if (!answer->m_extraCertificates->AddTo(sslContext)) {
    answer->m_ownError = answer->m_extraCertificates->Error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

}  // namespace kestrim
