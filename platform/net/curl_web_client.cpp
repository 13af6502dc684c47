/*
 * Turns each page or REST request into one CurlWebAnswer, runs it until its headers are in, then
 * passes the answer's Date to the observer. A page goes back to the caller with its body still to
 * be read; a REST reply is read to its end here. The extra certificates and private share made in
 * the constructor serve the later requests.
 */
#include "curl_web_client.h"

#include "curl_connection_warm_up.h"
#include "curl_share.h"
#include "curl_web_answer.h"
#include "extra_ca_certificates.h"

namespace kestrim {

CurlWebClient::CurlWebClient(WebClientOptions options) : m_options(std::move(options)) {
  if (!m_options.extraCaFile.empty()) {
    m_extraCertificates = std::make_shared<const ExtraCaCertificates>(m_options.extraCaFile);
  }
  if (m_options.privateState) m_share = curl::MakePrivateShare();
}

CurlWebClient::~CurlWebClient() = default;

BootInstant CurlWebClient::ObserverNow() const {
  return m_options.dateObserver != nullptr ? m_options.dateObserver->Now() : BootInstant{};
}

void CurlWebClient::TellDate(const std::string& dateHeader, BootInstant sent) const {
  if (m_options.dateObserver != nullptr && !dateHeader.empty()) {
    m_options.dateObserver->AnswerDate(dateHeader, sent, m_options.dateObserver->Now());
  }
}

std::unique_ptr<WebAnswer> CurlWebClient::OpenUrl(const std::string& url) {
  return OpenUrlBefore(url, std::chrono::steady_clock::time_point::max());
}

std::unique_ptr<WebAnswer> CurlWebClient::OpenUrlBefore(const std::string& url,
                                                        std::chrono::steady_clock::time_point end) {
  // Read before the answer is built, so that connecting and redirects fall between this instant
  // and the one TellDate reads.
  const BootInstant sent = ObserverNow();
  // The answer holds its own references to the certificates and the share, so it stays usable
  // after this client is gone.
  auto answer = std::make_unique<CurlWebAnswer>(url, m_options, m_extraCertificates, end, m_share);
  answer->WaitForHeaders();
  TellDate(answer->DateHeader(), sent);
  return answer;
}

WebReply CurlWebClient::Send(const WebRequest& request, std::chrono::steady_clock::time_point end) {
  const BootInstant sent = ObserverNow();
  CurlWebAnswer answer(request, m_options, m_extraCertificates, end, m_share);
  answer.WaitForHeaders();
  TellDate(answer.DateHeader(), sent);
  WebReply reply;
  reply.status = answer.Status();
  reply.dateHeader = answer.DateHeader();
  // A transfer that breaks midway throws from ReadPiece, so a cut-off body is never returned; an
  // error status such as 404 is returned like any other.
  std::string piece;
  while (answer.ReadPiece(piece)) reply.body += piece;
  return reply;
}

void CurlWebClient::WarmUpConnections(const std::vector<std::string>& urls,
                                      std::chrono::steady_clock::time_point deadline,
                                      const std::stop_token& stop) {
  curl::WarmUpConnections(urls, m_options, m_extraCertificates.get(), deadline, stop);
}

void CurlWebClient::KeepConnectionsWarm(const std::vector<std::string>& urls,
                                        std::chrono::steady_clock::time_point deadline,
                                        const std::stop_token& stop) {
  curl::WarmUpConnections(urls, m_options, m_extraCertificates.get(), deadline, stop, true);
}

}  // namespace kestrim
