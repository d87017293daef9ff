#include "status_names.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "card_status.h"

namespace {

struct Named {
  uint32_t code;
  const char* name;
};

#define PROGRAM(id) {static_cast<uint32_t>(id), #id + 7}  // kStatusPinError -> "PinError"

constexpr Named kProgram[] = {
    PROGRAM(kStatusSuccess),           PROGRAM(kStatusUrlRefused),      PROGRAM(kStatusNoCard),
    PROGRAM(kStatusNotConnected),      PROGRAM(kStatusPinError),        PROGRAM(kStatusCardLocked),
    PROGRAM(kStatusPinNotVerified),    PROGRAM(kStatusNotBanksServer),  PROGRAM(kStatusCardChanged),
    PROGRAM(kStatusUserCancel),        PROGRAM(kStatusUserTimeout),     PROGRAM(kStatusNoSuchAccount),
    PROGRAM(kStatusBadReaderName),     PROGRAM(kStatusBadReaderType),   PROGRAM(kStatusBadSessionKey),
    PROGRAM(kStatusBadFdId),           PROGRAM(kStatusBadFdChkCode),    PROGRAM(kStatusBadAccountNo),
    PROGRAM(kStatusBadPCode),          PROGRAM(kStatusBadInBankNo),     PROGRAM(kStatusBadInAccountNo),
    PROGRAM(kStatusBadAmount),         PROGRAM(kStatusBadServerDateTime), PROGRAM(kStatusBadFeeType),
    PROGRAM(kStatusBadFeeName),        PROGRAM(kStatusBadMerchantId),   PROGRAM(kStatusKeyAuthError),
    PROGRAM(kStatusNoContext),         PROGRAM(kStatusBadTransactionType), PROGRAM(kStatusBadApplyKind),
    PROGRAM(kStatusPinTooLong),        PROGRAM(kStatusNoDriver),        PROGRAM(kStatusNoSuchReader),
    PROGRAM(kStatusReaderHeld),        PROGRAM(kStatusBadApplyValues),
};

// The card service's names of its codes.
constexpr Named kPcsc[] = {
    {0x80100001, "SCARD_F_INTERNAL_ERROR"},      {0x80100002, "SCARD_E_CANCELLED"},
    {0x80100003, "SCARD_E_INVALID_HANDLE"},      {0x80100004, "SCARD_E_INVALID_PARAMETER"},
    {0x80100005, "SCARD_E_INVALID_TARGET"},      {0x80100006, "SCARD_E_NO_MEMORY"},
    {0x80100007, "SCARD_F_WAITED_TOO_LONG"},     {0x80100008, "SCARD_E_INSUFFICIENT_BUFFER"},
    {0x80100009, "SCARD_E_UNKNOWN_READER"},      {0x8010000A, "SCARD_E_TIMEOUT"},
    {0x8010000B, "SCARD_E_SHARING_VIOLATION"},   {0x8010000C, "SCARD_E_NO_SMARTCARD"},
    {0x8010000D, "SCARD_E_UNKNOWN_CARD"},        {0x8010000E, "SCARD_E_CANT_DISPOSE"},
    {0x8010000F, "SCARD_E_PROTO_MISMATCH"},      {0x80100010, "SCARD_E_NOT_READY"},
    {0x80100011, "SCARD_E_INVALID_VALUE"},       {0x80100012, "SCARD_E_SYSTEM_CANCELLED"},
    {0x80100013, "SCARD_F_COMM_ERROR"},          {0x80100014, "SCARD_F_UNKNOWN_ERROR"},
    {0x80100015, "SCARD_E_INVALID_ATR"},         {0x80100016, "SCARD_E_NOT_TRANSACTED"},
    {0x80100017, "SCARD_E_READER_UNAVAILABLE"},  {0x80100019, "SCARD_E_PCI_TOO_SMALL"},
    {0x8010001A, "SCARD_E_READER_UNSUPPORTED"},  {0x8010001B, "SCARD_E_DUPLICATE_READER"},
    {0x8010001C, "SCARD_E_CARD_UNSUPPORTED"},    {0x8010001D, "SCARD_E_NO_SERVICE"},
    {0x8010001E, "SCARD_E_SERVICE_STOPPED"},     {0x8010001F, "SCARD_E_UNSUPPORTED_FEATURE"},
    {0x80100065, "SCARD_W_UNRESPONSIVE_CARD"},   {0x80100066, "SCARD_W_UNPOWERED_CARD"},
    {0x80100068, "SCARD_W_RESET_CARD"},          {0x80100069, "SCARD_W_REMOVED_CARD"},
};

template <std::size_t N>
const char* nameOf(const Named (&names)[N], uint32_t code) {
  for (const Named& n : names)
    if (n.code == code) return n.name;
  return nullptr;
}

int32_t received(const CardStatusRow& row) {
  return static_cast<int32_t>(row.returned == kStatusSame ? row.code : static_cast<uint32_t>(row.returned));
}

[[noreturn]] void unnamed(uint32_t code) {
  std::fprintf(stderr, "page-reference: status 0x%08X has no page name (build-tools/page-reference/status_names.cpp)\n", code);
  std::exit(1);
}

}  // namespace

std::vector<StatusName> status_names() {
  const CardStatusTable table = card_status_table();
  std::vector<StatusName> out;
  for (std::size_t i = 0; i < table.programCount; ++i) {
    const CardStatusRow& row = table.program[i];
    if (row.returned != kStatusSame) continue;  // a card status word: the page gets its program code
    const char* name = nameOf(kProgram, row.code);
    if (!name) unnamed(row.code);
    out.push_back({name, received(row)});
  }
  // The normalised codes have no row of their own: their PC/SC row says them.
  for (uint32_t code : {uint32_t{kStatusNoDriver}, uint32_t{kStatusNoSuchReader}, uint32_t{kStatusReaderHeld}})
    out.push_back({nameOf(kProgram, code), static_cast<int32_t>(code)});
  for (std::size_t i = 0; i < table.pcscCount; ++i) {
    const CardStatusRow& row = table.pcsc[i];
    const char* name = nameOf(kPcsc, row.code);
    if (!name) unnamed(row.code);
    out.push_back({name, received(row)});
  }
  // A code's name is the first one given: the program's, nearest its message.
  for (std::size_t i = 0; i < out.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (out[j].received == out[i].received) out[i].alias = true;
  return out;
}

const char* status_program_name(uint32_t code) { return nameOf(kProgram, code); }
const char* status_pcsc_name(uint32_t code) { return nameOf(kPcsc, code); }
