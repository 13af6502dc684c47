/*
 * Builds an X.509 certificate and its key in memory with OpenSSL. MakeSelfSignedCertificate fills
 * in the fields, then the extensions, signs last because the signature covers everything before
 * it, and writes the result out as PEM. Each OpenSSL result goes through Check, which hands a
 * failed step to Fail to throw. OpenSSL objects sit in owning pointers or are freed before a
 * check, so a throw leaks nothing.
 */
#include "self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace kestrim::sandbox {
namespace {

[[noreturn]] void Fail(const std::string& step) {
  char reason[256] = "unknown reason";
  const unsigned long code = ERR_get_error();
  if (code != 0) ERR_error_string_n(code, reason, sizeof reason);
  throw std::runtime_error("cannot make the TLS certificate (" + step + "): " + reason);
}

void Check(bool ok, const char* step) {
  if (!ok) Fail(step);
}

void AddExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject here, as it signs itself. The "hash" value needs
  // this context to reach the public key, so the key must be set before extensions are added.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  Check(extension != nullptr, "extension");
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not adding worked, and before
  // Check can throw.
  X509_EXTENSION_free(extension);
  Check(added, "add extension");
}

}  // namespace

SelfSignedCertificate MakeSelfSignedCertificate(const std::vector<std::string>& dnsNames) {
  SelfSignedCertificate result;
  result.key.reset(EVP_EC_gen("P-256"));
  Check(result.key != nullptr, "key");
  result.certificate.reset(X509_new());
  X509* certificate = result.certificate.get();
  Check(certificate != nullptr, "certificate");
  // Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
  Check(X509_set_version(certificate, 2) == 1, "version");

  std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), &BN_free);
  // At most 63 random bits keep the serial positive and within eight bytes.
  Check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
  Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr, "serial");

  constexpr long kDay = 24L * 60 * 60;
  Check(X509_gmtime_adj(X509_getm_notBefore(certificate), -kDay) != nullptr, "validity");
  Check(X509_gmtime_adj(X509_getm_notAfter(certificate), 365 * kDay) != nullptr, "validity");
  Check(X509_set_pubkey(certificate, result.key.get()) == 1, "public key");

  X509_NAME* name = X509_get_subject_name(certificate);
  const auto* organisation = reinterpret_cast<const unsigned char*>("Kestrim");
  const auto* common = reinterpret_cast<const unsigned char*>("Kestrim practice site");
  Check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, organisation, -1, -1, 0) == 1, "name");
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, common, -1, -1, 0) == 1, "name");
  // The issuer is a copy of the subject, so both name entries must already be in place.
  Check(X509_set_issuer_name(certificate, name) == 1, "issuer");

  std::string altNames;
  for (const std::string& host : dnsNames) altNames += "DNS:" + host + ",";
  altNames += "IP:127.0.0.1";
  AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(certificate, NID_ext_key_usage, "serverAuth");
  AddExtension(certificate, NID_subject_key_identifier, "hash");
  AddExtension(certificate, NID_subject_alt_name, altNames);
  Check(X509_sign(certificate, result.key.get(), EVP_sha256()) > 0, "signature");

  std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
  Check(memory && PEM_write_bio_X509(memory.get(), certificate) == 1, "PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(memory.get(), &data);
  // The data belongs to the BIO and has no terminating zero, so it is copied by length before the
  // BIO goes.
  result.pem.assign(data, static_cast<std::size_t>(size));
  return result;
}

}  // namespace kestrim::sandbox
