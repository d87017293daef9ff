#pragma once
// The CRX3 container Chromium browsers install from: "Cr24", version 3, the
// length of a protobuf header, the header, then the zip archive. The header
// holds the signer's public key with an RSA PKCS#1 v1.5 SHA-256 signature
// (deterministic: the same key and archive give the same bytes) over
// "CRX3 SignedData\0", the signed header's length (32-bit little-endian), the
// signed header (the extension's ID as 16 bytes) and the archive.
#include <string>

// The RSA private key of a PEM file, as the packer holds it; its memory is
// OpenSSL's and is freed (and cleared) when this goes.
class SigningKey {
 public:
  // Throws std::runtime_error naming the file, never its content.
  static SigningKey fromPemFile(const std::string& path);
  SigningKey(SigningKey&& other) noexcept;
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  ~SigningKey();

  std::string publicKeyDer() const;                  // SubjectPublicKeyInfo, DER
  std::string signSha256(const std::string& data) const;

 private:
  explicit SigningKey(void* key) : key_(key) {}
  void* key_;  // EVP_PKEY
};

namespace pack {
// The first 128 bits of SHA-256 of the DER public key.
std::string crxIdBytes(const std::string& publicKeyDer);
// Those 16 bytes as Chromium writes an extension ID: hex digits 0-f as a-p.
std::string chromiumExtensionId(const std::string& publicKeyDer);
}  // namespace pack

std::string crx3_pack(const std::string& zip, const SigningKey& key);
