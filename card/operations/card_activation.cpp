// Card activation and card setup. The page fetches the card's challenge
// (DoActiveTAC) and hands back the answer in Key; each writing operation
// opens with EXTERNAL AUTHENTICATE carrying it, then runs its row of steps.
#include <PCSC/pcsclite.h>

#include <cstdio>
#include <span>

#include "card_access.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_setup.h"
#include "hex_text.h"
#include "secure_wipe.h"

namespace {

// How a step takes its exchange's result: through the status conversion, or
// as the exchange returned it (a PC/SC failure then records no message).
enum class Take { Checked, Raw };

// The fixed commands (CLA 00); the data comes from the step that sends one.
struct Command {
  const char* INS;
  const char* P1;  // nullptr: the record number
  const char* P2;
  const char* Lc;
  const char* Le;
};

constexpr Command kChallenge{"86", "00", "00", nullptr, "08"};
constexpr Command kAuthForActivation{"82", "00", "20", "08", nullptr};
constexpr Command kAuthForPinAndData{"82", "00", "18", "08", nullptr};
constexpr Command kSelectFile{"A4", "02", "00", "02", nullptr};
constexpr Command kResetRetryCounter{"2C", "00", "00", "02", nullptr};
constexpr Command kWritePin{"D2", "01", "04", "08", nullptr};
constexpr Command kWriteAccount{"D2", nullptr, "04", "10", nullptr};
constexpr Command kWritePair{"D2", nullptr, "04", "18", nullptr};

constexpr const char* kPinFile = "00C2";
constexpr const char* kAccountFile = "1001";
constexpr const char* kPairFile = "1002";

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
  const Command* command = nullptr;  // Authenticate: which one
  const char* file = nullptr;        // SelectPinFile: the file selected first
};

constexpr StepRow kSetCardActive[] = {
    {Step::Authenticate, Take::Checked, &kAuthForActivation},
    {Step::KeyTest},
    {Step::SelectPinFile, Take::Checked, nullptr, "0002"},
    {Step::WritePin, Take::Raw},
    {Step::OnlyWithSetData},
    {Step::WriteAccounts, Take::Raw},
    {Step::WritePairs, Take::Raw},
};

constexpr StepRow kSetPinActive[] = {
    {Step::Authenticate, Take::Raw, &kAuthForPinAndData},
    {Step::KeyTest},
    {Step::SelectPinFile, Take::Raw, nullptr, kPinFile},
    {Step::WritePin, Take::Raw},
};

constexpr StepRow kSetCardData[] = {
    {Step::Authenticate, Take::Raw, &kAuthForPinAndData},
    {Step::KeyTest},
    {Step::WriteAccounts, Take::Raw},
    {Step::WritePairs, Take::Raw},
    {Step::ReadBack},
};

bool send(Take take, const Command& command, const char* p1, const char* data, int64_t* status) {
  const int64_t result = TransmitCommand("00", command.INS, command.P1 ? command.P1 : p1, command.P2,
                                         command.Lc, data, command.Le);
  *status = take == Take::Checked ? card_pcsc_stringify_error(result) : result;
  return *status == kStatusSuccess;
}

// The first `bytes` bytes of a field as hex; a shorter text goes on with the
// zero bytes that fill its field.
template <std::size_t N>
void fieldBytesHex(const FixedText<N>& field, int bytes, char* out) {
  static_assert(N >= 24);
  card_EncodeHex(reinterpret_cast<const uint8_t*>(field.c_str()), bytes, out);
}

bool writeRecords(Take take, const char* file, const Command& write, std::span<const Text256> texts,
                  int firstRecord, int bytes, int64_t* status) {
  if (!send(take, kSelectFile, nullptr, file, status)) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    char p1[3];
    std::snprintf(p1, sizeof p1, "%02X", firstRecord + static_cast<int>(i));
    char data[2 * 24 + 1];
    fieldBytesHex(texts[i], bytes, data);
    if (!send(take, write, p1, data, status)) return false;
  }
  return true;
}

bool selectPinFile(const StepRow& row, int64_t* status) {
  if (send(row.take, kSelectFile, nullptr, row.file, status)) return true;
  if (*status != kStatusCardLocked) return false;
  // The PIN is blocked: unblock it, and the PIN file's SELECT stands for the first.
  if (!send(Take::Raw, kResetRetryCounter, nullptr, kPinFile, status)) return false;
  return send(row.take, kSelectFile, nullptr, kPinFile, status);
}

// False ends the operation with *status as it stands.
bool run(const StepRow& row, int64_t* status) {
  switch (row.step) {
    case Step::Authenticate:
      return send(row.take, *row.command, nullptr, cardContext.Key.c_str(), status);
    case Step::KeyTest: {
      // The exchange passes 66 02 as success; that is how the card refuses a key.
      const uint8_t* answer = cardContext.RecvBuffer;
      if (answer[0] == 0x90 || answer[1] == 0x00) return true;
      *status = card_pcsc_stringify_error(kStatusKeyAuthError);
      return false;
    }
    case Step::SelectPinFile:
      return selectPinFile(row, status);
    case Step::WritePin:
      return send(row.take, kWritePin, nullptr, cardContext.aPIN.c_str(), status);
    case Step::OnlyWithSetData:
      return cardContext.aSetData == "Y";
    case Step::WriteAccounts:
      return writeRecords(row.take, kAccountFile, kWriteAccount, cardContext.aAccountNo, 3, 16, status);
    case Step::WritePairs:
      return writeRecords(row.take, kPairFile, kWritePair, cardContext.aAuthInAccountNo, 1, 24, status);
    case Step::ReadBack:
      card_ReadBasicData(status);
      if (*status == kStatusSuccess) card_ReadAuthInAcctNo(status);
      return *status == kStatusSuccess;
  }
  return false;
}

// Key and aPIN are 16 hex digits (8 bytes); anything else is refused before
// the card is touched, so that no half-done setup follows from a typo.
bool eightBytes(const Text256& field) { return field.size() == 16 && card_IsHexText(field.c_str(), 8); }

void runSetup(std::span<const StepRow> rows, int64_t* status) {
  bool usesPin = false;
  for (const StepRow& row : rows) usesPin = usesPin || row.step == Step::WritePin;
  if (!eightBytes(cardContext.Key) || (usesPin && !eightBytes(cardContext.aPIN))) {
    *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_E_INVALID_PARAMETER));
    return;
  }
  bool completed = true;
  for (const StepRow& row : rows) {
    if (!run(row, status)) {
      completed = row.step == Step::OnlyWithSetData;
      break;
    }
  }
  // The last command sent may have carried Key or aPIN.
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  if (completed) *status = card_pcsc_stringify_error(kStatusSuccess);
}

}  // namespace

bool card_DoActiveTAC(int64_t* status) {
  if (!send(Take::Checked, kChallenge, nullptr, nullptr, status)) return true;
  if (cardContext.RecvLength < 8 + 2) {
    // Never a challenge made up of status bytes and zeros.
    *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_F_COMM_ERROR));
    return true;
  }
  char random[17];
  card_EncodeHex(cardContext.RecvBuffer, 8, random);
  cardContext.RandomNo.set(random);
  return true;
}

bool card_SetCardActive(int64_t* status) {
  runSetup(kSetCardActive, status);
  return true;
}

bool card_SetPinActive(int64_t* status) {
  runSetup(kSetPinActive, status);
  return true;
}

bool card_SetCardData(int64_t* status) {
  runSetup(kSetCardData, status);
  return true;
}
