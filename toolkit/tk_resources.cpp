/*
 * Finds resource files in a folder named by the environment or, failing that, in one beside the
 * module holding this code.
 */
#include "tk_resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace tk {

std::string moduleDirectory() {
  Dl_info info{};
  // Looking up this function's own address gives the file it was loaded from, which for a shared
  // library is the library and not the host program.
  if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) path = std::filesystem::absolute(info.dli_fname, ec);
  return path.parent_path().string();
}

std::string resourceDirectory() {
  if (const char* env = std::getenv("KELWEBATM_RESOURCES"); env && *env) return env;
  return (std::filesystem::path(moduleDirectory()) / "resources").string();
}

std::string pathForResource(std::string_view name, std::string_view type) {
  if (name.empty()) return {};
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::filesystem::path dir = resourceDirectory();
  // The type is tried as given, then in lower case: logo with PNG tries logo.PNG, then logo.png.
  // An empty type means the bare name.
  for (const std::string& ext : {std::string(type), lower}) {
    auto file = dir / (ext.empty() ? std::string(name) : std::string(name) + "." + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return file.string();
  }
  return {};
}

}  // namespace tk
