// The page-URL check: any page address against any allowed domain, and
// against the one of the settings file.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "check_url.h"
#include "fuzz_support.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A copy in memory of its exact size, so a read past the end is caught.
std::unique_ptr<char[]> exact(const std::string& s) {
  auto p = std::make_unique<char[]>(s.size() + 1);
  std::memcpy(p.get(), s.c_str(), s.size() + 1);
  return p;
}

bool check(const std::string& url, const std::string& allow) {
  auto u = exact(url), a = exact(allow);
  return CheckURL(u.get(), a.get());
}

// What any passing address must show, whatever the parser: a scheme of the
// web and the allowed name in it (an address literal without its brackets).
void expectPlausible(const std::string& url, std::string allow) {
  if (allow.size() >= 2 && allow.front() == '[' && allow.back() == ']') allow = allow.substr(1, allow.size() - 2);
  while (!allow.empty() && allow.back() == '.') allow.pop_back();
  const std::string u = lower(url);
  const bool web = u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0;
  if (!web || allow.empty() || u.find(lower(allow)) == std::string::npos) {
    std::fprintf(stderr, "passed: \"%s\" for \"%s\"\n", url.c_str(), allow.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useBankSettings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string url = in.upTo(0);
  const std::string allow = in.rest();
  if (url.find('\0') != std::string::npos) return 0;
  // The text after a zero is what a C string would not show.
  const std::string allowText = allow.substr(0, allow.find('\0'));
  if (check(url, allowText)) expectPlausible(url, allowText);
  auto u = exact(url);
  if (CheckURL(u.get())) expectPlausible(url, "bank.example");
  CheckURL(nullptr, allowText.c_str());
  return 0;
}
