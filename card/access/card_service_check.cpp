/*
 * Takes a snapshot of the card service for a diagnosis. viewService opens a context, lists the
 * readers through it and has lookAt try them one after another; the context is released only after
 * the loop, since lookAt connects through it. A context or connection that fails is written into
 * the returned view, not handed to the caller as an outcome.
 */
#include "card_service_check.h"

#include <array>

#include "card_commands.h"
#include "hex.h"
#include "pcsc_calls.h"
#include "send_buffer.h"

namespace pcsc {

namespace {

bool is(CardOutcome outcome, PcscCode code) { return outcome.is(CardOutcome::pcsc(code)); }

std::vector<std::string> readerNames(Context context) {
  std::vector<char> list(64 * 1024, '\0');
  std::size_t length = 0;
  if (!listReaders(context, list, &length).ok()) return {};
  std::vector<std::string> names;
  // The list is a run of names, each closed by a zero, with an empty name last. "A\0BC\0\0" gives
  // "A" at 0 and "BC" at 2; at then becomes 5, where the zero ends the loop.
  for (std::size_t at = 0; at < length && list[at] != '\0';) {
    names.emplace_back(&list[at]);
    at += names.back().size() + 1;
  }
  return names;
}

ReaderView lookAt(Context context, const std::string& reader) {
  ReaderView look;
  look.name = reader;
  Handle card = 0;
  int32_t protocol = 0;
  const CardOutcome connected = connectToLook(context, reader.c_str(), &card, &protocol);
  // An empty reader is an ordinary finding: the view keeps its default card None and no error
  // text.
  if (is(connected, PcscCode::NoSmartcard) || is(connected, PcscCode::RemovedCard)) return look;
  if (is(connected, PcscCode::SharingViolation)) {
    look.card = ReaderView::Card::Held;
    return look;
  }
  if (!connected.ok()) {
    look.card = ReaderView::Card::Unreachable;
    look.error = codeText(connected.raw());
    return look;
  }
  std::vector<uint8_t> atr;
  look.atr = answerToReset(card, &atr).ok() ? hex::text(atr.data(), atr.size()) : "unknown";
  const SendBuffer select(apdu::selectApplication());
  std::array<uint8_t, CardResponse::kCapacity> answer{};
  std::size_t received = 0;
  // The connection is given up right after this one exchange; the steps below read only the local
  // answer.
  const CardOutcome sent = transmit(card, protocol, select.bytes(), answer, &received);
  (void)leave(card);
  const bool answered = sent.ok() && received >= 2;
  const CardResponse response = CardResponse::answered(std::span(answer.data(), received));
  // Compares the status word itself, because ok() would also accept 66 02.
  if (answered && response.statusWord() == kSwSuccess) {
    look.card = ReaderView::Card::Application;
    return look;
  }
  look.card = ReaderView::Card::Other;
  look.answer = answered ? hex::text(answer.data() + received - 2, 2) : "none";
  return look;
}

}  // namespace

ServiceView viewService() {
  ServiceView look;
  Context context = 0;
  const CardOutcome established = establishContext(&context);
  if (!established.ok()) {
    look.error = established.source() == CardSource::Pcsc ? codeText(established.raw()) : "no context from the system";
    return look;
  }
  look.answers = true;
  for (const std::string& reader : readerNames(context)) look.readers.push_back(lookAt(context, reader));
  (void)releaseContext(context);
  return look;
}

}  // namespace pcsc
