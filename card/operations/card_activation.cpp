// Card activation and card setup. The page fetches the card's challenge
// (DoActiveTAC) and hands back the answer in Key; each writing operation
// opens with EXTERNAL AUTHENTICATE carrying it, then runs its row of steps.
#include <cstdio>
#include <optional>
#include <span>

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_setup.h"
#include "hex.h"

namespace {

// How a step takes its exchange's outcome: as it is, or with a PC/SC failure
// made silent (the page then gets the raw code and ErrorInfo is left alone).
enum class Take { Checked, Raw };

// The record writes: the file, its first record, the bytes of a record.
struct RecordWrite {
  FileId file;
  int firstRecord;
  int bytes;
};
constexpr RecordWrite kAccountWrites{kFileCardData, 3, 16};
constexpr RecordWrite kPairWrites{kFilePayees, 1, 24};

enum class Step {
  Authenticate,       // EXTERNAL AUTHENTICATE with Key
  KeyTest,            // 5058 unless the answer's first byte is 90 or its second 00
  SelectPinFile,      // on 5032 (PIN blocked): RESET RETRY COUNTER, SELECT 00C2
  WritePin,           // aPIN into record 1
  OnlyWithSetData,    // ends with 0 unless aSetData is exactly "Y"
  WriteAccounts,      // SELECT 1001, records 3 to 10 from aAccountNo0..7
  WritePairs,         // SELECT 1002, records 1 to 8 from aAuthInAccountNo0..7
  ReadBack,           // the card's data read again
};

struct StepRow {
  Step step;
  Take take = Take::Raw;
  CardKey key = CardKey::PinAndData;  // Authenticate: which key
  FileId file = kFilePin;             // SelectPinFile: the file selected first
};

constexpr StepRow kSetCardActive[] = {
    {Step::Authenticate, Take::Checked, CardKey::Activation},
    {Step::KeyTest},
    {Step::SelectPinFile, Take::Checked, CardKey::PinAndData, kFileActivation},
    {Step::WritePin, Take::Raw},
    {Step::OnlyWithSetData},
    {Step::WriteAccounts, Take::Raw},
    {Step::WritePairs, Take::Raw},
};

constexpr StepRow kSetPinActive[] = {
    {Step::Authenticate, Take::Raw, CardKey::PinAndData},
    {Step::KeyTest},
    {Step::SelectPinFile, Take::Raw, CardKey::PinAndData, kFilePin},
    {Step::WritePin, Take::Raw},
};

constexpr StepRow kSetCardData[] = {
    {Step::Authenticate, Take::Raw, CardKey::PinAndData},
    {Step::KeyTest},
    {Step::WriteAccounts, Take::Raw},
    {Step::WritePairs, Take::Raw},
    {Step::ReadBack},
};

CardOutcome taken(Take take, const CardResponse& response) {
  const CardOutcome outcome = response.outcome();
  if (take == Take::Raw && outcome.source() == CardSource::Pcsc) return outcome.silent();
  return outcome;
}

CardOutcome send(Take take, const CardApdu& command) { return taken(take, TransmitCommand(command)); }

// The first `bytes` bytes of a field; a shorter text goes on with the zero
// bytes that fill its field.
template <std::size_t N>
std::span<const uint8_t> fieldBytes(const FixedText<N>& field, int bytes) {
  static_assert(N >= 24);
  return {reinterpret_cast<const uint8_t*>(field.c_str()), static_cast<std::size_t>(bytes)};
}

CardOutcome writeRecords(Take take, const RecordWrite& write, std::span<const Text256> texts) {
  if (const CardOutcome selected = send(take, apdu::selectFile(write.file)); !selected.ok()) return selected;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int record = write.firstRecord + static_cast<int>(i);
    if (const CardOutcome written = send(take, apdu::writeRecord(record, fieldBytes(texts[i], write.bytes)));
        !written.ok())
      return written;
  }
  return CardOutcome::success();
}

CardOutcome selectPinFile(const StepRow& row) {
  const CardOutcome first = send(row.take, apdu::selectFile(row.file));
  if (!first.is(CardOutcome::statusWord(kSwCardLocked))) return first;
  // The PIN is blocked: unblock it, and the PIN file's SELECT stands for the first.
  if (const CardOutcome reset = send(Take::Raw, apdu::resetRetryCounter(kFilePin)); !reset.ok()) return reset;
  return send(row.take, apdu::selectFile(kFilePin));
}

// A failure ends the operation with its outcome. keyAnswer keeps the card's
// answer to EXTERNAL AUTHENTICATE for the key test after it.
CardOutcome run(const StepRow& row, std::optional<CardResponse>* keyAnswer) {
  switch (row.step) {
    case Step::Authenticate:
      *keyAnswer = TransmitCommand(apdu::externalAuthenticate(row.key, cardContext.Key.c_str()));
      return taken(row.take, **keyAnswer);
    case Step::KeyTest: {
      // The exchange passes 66 02 as success; that is how the card refuses a key.
      const std::optional<CardResponse>& answer = *keyAnswer;
      if (answer && (answer->byteAt(0) == 0x90 || answer->byteAt(1) == 0x00)) return CardOutcome::success();
      return CardOutcome::program(kStatusKeyAuthError);
    }
    case Step::SelectPinFile:
      return selectPinFile(row);
    case Step::WritePin:
      return send(row.take, apdu::writeRecord(1, 8, cardContext.aPIN.c_str()));
    case Step::OnlyWithSetData:
      return CardOutcome::success();  // runSetup ends here, complete, unless aSetData is "Y"
    case Step::WriteAccounts:
      return writeRecords(row.take, kAccountWrites, cardContext.aAccountNo);
    case Step::WritePairs:
      return writeRecords(row.take, kPairWrites, cardContext.aAuthInAccountNo);
    case Step::ReadBack:
      if (const CardOutcome read = card_ReadBasicData(); !read.ok()) return read;
      return card_ReadAuthInAcctNo();
  }
  return CardOutcome::success();
}

// Key and aPIN are 16 hex digits (8 bytes); anything else is refused before
// the card is touched, so that no half-done setup follows from a typo.
bool eightBytes(const Text256& field) { return field.size() == 16 && hex::isHexText(field.c_str(), 8); }

CardOutcome runSetup(std::span<const StepRow> rows) {
  bool usesPin = false;
  for (const StepRow& row : rows) usesPin = usesPin || row.step == Step::WritePin;
  if (!eightBytes(cardContext.Key) || (usesPin && !eightBytes(cardContext.aPIN)))
    return CardOutcome::pcsc(PcscCode::InvalidParameter);
  std::optional<CardResponse> keyAnswer;
  for (const StepRow& row : rows) {
    if (row.step == Step::OnlyWithSetData && !(cardContext.aSetData == "Y")) break;
    if (const CardOutcome outcome = run(row, &keyAnswer); !outcome.ok()) return outcome;
  }
  return CardOutcome::success();
}

}  // namespace

CardOutcome card_DoActiveTAC() {
  const CardResponse challenge = TransmitCommand(apdu::challenge());
  if (!challenge.ok()) return challenge.outcome();
  // Never a challenge made up of status bytes and zeros.
  if (!challenge.holds(8)) return CardOutcome::pcsc(PcscCode::CommError);
  char random[17];
  hex::encode(challenge.data().data(), 8, random);
  cardContext.RandomNo.set(random);
  return CardOutcome::success();
}

CardOutcome card_SetCardActive() { return runSetup(kSetCardActive); }
CardOutcome card_SetPinActive() { return runSetup(kSetPinActive); }
CardOutcome card_SetCardData() { return runSetup(kSetCardData); }
