// Card answers: one operation of the method table in a connected session,
// every command it sends answered through the PC/SC double with what the
// input says: the card's own answer, other status words, other bytes, a cut
// answer or a failed transmission; the windows of reader types 1, 2 and 3 on
// the headless toolkit, the customer scripted by the input.
//
// Input: the operation (a byte, an index among the rows that run one), the
// reader (a byte: type 1 + b % 3; bits 2-3 the pad customer's cancels; bit 4
// the PIN verified first), the
// customer (a count of actions, each two bytes: kind and virtual time, then
// a button index), then one step per command (see answer()).
#include <PCSC/winscard.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "card_context.h"
#include "card_operations.h"
#include "card_status.h"
#include "fuzz_support.h"
#include "method_table.h"
#include "pcsc_double.h"
#include "tk_headless.h"
#include "tk_window.h"
#include "virtual_card.h"

namespace {

std::vector<const MethodEntry*> g_rows;

const LONG kFailures[] = {SCARD_W_REMOVED_CARD, SCARD_E_NOT_TRANSACTED, SCARD_E_TIMEOUT, SCARD_W_RESET_CARD,
                          SCARD_E_NO_SERVICE,   SCARD_E_INVALID_HANDLE, SCARD_F_COMM_ERROR, SCARD_E_PROTO_MISMATCH};

// What the operation's arguments are: the values a page sends, so that the
// operation gets as far as its card commands.
std::string argumentFor(const std::string& name) {
  if (name == "pin" || name == "oldPin") return "1234";
  if (name == "newPin") return "5678";
  if (name == "readerType") return "1";
  if (name == "labels") return "A";
  if (name == "values") return "1";
  return "";
}

LONG answer(fuzz::Input& in, std::vector<BYTE>& bytes) {
  if (in.empty()) return SCARD_S_SUCCESS;
  const uint8_t mode = in.byte();
  switch (mode % 6) {
    case 0: break;  // the card's own answer
    case 1:         // the card's data, other status words
      if (bytes.size() < 2) bytes.resize(2);
      bytes[bytes.size() - 2] = in.byte();
      bytes[bytes.size() - 1] = in.byte();
      break;
    case 2: {  // other bytes altogether
      bytes.resize(in.byte());
      for (auto& b : bytes) b = in.byte();
      break;
    }
    case 3: bytes.resize(std::min<std::size_t>(bytes.size(), in.byte() % 8)); break;  // cut short
    case 4: return kFailures[(mode >> 3) % std::size(kFailures)];
    case 5:  // one byte of the data changed
      if (!bytes.empty()) bytes[in.byte() % bytes.size()] ^= static_cast<BYTE>(1 << (mode >> 5));
      break;
  }
  return SCARD_S_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useBankSettings();
  for (const auto& row : kMethods)
    if (row.run) g_rows.push_back(&row);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const MethodEntry& row = *g_rows[in.byte() % g_rows.size()];
  const uint8_t reader = in.byte();
  fuzz::CardSession::Options options;
  options.readerType = 1 + reader % 3;
  options.padAnswer = static_cast<uint8_t>(reader >> 2 & 3);
  fuzz::CardSession session(options);
  auto& ui = session.ui();
  vcard::VirtualCard* card = &session.card();
  const uint8_t actions = in.byte() % 6;
  for (uint8_t i = 0; i < actions; ++i) {
    const uint8_t kindAndTime = in.byte();
    const uint8_t index = in.byte();
    const double t = ui.clock().now() + (kindAndTime >> 2);
    switch (kindAndTime & 3) {
      case 0: ui.pressButtonIndex(t, index % 16); break;
      case 1: ui.at(t, [] { pcsc_double::removeCard(pcsc_double::kReader0); }); break;
      case 2: ui.at(t, [card] { pcsc_double::insertCard(pcsc_double::kReader0, card); }); break;
      case 3: ui.keyDown(t, index & 1 ? tk::kKeyReturn : tk::kKeyTab, std::string(1, static_cast<char>('0' + index % 10))); break;
    }
  }
  // Bit 4: the PIN verified before, as a page does ahead of the TAC log.
  if (reader & 16) fuzz::runVector({"mth", "VerifyPIN", "1234"});
  pcsc_double::filterAnswers([&in](const std::vector<BYTE>&, std::vector<BYTE>& bytes) { return answer(in, bytes); });

  std::vector<std::string> args;
  std::string names = row.args;
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = std::min(names.find(' ', at), names.size());
    args.push_back(argumentFor(names.substr(at, end - at)));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    const PageStatus status = status::pageStatus(row.run(argv.data()));
    // For writing seeds: what the operation came to.
    if (std::getenv("KELWEBATM_FUZZ_TRACE"))
      std::fprintf(stderr, "%s: %d %s\n", row.vector ? row.vector : row.page, status.code,
                   status.hasMessage ? status.message.c_str() : cardContext.strError.c_str());
    // The next operation still runs on what is left.
    (void)card_ReadBasicData();
  } catch (const tk::headless::Stalled&) {
    // A window nobody answers: the headless stand-in's end.
  } catch (const std::logic_error& e) {
    if (std::string(e.what()).rfind("headless:", 0) != 0) throw;
  }
  return 0;
}
