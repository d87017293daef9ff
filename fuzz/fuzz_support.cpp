/*
 * Gives the fuzz targets a repeatable bank and card setting: a settings file in a temporary
 * directory, input cut into words, and calls into MainFun. A CardSession resets the shared state,
 * installs the headless toolkit, puts a virtual card in the reader if asked, then plays a page's
 * calls through runVector until the card is connected and the transaction values are set. That
 * state is process-wide, so sessions must not overlap.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bank_side.h"
#include "card_context.h"
#include "card_profile.h"
#include "main_fun.h"
#include "pcsc_double.h"
#include "settings.h"
#include "tk_headless.h"
#include "virtual_card.h"

namespace fuzz {
namespace {

// The bank's session: a key index into the pool and the session key
// encrypted under the master key it names, as the bank's server makes them.
const int kIndexes[16] = {5, 990, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};

std::string nono() { return bank_side::nonoOf(kIndexes); }
std::string encryptedSessionKey() {
  return bank_side::encryptedSessionKey(bank_side::masterKeyOf(kIndexes), "ATM0123456789ABC");
}

vcard::CardProfile defaultProfile() {
  std::string error;
  auto profile = vcard::loadProfile(std::string(VCARD_PROFILE_DIR) + "/default.conf", &error);
  if (!profile) {
    std::fprintf(stderr, "fuzz: %s\n", error.c_str());
    std::abort();
  }
  return *profile;
}

}  // namespace

const std::string& workDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelwebatm-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    static const std::string made = pattern;
    // atexit takes a plain function, so the lambda can capture nothing and reads the static made.
    // As made was constructed before this registration, it is still alive when the handler runs.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return pattern;
  }();
  return dir;
}

void useBankSettings() {
  const std::string path = workDir() + "/plugin.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // reload reads it.
  std::ofstream(path) << "key_pool = " << bank_side::pool() << "\nsession_key_head = ATM\nallow_domain = bank.example\n";
  setenv("KELWEBATM_CONFIG", path.c_str(), 1);
  conf::reload();
}

// With separator 0, "ab", a zero byte and "cd" give "ab" and leave "cd". Without a separator the
// whole remainder is the word.
std::string Input::upTo(uint8_t separator) {
  const uint8_t* stop = static_cast<const uint8_t*>(std::memchr(p_, separator, static_cast<std::size_t>(end_ - p_)));
  std::string word(p_, stop ? stop : end_);
  p_ = stop ? stop + 1 : end_;
  return word;
}

std::string Input::rest() {
  std::string all(p_, end_);
  p_ = end_;
  return all;
}

std::string runVector(const std::vector<std::string>& words, int argc) {
  // There is at least one empty entry after the words, and more when argc is larger: two words
  // with argc 5 make five entries, the last three empty. Each text has its own block of exact
  // size, so a read past its end can be caught.
  const std::size_t entries = std::max<std::size_t>(words.size() + 1, argc > 0 ? static_cast<std::size_t>(argc) : 0);
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<char*> argv;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string word = i < words.size() ? words[i] : std::string();
    texts.push_back(std::make_unique<char[]>(word.size() + 1));
    std::memcpy(texts.back().get(), word.c_str(), word.size() + 1);
    argv.push_back(texts.back().get());
  }
  auto out = std::make_unique<char[]>(kMainFunOutputSize);
  std::memset(out.get(), 0, kMainFunOutputSize);
  MainFun(argv.data(), argc, out.get());
  // The length is bounded by the buffer, even if the output has no terminating zero.
  return std::string(out.get(), strnlen(out.get(), kMainFunOutputSize));
}

CardSession::Options CardSession::optionsFrom(uint8_t flags) {
  Options options;
  options.cardIn = flags & 1;
  options.connected = flags & 2;
  // Bits 2 and 3 choose the type, and both 0 and 3 give type 1. Flags 0x1B mean card in,
  // connected, type 3 and pad answer 1.
  options.readerType = 1 + (flags >> 2 & 3) % 3;
  options.padAnswer = static_cast<uint8_t>(flags >> 4);
  return options;
}

CardSession::CardSession(const Options& options) {
  cardContext.reset();
  pcsc_double::reset();
  ui_ = &tk::headless::install();
  ui_->setTimeLimit(600);
  // The profile is loaded once per process, but each session makes a new card from it.
  static const vcard::CardProfile profile = defaultProfile();
  card_ = std::make_unique<vcard::VirtualCard>(profile);
  if (options.readerType != 1) {
    vcard::PinPad pad;
    pad.typedPin = "1234";
    pad.outcome = (options.padAnswer & 1) ? vcard::PinPad::Outcome::Cancel : vcard::PinPad::Outcome::Typed;
    pad.confirmation = (options.padAnswer & 2) ? vcard::PinPad::Answer::Cancel : vcard::PinPad::Answer::Confirm;
    card_->setPinPad(pad);
  }
  if (options.cardIn) pcsc_double::insertCard(pcsc_double::kReader0, card_.get());
  runVector({"mth", "SetReaderType", std::to_string(options.readerType)});
  // An unconnected session stops here, with only the reader type set and none of the values below.
  if (!options.connected) return;
  runVector({"mth", "ConnectDriver"});
  runVector({"set", "ReaderName", pcsc_double::kReader0});
  runVector({"mth", "ConnectCard"});
  static const std::string session = nono(), key = encryptedSessionKey();
  const std::vector<std::pair<const char*, std::string>> values = {
      {"nono", session},
      {"SessionKey", key},
      {"PCode", "2500"},
      {"Amount", "1234567"},
      {"FdId", "12345678"},
      {"FdChkCode", "87654321"},
      {"ServerDateTime", "20240131235959"},
      {"InBankNo", "12300000"},
      {"InAccountNo", "9999999999999999"},
      {"AccountNo", "0050123456789012"},
      {"FeeType", "12345"},
      {"FeeName", "TAX"},
      {"MerchantId", "MERCHANT-000000000000000000001"},
  };
  for (const auto& [name, value] : values) runVector({"set", name, value});
}

// This body runs before the members are destroyed, so the double is reset while the virtual card
// it was given still exists.
CardSession::~CardSession() {
  tk::headless::uninstall();
  pcsc_double::reset();
  cardContext.reset();
}

}  // namespace fuzz
