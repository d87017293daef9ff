// kelwebatm-extension-pack: the extension's archives for the package, packed
// from a folder the build laid out, the same bytes on every run.
//   kelwebatm-extension-pack crx KEY.pem DIR OUT.crx   a CRX3 signed with KEY.pem
//   kelwebatm-extension-pack xpi DIR OUT.xpi           a zip of the folder (Firefox)
//   kelwebatm-extension-pack id KEY.pem                the Chromium extension ID of KEY.pem
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "crx3.h"
#include "zip_archive.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: kelwebatm-extension-pack crx KEY.pem DIR OUT.crx\n"
    "       kelwebatm-extension-pack xpi DIR OUT.xpi\n"
    "       kelwebatm-extension-pack id KEY.pem\n";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below dir, named by its path inside it.
std::vector<ZipEntry> folderEntries(const fs::path& dir) {
  if (!fs::is_directory(dir)) throw std::runtime_error("no folder " + dir.string());
  std::vector<ZipEntry> entries;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_directory()) continue;
    if (!item.is_regular_file()) throw std::runtime_error("not a plain file: " + item.path().string());
    entries.push_back({fs::relative(item.path(), dir).generic_string(), readFile(item.path())});
  }
  if (entries.empty()) throw std::runtime_error("nothing to pack in " + dir.string());
  return entries;
}

// Written beside its place and moved there: a failed run leaves no half archive.
void writeFile(const fs::path& path, const std::string& bytes) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
  }
  fs::rename(part, path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "crx") {
      const SigningKey key = SigningKey::fromPemFile(args[1]);
      writeFile(args[3], crx3_pack(pack::zipArchive(folderEntries(args[2])), key));
      return 0;
    }
    if (args.size() == 3 && args[0] == "xpi") {
      writeFile(args[2], pack::zipArchive(folderEntries(args[1])));
      return 0;
    }
    if (args.size() == 2 && args[0] == "id") {
      std::cout << pack::chromiumExtensionId(SigningKey::fromPemFile(args[1]).publicKeyDer()) << "\n";
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "kelwebatm-extension-pack: " << e.what() << "\n";
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
