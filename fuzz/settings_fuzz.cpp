// The settings file: any text, parsed and read from a file.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "settings.h"

namespace {

// The abort is what makes the fuzzer record the input as a crash, so a broken rule must end here
// and not in a return value.
void fail(const char* what) {
  std::fprintf(stderr, "settings: %s\n", what);
  std::abort();
}

// The loop reads unsigned chars, so bytes from 0x80 up count as 128 to 255 and pass; as signed
// chars they would be negative and fail the first test. A tab (0x09) and 0x7f are refused.
bool printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// What every reading must keep, whatever the text.
void expectSound(const conf::Settings& s) {
  // An absent value is accepted; the shape is required only of a value that was set.
  if (s.key_pool && (s.key_pool->size() != 1000 || !printable(*s.key_pool))) fail("a key pool of the wrong shape");
  if (s.session_key_head && (s.session_key_head->size() != 3 || !printable(*s.session_key_head)))
    fail("a session key head of the wrong shape");
  if (s.allow_domain) {
    if (s.allow_domain->empty()) fail("an empty domain");
    for (char c : *s.allow_domain)
      if (std::isupper(static_cast<unsigned char>(c))) fail("a domain not in lower case");
  }
  // A secret never appears in a problem.
  for (const auto& problem : s.problems) {
    if (s.key_pool && problem.find(*s.key_pool) != std::string::npos) fail("the key pool in a problem");
    if (problem.find('\n') != std::string::npos) fail("a problem of more than one line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The size is passed along, so zero bytes inside the input stay part of the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const conf::Settings parsed = conf::parse(text);
  expectSound(parsed);
  // The path is made once per process, and each later input overwrites the same file.
  static const std::string path = fuzz::workDir() + "/plugin.conf";
  {
    // The inner block closes the stream, so the whole text is in the file before readFile opens
    // it. Binary mode keeps line ends as they are.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  const conf::Settings read = conf::readFile(path);
  expectSound(read);
  // Both readings must agree on these five values. A difference is let through only when the first
  // problem starts with the file's path, which is what rfind(path, 0) == 0 tests.
  if (read.key_pool != parsed.key_pool || read.allow_domain != parsed.allow_domain ||
      read.session_key_head != parsed.session_key_head || read.pinpad_readers != parsed.pinpad_readers ||
      read.allow_origin != parsed.allow_origin)
    if (read.problems.empty() || read.problems.front().rfind(path, 0) != 0) fail("the file read differs from the text");
  return 0;
}
