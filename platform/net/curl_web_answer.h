#pragma once
// One GET request of the web page reader and its answer, driven through a libcurl multi
// handle so that the body is read as it streams in and the reader can stop at any piece.
// Runs entirely on the calling thread: libcurl works only while a call here drives it.

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "answer_pieces.h"
#include "curl_handles.h"
#include "curl_web_client.h"
#include "extra_ca_certificates.h"

namespace kestrim {

class CurlWebAnswer final : public WebAnswer {
 public:
  // Sets the request up; nothing is sent before WaitForHeaders. The request must be done by
  // `end` and within the options' deadline, both counted on the steady clock from now. It
  // uses `share` (cookies, connections, TLS sessions, DNS), or the process's when null.
  // Throws InternetError.
  CurlWebAnswer(
      const std::string& url, const WebClientOptions& options,
      std::shared_ptr<const ExtraCaCertificates> extraCertificates,
      std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max(),
      std::shared_ptr<CURLSH> share = nullptr);
  // A REST request (WebClient::Send): its method, headers, body and Basic credentials, no
  // redirect followed, no cookie engine.
  CurlWebAnswer(const WebRequest& request, const WebClientOptions& options,
                std::shared_ptr<const ExtraCaCertificates> extraCertificates,
                std::chrono::steady_clock::time_point end, std::shared_ptr<CURLSH> share = nullptr);
  // Ends the transfer if it is still running; the connection is then closed, not reused.
  ~CurlWebAnswer() override;
  CurlWebAnswer(const CurlWebAnswer&) = delete;
  CurlWebAnswer& operator=(const CurlWebAnswer&) = delete;

  // Runs the request until the headers of the final answer (after redirects) are in.
  // Throws InternetError when it fails before that.
  void WaitForHeaders();
  bool ReadPiece(std::string& piece) override;
  std::string DateHeader() const override { return m_date; }
  // The status of the final answer, once its headers are in.
  int Status() const { return m_status; }

 private:
  // The limits and the share, common to both kinds of request; the request itself is set up by
  // the public constructors (SetUp). A failure after this one has run ends in the destructor,
  // which takes the handle out of the multi handle it was added to.
  CurlWebAnswer(const WebClientOptions& options,
                std::shared_ptr<const ExtraCaCertificates> extraCertificates,
                std::chrono::steady_clock::time_point end, std::shared_ptr<CURLSH> share);
  template <typename Value>
  void Set(CURLoption option, Value value);
  // The options every request shares; `cookies` switches the cookie engine on.
  void SetUp(const std::string& url, const WebClientOptions& options, bool followAndCookies);
  template <typename Enough>
  void Drive(Enough enough);
  void CollectResult();
  // Ends the transfer here with an error of ours.
  void Abandon(CURLcode code, const std::string& text);
  void ThrowIfFailed() const;
  std::string ErrorText() const;
  void OnHeaderLine(std::string_view line);
  // Counts `size` more bytes against the cap; false when they would pass it.
  bool Receive(std::size_t size);

  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
  static CURLcode SslContextCallback(CURL* easy, void* sslContext, void* self);

  std::shared_ptr<CURLSH> m_share;  // declared first: outlives the handles that use it
  std::shared_ptr<const ExtraCaCertificates> m_extraCertificates;
  std::chrono::milliseconds m_stallTimeout;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_deadline;  // the request fails when it is reached
  std::size_t m_answerCap;
  std::size_t m_received = 0;  // bytes of headers and bodies so far, redirects included
  bool m_tooLarge = false;     // the cap was reached: a callback refused the bytes
  // When the last byte of the answer arrived (or the request started).
  std::chrono::steady_clock::time_point m_lastByte{};
  curl::MultiPtr m_multi;
  curl::ListPtr m_connectTo;
  curl::ListPtr m_headers;  // of a REST request
  std::array<char, CURL_ERROR_SIZE> m_errorBuffer{};
  std::string m_ownError;  // a failure of ours inside a callback, preferred to libcurl's text
  curl::EasyPtr m_easy;    // declared last: cleaned up before what it points to
  bool m_added = false;    // m_easy is in m_multi

  AnswerPieces m_pieces;
  int m_status = 0;            // status of the answer whose headers are arriving
  bool m_hasLocation = false;  // that answer names a redirect target
  std::string m_date;          // that answer's Date header, at most kMaxDateHeader characters
  bool m_headersDone = false;
  bool m_bodyStarted = false;
  bool m_finished = false;
  CURLcode m_result = CURLE_OK;
};

}  // namespace kestrim
