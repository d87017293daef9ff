/*
 * Puts a virtual card into a vpcd reader and watches pcscd until the change shows. TestCard acts
 * on its link and then calls waitForCard, because the link's own state runs ahead of what pcscd
 * reports. Each query opens a PC/SC context of its own and releases it on return.
 */
#include "testsupport.h"

#include <winscard.h>

#include <stdexcept>

namespace vcard::testsupport {

std::string profilePath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return std::string(VCARD_PROFILE_DIR) + "/" + name + ".conf";
}

CardProfile namedProfile(const std::string& name) {
  std::string error;
  auto p = loadProfile(profilePath(name), &error);
  if (!p) throw std::runtime_error(error);
  return *p;
}

// card_ is declared before link_, so it exists when the link is built on it and outlives it.
TestCard::TestCard(const std::string& profileName, uint16_t port)
    : card_(namedProfile(profileName)), link_(card_, port) {}

// Waits two seconds at most and ignores the result.
TestCard::~TestCard() {
  if (link_.inserted()) remove(std::chrono::seconds(2));
}

bool TestCard::insert(std::chrono::milliseconds timeout) {
  // A card pulled just before is still "present" until pcscd's next poll;
  // connecting now would only queue behind the old, closed link.
  if (!waitForCard(readerName(), false, timeout)) return false;
  return link_.insert() && waitForCard(readerName(), true, timeout);
}

bool TestCard::remove(std::chrono::milliseconds timeout) {
  link_.remove();
  return waitForCard(readerName(), false, timeout);
}

// Any port other than kVpcdPort1 counts as reader 0.
std::string TestCard::readerName() const { return link_.port() == kVpcdPort1 ? kReader1 : kReader0; }

namespace {

struct Context {
  SCARDCONTEXT h = 0;
  bool ok = false;
  Context() { ok = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &h) == SCARD_S_SUCCESS; }
  ~Context() {
    if (ok) SCardReleaseContext(h);
  }
};

}  // namespace

std::vector<std::string> listReaders() {
  Context ctx;
  std::vector<std::string> names;
  if (!ctx.ok) return names;
  DWORD len = 0;
  // The first call only asks for the length, the second fills the buffer.
  if (SCardListReaders(ctx.h, nullptr, nullptr, &len) != SCARD_S_SUCCESS) return names;
  std::string buf(len, '\0');
  if (SCardListReaders(ctx.h, nullptr, buf.data(), &len) != SCARD_S_SUCCESS) return names;
  // Names are zero-terminated one after another and an empty one ends the list: "A\0B\0\0" gives A
  // and B.
  for (size_t pos = 0; pos < buf.size() && buf[pos] != '\0';) {
    std::string name(buf.c_str() + pos);
    pos += name.size() + 1;
    names.push_back(name);
  }
  return names;
}

bool readerListed(const std::string& name) {
  for (const auto& n : listReaders())
    if (n == name) return true;
  return false;
}

bool waitForCard(const std::string& readerName, bool present, std::chrono::milliseconds timeout) {
  Context ctx;
  if (!ctx.ok) return false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  SCARD_READERSTATE rs{};
  rs.szReader = readerName.c_str();
  // UNAWARE makes the first call return the current state at once.
  rs.dwCurrentState = SCARD_STATE_UNAWARE;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative count would turn into a huge unsigned timeout.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    LONG rv = SCardGetStatusChange(ctx.h, static_cast<DWORD>(left.count()), &rs, 1);
    if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT) return false;
    bool has = (rs.dwEventState & SCARD_STATE_PRESENT) != 0;
    if (rv == SCARD_S_SUCCESS && has == present) return true;
    if (rv == SCARD_E_TIMEOUT || left.count() == 0) return false;
    // Handing back the state just seen makes the next call sleep until something differs from it.
    rs.dwCurrentState = rs.dwEventState & ~SCARD_STATE_CHANGED;
  }
}

}  // namespace vcard::testsupport
