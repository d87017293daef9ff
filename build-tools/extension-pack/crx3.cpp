/*
 * Packs a zip archive into a signed CRX3 container and derives the Chromium extension ID from the
 * signing key. SigningKey owns the OpenSSL key read from a PEM file and gives out the DER public
 * key and signatures. crx3_pack hashes that public key into the ID, signs the ID together with the
 * zip, then puts key, signature and ID in a hand-written protobuf header ahead of the archive. The
 * same signed-data bytes must go under the signature and into the header, or the signature will
 * not verify.
 */
#include "crx3.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

EVP_PKEY* pkey(void* key) { return static_cast<EVP_PKEY*>(key); }

// Base-128 varint, low seven bits first, with the high bit set on every byte but the last. 80002,
// the tag of field 10000, comes out as 82 F1 04; zero still takes one byte.
void putVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// A length-delimited protobuf field (wire type 2).
void putBytesField(std::string& out, uint32_t field, const std::string& bytes) {
  putVarint(out, (static_cast<uint64_t>(field) << 3) | 2);
  putVarint(out, bytes.size());
  out += bytes;
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The fields of the CRX3 header (crx3.proto).
constexpr uint32_t kSha256WithRsa = 2;        // CrxFileHeader: repeated AsymmetricKeyProof
constexpr uint32_t kSignedHeaderData = 10000;  // CrxFileHeader: bytes (a SignedData)
constexpr uint32_t kProofPublicKey = 1;        // AsymmetricKeyProof
constexpr uint32_t kProofSignature = 2;
constexpr uint32_t kSignedCrxId = 1;           // SignedData
// The explicit length keeps the trailing zero byte: the text is 15 characters and the signature
// covers 16. Built from the bare literal, the string would end before the zero.
const std::string kSignatureContext("CRX3 SignedData\0", 16);

}  // namespace

SigningKey SigningKey::fromPemFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw std::runtime_error("cannot read the signing key " + path);
  // Never a passphrase prompt: the packer runs in an unattended build.
  pem_password_cb* noPassphrase = [](char*, int, int, void*) { return 0; };
  EVP_PKEY* key = PEM_read_PrivateKey(file.get(), nullptr, noPassphrase, nullptr);
  if (!key) throw std::runtime_error(path + " holds no PEM private key without a passphrase");
  // No SigningKey owns the key yet, so this path has to free it before throwing.
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    EVP_PKEY_free(key);
    throw std::runtime_error(path + " is not an RSA key (CRX3 signs with RSA)");
  }
  return SigningKey(key);
}

// Leaves the source null, so its destructor frees nothing and the key is freed once.
SigningKey::SigningKey(SigningKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

SigningKey::~SigningKey() { EVP_PKEY_free(pkey(key_)); }

std::string SigningKey::publicKeyDer() const {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_PUBKEY allocates the buffer itself, so the bytes are copied out and
  // the buffer goes back through OPENSSL_free.
  const int length = i2d_PUBKEY(pkey(key_), &der);
  if (length <= 0) throw std::runtime_error("cannot write the public key");
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  return out;
}

std::string SigningKey::signSha256(const std::string& data) const {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t length = 0;
  // The first EVP_DigestSign has no output buffer and only reports the largest signature size; the
  // second signs, and length then holds the real size.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, pkey(key_)) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1)
    throw std::runtime_error("cannot sign with the key");
  std::string signature(length, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    throw std::runtime_error("cannot sign with the key");
  signature.resize(length);
  return signature;
}

std::string pack::crxIdBytes(const std::string& publicKeyDer) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(publicKeyDer.data(), publicKeyDer.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot hash the public key");
  return std::string(reinterpret_cast<char*>(digest), 16);
}

std::string pack::chromiumExtensionId(const std::string& publicKeyDer) {
  std::string id;
  // Unsigned bytes keep the shifted value within 0 to 15. Byte 0x3f gives "dp", and the 16 bytes
  // give 32 letters.
  for (unsigned char b : pack::crxIdBytes(publicKeyDer)) {
    id.push_back(static_cast<char>('a' + (b >> 4)));
    id.push_back(static_cast<char>('a' + (b & 0x0f)));
  }
  return id;
}

std::string crx3_pack(const std::string& zip, const SigningKey& key) {
  const std::string publicKey = key.publicKeyDer();
  std::string signedData;
  putBytesField(signedData, kSignedCrxId, pack::crxIdBytes(publicKey));

  std::string signedContent = kSignatureContext;
  // The signed data is 18 bytes (tag, length, 16 of ID), so this writes 12 00 00 00.
  put32(signedContent, static_cast<uint32_t>(signedData.size()));
  signedContent += signedData;
  signedContent += zip;

  std::string proof;
  putBytesField(proof, kProofPublicKey, publicKey);
  putBytesField(proof, kProofSignature, key.signSha256(signedContent));

  std::string header;
  putBytesField(header, kSha256WithRsa, proof);
  putBytesField(header, kSignedHeaderData, signedData);

  std::string out = "Cr24";
  put32(out, 3);
  put32(out, static_cast<uint32_t>(header.size()));
  out += header;
  out += zip;
  return out;
}
