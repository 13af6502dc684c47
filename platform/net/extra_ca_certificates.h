#pragma once
// Certificates from a PEM file that HTTPS trusts in addition to the system's own bundle (the
// practice site's certificate authority). libcurl's CAINFO would replace the system bundle,
// so these are added to each TLS context's trust store after libcurl has loaded the bundle.

#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrim {

class ExtraCaCertificates {
 public:
  // Reads every certificate of `pemFile`. Never throws: a file that cannot be read or holds
  // no certificate leaves Error() set, and every TLS connection then fails with that text.
  explicit ExtraCaCertificates(const std::string& pemFile);

  const std::string& Error() const { return m_error; }
  // Adds the certificates to the trust store of `sslContext` (an OpenSSL SSL_CTX).
  // False when there is nothing valid to add.
  bool AddTo(void* sslContext) const;

 private:
  struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };
  std::vector<std::unique_ptr<X509, X509Deleter>> m_certificates;
  std::string m_error;
};

}  // namespace kestrim
