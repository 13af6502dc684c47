/*
 * Makes a P-256 key and a certificate signed with that same key, and writes the certificate alone
 * as PEM. Each OpenSSL result goes through Check, which turns a failure into an exception naming
 * the step.
 */
#include "test_certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace kestrim::testing {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making the test certificate failed: ") + what);
}

void AddExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  Check(extension != nullptr, "extension");
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding worked, and
  // before Check can throw.
  const int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  Check(added == 1, "add extension");
}

}  // namespace

TestCertificate::TestCertificate(const std::string& subjectAltNames)
    : m_key(EVP_EC_gen("P-256")), m_certificate(X509_new()) {
  Check(m_key && m_certificate, "key");
  X509* certificate = m_certificate.get();
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  Check(X509_set_version(certificate, 2) == 1, "version");
  Check(ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1) == 1, "serial");
  // Valid from an hour ago until a day from now, in seconds.
  Check(X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) != nullptr, "not before");
  Check(X509_gmtime_adj(X509_getm_notAfter(certificate), 86400) != nullptr, "not after");
  Check(X509_set_pubkey(certificate, m_key.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(certificate);
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Kestrim test"), -1, -1,
                                   0) == 1,
        "name");
  // Issuer and subject are the same name, as a self-signed certificate needs.
  Check(X509_set_issuer_name(certificate, name) == 1, "issuer");
  AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate, NID_subject_alt_name, subjectAltNames);
  // Signing comes last because the signature covers all the fields set above. Success returns the
  // signature's length, hence the test for more than 0.
  Check(X509_sign(certificate, m_key.get(), EVP_sha256()) > 0, "sign");
}

void TestCertificate::WritePem(const std::filesystem::path& file) const {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  Check(out != nullptr, "open PEM file");
  const int written = PEM_write_X509(out, m_certificate.get());
  // Closed before the check, so a failed write does not leave the file open.
  std::fclose(out);
  Check(written == 1, "write PEM");
}

}  // namespace kestrim::testing
