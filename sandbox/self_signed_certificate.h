#pragma once
// The practice site's TLS identity, made fresh at every start: a P-256 key and a self-signed
// certificate whose subjectAltName names every host the site plays (and 127.0.0.1). The
// certificate is its own authority, so a client trusts the site by adding this one PEM file to
// its CA list (KESTRIM_CA_FILE). Validity runs from a day before the real time of creation
// for a year; TLS peers check it against the real clock, not the scenario's.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrim::sandbox {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct SelfSignedCertificate {
  std::unique_ptr<X509, X509Free> certificate;
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> key;
  std::string pem;  // the certificate only; the key never leaves the process
};

// Throws std::runtime_error with OpenSSL's reason when a step fails.
SelfSignedCertificate MakeSelfSignedCertificate(const std::vector<std::string>& dnsNames);

}  // namespace kestrim::sandbox
