#pragma once
// A self-signed certificate and its key, made for one test: valid for the names given
// (wildcards allowed), written as PEM where the client can trust it as an extra CA file.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kestrim::testing {

class TestCertificate {
 public:
  // `subjectAltNames` in OpenSSL's form, e.g. "DNS:*.kestrim.test".
  explicit TestCertificate(const std::string& subjectAltNames);

  X509* Certificate() const { return m_certificate.get(); }
  EVP_PKEY* Key() const { return m_key.get(); }
  void WritePem(const std::filesystem::path& file) const;

 private:
  struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };
  struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, KeyDeleter> m_key;
  std::unique_ptr<X509, X509Deleter> m_certificate;
};

}  // namespace kestrim::testing
