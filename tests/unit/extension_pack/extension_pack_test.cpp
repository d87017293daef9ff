// The packer's archives as a browser reads them: the zip entries back through
// the central directory with zlib's CRC, the CRX3 header through its own
// protobuf fields and OpenSSL's verification, and the ID of the CRX the build
// packed against the host manifests that must allow it.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "crx3.h"
#include "zip_archive.h"

namespace {

// Reads bytes unchanged, and throws when the file can't be opened so that a missing build product
// isn't taken for an empty one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian number of up to four bytes, starting from its last, most significant byte:
// 50 4b 05 06 gives 0x06054b50.
uint32_t le(const std::string& b, size_t at, int bytes) {
  if (at + static_cast<size_t>(bytes) > b.size()) throw std::out_of_range("past the end");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// name -> bytes, read as an unzip tool does: the end record, the central
// directory, then each local header; every CRC checked with zlib's.
std::map<std::string, std::string> unzip(const std::string& zip) {
  // The end record is 22 bytes when the archive has no comment, so it is looked for at exactly
  // that distance from the end. Its offset 10 holds the number of entries and offset 16 the start
  // of the central directory.
  const size_t end = zip.size() - 22;
  EXPECT_EQ(le(zip, end, 4), 0x06054b50u);
  const uint32_t count = le(zip, end + 10, 2);
  size_t at = le(zip, end + 16, 4);
  std::map<std::string, std::string> files;
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
    EXPECT_EQ(le(zip, at + 10, 2), 0u) << "stored";
    // This is the uncompressed size. It also gives the length of the data in the archive, because
    // the entry was just checked to be stored without compression.
    const uint32_t crc = le(zip, at + 16, 4), size = le(zip, at + 24, 4);
    const uint32_t nameLength = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
    const uint32_t local = le(zip, at + 42, 4);
    const std::string name = zip.substr(at + 46, nameLength);
    EXPECT_EQ(le(zip, local, 4), 0x04034b50u);
    EXPECT_EQ(zip.substr(local + 30, le(zip, local + 26, 2)), name);
    // The data follows the local header's 30 fixed bytes, its name and its extra field. The extra
    // length is read from the local header, since it may differ from the one in the central
    // directory.
    const std::string bytes = zip.substr(local + 30 + nameLength + le(zip, local + 28, 2), size);
    EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))) << name;
    files[name] = bytes;
    // A central directory entry is 46 fixed bytes followed by three parts of variable length,
    // which all have to be skipped to reach the next one.
    at += 46 + nameLength + extra + comment;
  }
  return files;
}

// Reads seven bits from each byte, lowest group first, until a byte without the high bit, and
// leaves at just past the number. The bytes 82 f1 04 give 2 + 113 * 128 + 4 * 16384 = 80002. Input
// that ends too early throws through b.at.
uint64_t varint(const std::string& b, size_t& at) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(b.at(at++));
    v |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return v;
  }
}

// The length-delimited fields of one protobuf message: field number -> values.
std::multimap<uint64_t, std::string> fields(const std::string& message) {
  // A multimap keeps repeated fields, so a caller can check that a field occurs exactly once.
  std::multimap<uint64_t, std::string> out;
  for (size_t at = 0; at < message.size();) {
    const uint64_t tag = varint(message, at);
    // The low three bits of a tag are the wire type and the rest is the field number: 80002 is
    // type 2, field 10000. Other types have no length prefix, so this reader can't step over them
    // and throws.
    if ((tag & 7) != 2) throw std::runtime_error("a field that is not length-delimited");
    const uint64_t length = varint(message, at);
    out.emplace(tag >> 3, message.substr(at, length));
    at += length;
  }
  return out;
}

// The parts of a CRX as raw bytes. signedData stays serialized because the signature covers those
// exact bytes.
struct Crx {
  std::string publicKey, signature, signedData, zip;
};

Crx parseCrx(const std::string& crx) {
  EXPECT_EQ(crx.substr(0, 4), "Cr24");
  EXPECT_EQ(le(crx, 4, 4), 3u);
  // The magic, the version and this size take four bytes each, so the header starts at 12 and the
  // zip right after the header.
  const uint32_t headerSize = le(crx, 8, 4);
  const auto header = fields(crx.substr(12, headerSize));
  EXPECT_EQ(header.count(2), 1u) << "one RSA proof";
  EXPECT_EQ(header.count(10000), 1u) << "the signed header";
  const auto proof = fields(header.find(2)->second);
  // Within the proof, field 1 is the public key and field 2 the signature.
  return {proof.find(1)->second, proof.find(2)->second, header.find(10000)->second, crx.substr(12 + headerSize)};
}

// Whether signature is the RSA-SHA256 signature of data under the DER public key.
bool verifies(const std::string& publicKeyDer, const std::string& signature, const std::string& data) {
  // d2i_PUBKEY moves the pointer it is given past what it has read, so it gets a separate one.
  const auto* p = reinterpret_cast<const unsigned char*>(publicKeyDer.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(publicKeyDer.size()));
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // The chain stops at the first failure, so a key that can't be parsed gives false without
  // reaching the verification. Both free calls below accept null.
  const bool ok = key && context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                   reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

std::string signedContent(const Crx& crx) {
  // The length is given explicitly because the text is 15 characters and the zero byte after it is
  // signed too.
  std::string content("CRX3 SignedData\0", 16);
  // The length of the signed header follows as four little-endian bytes. A header holding just a
  // 16-byte ID is 18 bytes with its tag and length, giving 12 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) content.push_back(static_cast<char>((crx.signedData.size() >> (8 * i)) & 0xff));
  return content + crx.signedData + crx.zip;
}

TEST(ZipArchive, TheSameFilesInAnyOrderGiveTheSameBytesAndReadBackWhole) {
  // The size doesn't fit in 16 bits, and the high bytes would show up a place that treats them as
  // signed.
  const std::string big(70000, '\xa5');  // past 64 KiB, with bytes above 0x7f
  const std::string first = pack::zipArchive({{"manifest.json", "{}\n"}, {"icons/icon-16.png", big}, {"a.js", ""}});
  const std::string second = pack::zipArchive({{"a.js", ""}, {"manifest.json", "{}\n"}, {"icons/icon-16.png", big}});
  // Equal bytes for a different input order mean that the packer fixes the order of entries
  // itself. The empty a.js also checks an entry without data.
  EXPECT_EQ(first, second);
  const auto files = unzip(first);
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"a.js", ""}, {"icons/icon-16.png", big}, {"manifest.json", "{}\n"}}));
}

TEST(ZipArchive, RefusesANameTwiceOrEmpty) {
  EXPECT_THROW(pack::zipArchive({{"a.js", "1"}, {"a.js", "2"}}), std::invalid_argument);
  EXPECT_THROW(pack::zipArchive({{"", "1"}}), std::invalid_argument);
}

TEST(Crx3, SignsTheArchiveAsChromiumChecksItTheSameBytesEachTime) {
  const SigningKey key = SigningKey::fromPemFile(EXTENSION_KEY);
  const std::string zip = pack::zipArchive({{"manifest.json", "{\"manifest_version\": 3}"}});
  const std::string crx = crx3_pack(zip, key);
  // The comparison can hold because RSA with PKCS #1 v1.5 padding, which the verification here
  // uses by default, has no random part.
  EXPECT_EQ(crx, crx3_pack(zip, key));
  const Crx parsed = parseCrx(crx);
  EXPECT_EQ(parsed.zip, zip);
  EXPECT_EQ(parsed.publicKey, key.publicKeyDer());
  // The check covers the magic text, the header's length, the header and the zip together, so a
  // change to one of them breaks the signature.
  EXPECT_TRUE(verifies(parsed.publicKey, parsed.signature, signedContent(parsed)));
  // The signed header is the ID: the first 16 bytes of SHA-256 of the key.
  unsigned char digest[32];
  EVP_Digest(parsed.publicKey.data(), parsed.publicKey.size(), digest, nullptr, EVP_sha256(), nullptr);
  const auto signedFields = fields(parsed.signedData);
  ASSERT_EQ(signedFields.count(1), 1u);
  EXPECT_EQ(signedFields.find(1)->second, std::string(reinterpret_cast<char*>(digest), 16));
}

TEST(Crx3, TheBuiltCrxHasTheIdTheHostManifestAllowsAndTheExternalFileNames) {
  const Crx crx = parseCrx(readFile(BUILT_CRX));
  ASSERT_TRUE(verifies(crx.publicKey, crx.signature, signedContent(crx)));
  const std::string id = pack::chromiumExtensionId(crx.publicKey);
  // The 16 bytes of the ID become 32 letters, one for each hex digit, with a to p standing for 0
  // to 15.
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("abcdefghijklmnop"), std::string::npos);
  const auto files = unzip(crx.zip);
  ASSERT_TRUE(files.count("manifest.json"));
  // A plain text search, so it depends on the manifest's spacing around the colon as well as on
  // the value.
  EXPECT_NE(files.at("manifest.json").find("\"manifest_version\" : 3"), std::string::npos);
  EXPECT_TRUE(files.count("background.js") && files.count("content.js") && files.count("icons/icon-128.png"));
  EXPECT_TRUE(std::filesystem::exists(std::string(EXTERNAL_FOLDER) + "/" + id + ".json"));
  // The skip comes after the checks that don't need a host, so those still run in a build without
  // one.
  if (std::string(CHROMIUM_HOST_MANIFEST).empty()) GTEST_SKIP() << "no card host in this build";
  EXPECT_NE(readFile(CHROMIUM_HOST_MANIFEST).find("\"chrome-extension://" + id + "/\""), std::string::npos);
}

TEST(Xpi, TheBuiltXpiIsVersionTwoWithItsSitesAsPermissions) {
  const auto files = unzip(readFile(BUILT_XPI));
  ASSERT_TRUE(files.count("manifest.json"));
  const std::string& manifest = files.at("manifest.json");
  EXPECT_NE(manifest.find("\"manifest_version\" : 2"), std::string::npos);
  EXPECT_NE(manifest.find("\"https://*/*\""), std::string::npos);
  // The last two checks make sure that entries of the Chromium manifest, its key and its service
  // worker, have not got into this one.
  EXPECT_EQ(manifest.find("\"key\""), std::string::npos);
  EXPECT_EQ(manifest.find("service_worker"), std::string::npos);
}

}  // namespace
