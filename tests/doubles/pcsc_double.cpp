#include "pcsc_double.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "virtual_card.h"

namespace pcsc_double {
namespace {

struct Reader {
  std::string name;
  vcard::VirtualCard* card = nullptr;
  unsigned insertions = 0;  // changes when a card goes in, so stale handles see removal
  unsigned resets = 0;      // changes when the card is reset, so stale handles see the reset
  unsigned events = 0;      // the card going in or out, counted as the service does
};

struct Connection {
  SCARDCONTEXT context = 0;
  std::string reader;
  unsigned insertion = 0;
  unsigned reset = 0;
};

struct State {
  std::vector<Reader> readers;
  std::optional<std::string> rawList;
  std::map<SCARDCONTEXT, bool> contexts;
  std::map<SCARDHANDLE, Connection> connections;
  SCARDCONTEXT nextContext = 0x1000;
  SCARDHANDLE nextHandle = 0x2000;
  std::map<Call, std::deque<LONG>> scripted;
  std::map<Call, std::function<void()>> before;
  std::map<Call, int> counts;
  std::optional<std::size_t> truncate;
  AnswerFilter filter;
  std::vector<std::vector<BYTE>> sent;
};

State& state() {
  static State s;
  return s;
}

// The pointer leads into the readers vector, so it must not be kept across setReaders or reset.
Reader* findReader(const char* name) {
  if (!name) return nullptr;
  for (auto& r : state().readers)
    if (r.name == name) return &r;
  return nullptr;
}

// Counts the call; returns a scripted result if one is queued.
std::optional<LONG> enter(Call call) {
  auto& s = state();
  ++s.counts[call];
  if (auto found = s.before.find(call); found != s.before.end()) {
    const std::function<void()> action = std::move(found->second);
    s.before.erase(found);
    action();
  }
  auto& queue = s.scripted[call];
  if (queue.empty()) return std::nullopt;
  const LONG code = queue.front();
  queue.pop_front();
  return code;
}

bool validContext(SCARDCONTEXT context) { return state().contexts.count(context) != 0; }

}  // namespace

void reset() {
  // Open contexts and connections go too, and their numbering restarts, so a value kept from
  // before may later name a new one.
  state() = State{};
  setReaders({kReader0, kReader1});
}

void setReaders(const std::vector<std::string>& names) {
  auto& s = state();
  s.readers.clear();
  for (const auto& n : names) s.readers.push_back(Reader{n, nullptr, 0, 0, 0});
  s.rawList.reset();
}

void setRawReaderList(const std::string& bytes) { state().rawList = bytes; }

void insertCard(const std::string& reader, vcard::VirtualCard* card) {
  if (auto* r = findReader(reader.c_str())) {
    if (r->card || card) ++r->events;
    r->card = card;
    ++r->insertions;
    if (card) card->reset();
  }
}

void removeCard(const std::string& reader) {
  if (auto* r = findReader(reader.c_str()); r && r->card) {
    r->card = nullptr;
    ++r->events;
  }
}

void resetCard(const std::string& reader) {
  if (auto* r = findReader(reader.c_str()); r && r->card) {
    ++r->resets;
    r->card->reset();
  }
}

std::size_t openHandles() { return state().connections.size(); }

void failNext(Call call, LONG code) { state().scripted[call].push_back(code); }
void beforeNext(Call call, std::function<void()> action) { state().before[call] = std::move(action); }
void truncateNextResponse(std::size_t n) { state().truncate = n; }
void filterAnswers(AnswerFilter filter) { state().filter = std::move(filter); }
int calls(Call call) { return state().counts[call]; }
const std::vector<std::vector<BYTE>>& sentCommands() { return state().sent; }

}  // namespace pcsc_double

using namespace pcsc_double;

extern "C" {

LONG SCardEstablishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
  if (auto code = enter(Call::Establish)) return *code;
  if (!context) return SCARD_E_INVALID_PARAMETER;
  auto& s = state();
  *context = s.nextContext++;
  s.contexts[*context] = true;
  return SCARD_S_SUCCESS;
}

LONG SCardReleaseContext(SCARDCONTEXT context) {
  if (auto code = enter(Call::Release)) return *code;
  auto& s = state();
  if (!s.contexts.erase(context)) return SCARD_E_INVALID_HANDLE;
  std::erase_if(s.connections, [context](const auto& entry) { return entry.second.context == context; });
  return SCARD_S_SUCCESS;
}

LONG SCardListReaders(SCARDCONTEXT context, LPCSTR, LPSTR list, LPDWORD length) {
  if (auto code = enter(Call::ListReaders)) return *code;
  if (!validContext(context)) return SCARD_E_INVALID_HANDLE;
  auto& s = state();
  std::string multi;
  if (s.rawList) {
    multi = *s.rawList;
  } else {
    if (s.readers.empty()) return SCARD_E_NO_READERS_AVAILABLE;
    // Each name ends in a NUL and one more closes the list: the two default names of 17 characters
    // give 18 + 18 + 1 = 37 bytes.
    for (const auto& r : s.readers) multi += r.name + '\0';
    multi += '\0';
  }
  if (!length) return SCARD_E_INVALID_PARAMETER;
  // A null list asks for the size alone, so a caller can allocate that much and call again.
  if (list) {
    if (*length < multi.size()) return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(list, multi.data(), multi.size());
  }
  *length = static_cast<DWORD>(multi.size());
  return SCARD_S_SUCCESS;
}

// Answers at once: with the readers' states when one differs from what the
// caller knew, else with the time-out the caller's wait would have ended in.
// The card events' count is in the high 16 bits, as the service has it; the
// service's reader-list entry has the count of readers there.
LONG SCardGetStatusChange(SCARDCONTEXT context, DWORD, SCARD_READERSTATE* states, DWORD count) {
  if (auto code = enter(Call::GetStatusChange)) return *code;
  if (!validContext(context)) return SCARD_E_INVALID_HANDLE;
  bool changed = false;
  for (DWORD i = 0; i < count; ++i) {
    if (states[i].szReader && std::strcmp(states[i].szReader, "\\\\?PnP?\\Notification") == 0) {
      DWORD now = static_cast<DWORD>(state().readers.size()) << 16;
      if ((states[i].dwCurrentState >> 16) != (now >> 16)) now |= SCARD_STATE_CHANGED;
      states[i].dwEventState = now;
      changed = changed || (now & SCARD_STATE_CHANGED);
      continue;
    }
    Reader* r = findReader(states[i].szReader);
    if (!r) return SCARD_E_UNKNOWN_READER;
    DWORD now = (r->card ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY) | (static_cast<DWORD>(r->events & 0xFFFF) << 16);
    const DWORD known = states[i].dwCurrentState;
    if ((known & (SCARD_STATE_PRESENT | SCARD_STATE_EMPTY)) != (now & (SCARD_STATE_PRESENT | SCARD_STATE_EMPTY)) ||
        (known >> 16) != (now >> 16))
      now |= SCARD_STATE_CHANGED;
    changed = changed || (now & SCARD_STATE_CHANGED);
    states[i].dwEventState = now;
    if (r->card) {
      const auto atr = r->card->atr();
      states[i].cbAtr = static_cast<DWORD>(std::min(atr.size(), sizeof states[i].rgbAtr));
      std::memcpy(states[i].rgbAtr, atr.data(), states[i].cbAtr);
    } else {
      states[i].cbAtr = 0;
    }
  }
  return changed ? SCARD_S_SUCCESS : SCARD_E_TIMEOUT;
}

LONG SCardCancel(SCARDCONTEXT context) {
  if (auto code = enter(Call::Cancel)) return *code;
  return validContext(context) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG SCardConnect(SCARDCONTEXT context, LPCSTR reader, DWORD, DWORD protocols, LPSCARDHANDLE card, LPDWORD active) {
  if (auto code = enter(Call::Connect)) return *code;
  if (!validContext(context)) return SCARD_E_INVALID_HANDLE;
  Reader* r = findReader(reader);
  if (!r) return SCARD_E_UNKNOWN_READER;
  if (!r->card) return SCARD_E_NO_SMARTCARD;
  if (!(protocols & SCARD_PROTOCOL_T1)) return SCARD_E_PROTO_MISMATCH;
  auto& s = state();
  for (const auto& [handle, c] : s.connections)
    if (c.reader == r->name) return SCARD_E_SHARING_VIOLATION;
  *card = s.nextHandle++;
  s.connections[*card] = Connection{context, r->name, r->insertions, r->resets};
  *active = SCARD_PROTOCOL_T1;
  return SCARD_S_SUCCESS;
}

LONG SCardDisconnect(SCARDHANDLE card, DWORD) {
  if (auto code = enter(Call::Disconnect)) return *code;
  return state().connections.erase(card) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST*, LPCBYTE send, DWORD sendLength, SCARD_IO_REQUEST*,
                   LPBYTE receive, LPDWORD receiveLength) {
  if (auto code = enter(Call::Transmit)) return *code;
  auto& s = state();
  auto it = s.connections.find(card);
  if (it == s.connections.end()) return SCARD_E_INVALID_HANDLE;
  Reader* r = findReader(it->second.reader.c_str());
  if (!r || !r->card || r->insertions != it->second.insertion) return SCARD_W_REMOVED_CARD;
  if (r->resets != it->second.reset) return SCARD_W_RESET_CARD;
  std::vector<BYTE> command(send, send + sendLength);
  s.sent.push_back(command);
  auto answer = r->card->process(command);
  if (s.truncate) {
    answer.resize(std::min(answer.size(), *s.truncate));
    s.truncate.reset();
  }
  if (s.filter)
    if (const LONG code = s.filter(command, answer); code != SCARD_S_SUCCESS) return code;
  if (answer.size() > *receiveLength) return SCARD_E_INSUFFICIENT_BUFFER;
  std::memcpy(receive, answer.data(), answer.size());
  *receiveLength = static_cast<DWORD>(answer.size());
  return SCARD_S_SUCCESS;
}

// Only the state and the protocol: the module asks nothing else.
LONG SCardStatus(SCARDHANDLE card, LPSTR, LPDWORD, LPDWORD stateOut, LPDWORD protocol, LPBYTE, LPDWORD) {
  if (auto code = enter(Call::Status)) return *code;
  auto& s = state();
  auto it = s.connections.find(card);
  if (it == s.connections.end()) return SCARD_E_INVALID_HANDLE;
  Reader* r = findReader(it->second.reader.c_str());
  if (!r) return SCARD_E_READER_UNAVAILABLE;
  if (!r->card || r->insertions != it->second.insertion) return SCARD_W_REMOVED_CARD;
  if (r->resets != it->second.reset) return SCARD_W_RESET_CARD;
  if (stateOut) *stateOut = SCARD_PRESENT | SCARD_POWERED | SCARD_SPECIFIC;
  if (protocol) *protocol = SCARD_PROTOCOL_T1;
  return SCARD_S_SUCCESS;
}

// The service's words for a code: the code itself is enough for a test.
const char* pcsc_stringify_error(const LONG code) {
  static thread_local char text[32];
  std::snprintf(text, sizeof text, "PC/SC code 0x%08lX", static_cast<unsigned long>(code));
  return text;
}

}  // extern "C"
