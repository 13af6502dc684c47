#include "extra_ca_certificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstdio>

namespace kestrim {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ExtraCaCertificates::ExtraCaCertificates(const std::string& pemFile) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(pemFile.c_str(), "rb"));
  if (!file) {
    m_error = "cannot read the certificate file " + pemFile;
    return;
  }
  while (X509* certificate = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) {
    m_certificates.emplace_back(certificate);
  }
  // The loop ends at the end of the file or at the first block that is not a certificate;
  // neither concerns the next reader of OpenSSL's error queue.
  ERR_clear_error();
  if (m_certificates.empty()) m_error = "no certificate found in " + pemFile;
}

bool ExtraCaCertificates::AddTo(void* sslContext) const {
  if (!m_error.empty()) return false;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (store == nullptr) return false;
  for (const auto& certificate : m_certificates) {
    // A certificate that is already in the store (also in the system bundle) is no error.
    X509_STORE_add_cert(store, certificate.get());
  }
  ERR_clear_error();
  return true;
}

}  // namespace kestrim
