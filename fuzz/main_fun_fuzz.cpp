// MainFun: vectors of any verb, name, argument count and bytes, with and
// without a live card session.
//
// Input: one byte of session flags, then vectors separated by 0x1e; each
// vector is one byte for its argument count (below 0x80: the words' own
// count; else a count of (byte & 15) - 2) and its words separated by 0x1f.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "card_context.h"
#include "fuzz_support.h"
#include "tk_headless.h"

namespace {

// The key index rule, written apart from the module: a master key only from
// 48 ASCII digits naming at least 12 distinct pool positions; any other text
// leaves none.
bool keyIndexAccepted(const std::string& text) {
  if (text.size() != 48) return false;
  std::set<std::string> positions;
  for (std::size_t i = 0; i < 48; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  for (std::size_t i = 0; i < 48; i += 3) positions.insert(text.substr(i, 3));
  return positions.size() >= 12;
}

void checkKeyIndex(const std::vector<std::string>& words, int argc) {
  if (argc < 4 || words.size() < 2 || words[0] != "set" || words[1] != "nono") return;
  const std::string given = words.size() > 2 ? std::string(words[2].c_str()) : std::string();
  const bool accepted = keyIndexAccepted(given);
  if (cardContext.ATM_MasterKey.size() != (accepted ? 16u : 0u)) {
    std::fprintf(stderr, "key index of %zu characters %s, master key of %zu\n", given.size(),
                 accepted ? "accepted" : "refused", cardContext.ATM_MasterKey.size());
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
  const uint8_t flags = in.byte();
  fuzz::CardSession session(fuzz::CardSession::optionsFrom(flags));
  // The customer presses the first buttons of whatever window is open.
  auto& ui = session.ui();
  for (int i = 0; i < 3; ++i) ui.pressButtonIndex(20.0 * (i + 1), (flags >> 6) + i);
  for (int n = 0; !in.empty() && n < 32; ++n) {
    const std::string vector = in.upTo(0x1e);
    fuzz::Input v(reinterpret_cast<const uint8_t*>(vector.data()), vector.size());
    const uint8_t count = v.byte();
    std::vector<std::string> words;
    while (!v.empty() && words.size() < 16) words.push_back(v.upTo(0x1f));
    const int argc = count < 0x80 ? static_cast<int>(words.size()) + 1 : (count & 15) - 2;
    try {
      fuzz::runVector(words, argc);
      checkKeyIndex(words, argc);
    } catch (const tk::headless::Stalled&) {
      // A window nobody answers: the headless stand-in's end, not the module's.
    } catch (const std::logic_error& e) {
      if (std::string(e.what()).rfind("headless:", 0) != 0) throw;
    }
  }
  return 0;
}
