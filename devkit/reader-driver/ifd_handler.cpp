// The virtual reader as pcscd sees it: one reader of two slots, each a
// socket in the folder reader.conf names as DEVICENAME ("reader0.sock",
// "reader1.sock"). Nothing listens on a network and nothing is installed
// where the system's pcscd looks for readers.
extern "C" {
#include <ifdhandler.h>
#include <reader.h>
}

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "card_slot.h"

namespace {

constexpr DWORD kSlots = 2;
std::array<ifdvcard::CardSlot, kSlots> g_slots;

ifdvcard::CardSlot* slotOf(DWORD lun) {
  const DWORD slot = lun & 0xFFFF;
  return slot < kSlots ? &g_slots[slot] : nullptr;
}

RESPONSECODE waitForCard(DWORD lun, int timeoutMs) {
  if (auto* slot = slotOf(lun)) slot->waitForChange(timeoutMs);
  return IFD_SUCCESS;
}

RESPONSECODE stopWaiting(DWORD lun) {
  if (auto* slot = slotOf(lun)) slot->wake();
  return IFD_SUCCESS;
}

template <typename T>
RESPONSECODE giveValue(const T& value, PDWORD length, PUCHAR out) {
  if (*length < sizeof value) return IFD_ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out, &value, sizeof value);
  *length = sizeof value;
  return IFD_SUCCESS;
}

RESPONSECODE giveByte(UCHAR value, PDWORD length, PUCHAR out) {
  if (*length < 1) return IFD_ERROR_INSUFFICIENT_BUFFER;
  out[0] = value;
  *length = 1;
  return IFD_SUCCESS;
}

}  // namespace

extern "C" {

// Every slot listens from the first call on: pcscd may open the others through it alone.
RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName) {
  if (!slotOf(Lun) || !DeviceName || !*DeviceName) return IFD_NO_SUCH_DEVICE;
  const std::string folder = DeviceName;
  for (DWORD i = 0; i < kSlots; ++i)
    if (!g_slots[i].open(folder + "/reader" + std::to_string(i) + ".sock")) return IFD_COMMUNICATION_ERROR;
  return IFD_SUCCESS;
}

// Without a folder there is no socket to listen on.
RESPONSECODE IFDHCreateChannel(DWORD, DWORD) { return IFD_NO_SUCH_DEVICE; }

RESPONSECODE IFDHCloseChannel(DWORD Lun) {
  auto* slot = slotOf(Lun);
  if (!slot) return IFD_NO_SUCH_DEVICE;
  slot->close();
  return IFD_SUCCESS;
}

RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value) {
  auto* slot = slotOf(Lun);
  if (!slot) return IFD_NO_SUCH_DEVICE;
  if (!Length || !Value) return IFD_COMMUNICATION_ERROR;
  using Poll = RESPONSECODE (*)(DWORD, int);
  using Stop = RESPONSECODE (*)(DWORD);
  switch (Tag) {
    case TAG_IFD_ATR:
    case SCARD_ATTR_ATR_STRING: {
      const auto& atr = slot->atr();
      if (*Length < atr.size()) return IFD_ERROR_INSUFFICIENT_BUFFER;
      std::memcpy(Value, atr.data(), atr.size());
      *Length = static_cast<DWORD>(atr.size());
      return IFD_SUCCESS;
    }
    case TAG_IFD_SIMULTANEOUS_ACCESS: return giveByte(1, Length, Value);
    case TAG_IFD_THREAD_SAFE: return giveByte(0, Length, Value);
    case TAG_IFD_SLOTS_NUMBER: return giveByte(kSlots, Length, Value);
    case TAG_IFD_SLOT_THREAD_SAFE: return giveByte(1, Length, Value);
    case TAG_IFD_POLLING_THREAD_KILLABLE: return giveByte(0, Length, Value);
    case TAG_IFD_POLLING_THREAD_WITH_TIMEOUT: return giveValue<Poll>(&waitForCard, Length, Value);
    case TAG_IFD_STOP_POLLING_THREAD: return giveValue<Stop>(&stopWaiting, Length, Value);
    default: return IFD_ERROR_TAG;
  }
}

RESPONSECODE IFDHSetCapabilities(DWORD Lun, DWORD, DWORD, PUCHAR) {
  return slotOf(Lun) ? IFD_NOT_SUPPORTED : IFD_NO_SUCH_DEVICE;
}

// The virtual card speaks T=1 and takes any parameters.
RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR, UCHAR, UCHAR, UCHAR) {
  if (!slotOf(Lun)) return IFD_NO_SUCH_DEVICE;
  return Protocol == SCARD_PROTOCOL_T0 || Protocol == SCARD_PROTOCOL_T1 ? IFD_SUCCESS : IFD_PROTOCOL_NOT_SUPPORTED;
}

RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength) {
  auto* slot = slotOf(Lun);
  if (!slot) return IFD_NO_SUCH_DEVICE;
  const DWORD capacity = AtrLength ? *AtrLength : 0;
  if (AtrLength) *AtrLength = 0;
  uint8_t word = 0;
  switch (Action) {
    case IFD_POWER_UP: word = ifdvcard::kPowerOn; break;
    case IFD_RESET: word = ifdvcard::kReset; break;
    case IFD_POWER_DOWN: word = ifdvcard::kPowerOff; break;
    default: return IFD_NOT_SUPPORTED;
  }
  if (!slot->present()) return IFD_ERROR_POWER_ACTION;
  std::vector<uint8_t> atr;
  if (!slot->power(word, &atr)) return IFD_ERROR_POWER_ACTION;
  if (word == ifdvcard::kPowerOff) return IFD_SUCCESS;
  if (!Atr || atr.size() > capacity || atr.size() > MAX_ATR_SIZE) return IFD_ERROR_POWER_ACTION;
  std::memcpy(Atr, atr.data(), atr.size());
  *AtrLength = static_cast<DWORD>(atr.size());
  return IFD_SUCCESS;
}

RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER SendPci, PUCHAR TxBuffer, DWORD TxLength, PUCHAR RxBuffer,
                               PDWORD RxLength, PSCARD_IO_HEADER RecvPci) {
  auto* slot = slotOf(Lun);
  if (!slot) return IFD_NO_SUCH_DEVICE;
  if (!RxLength) return IFD_COMMUNICATION_ERROR;
  const DWORD capacity = *RxLength;
  *RxLength = 0;
  if (!TxBuffer || !RxBuffer) return IFD_COMMUNICATION_ERROR;
  size_t got = 0;
  if (!slot->exchange(TxBuffer, TxLength, RxBuffer, capacity, &got))
    return slot->present() ? IFD_COMMUNICATION_ERROR : IFD_ICC_NOT_PRESENT;
  *RxLength = static_cast<DWORD>(got);
  if (RecvPci) *RecvPci = SendPci;
  return IFD_SUCCESS;
}

RESPONSECODE IFDHControl(DWORD Lun, DWORD, PUCHAR, DWORD, PUCHAR, DWORD, LPDWORD pdwBytesReturned) {
  if (pdwBytesReturned) *pdwBytesReturned = 0;
  return slotOf(Lun) ? IFD_ERROR_NOT_SUPPORTED : IFD_NO_SUCH_DEVICE;
}

RESPONSECODE IFDHICCPresence(DWORD Lun) {
  auto* slot = slotOf(Lun);
  if (!slot) return IFD_NO_SUCH_DEVICE;
  return slot->present() ? IFD_ICC_PRESENT : IFD_ICC_NOT_PRESENT;
}

}  // extern "C"
