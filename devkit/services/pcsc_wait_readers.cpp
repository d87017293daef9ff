// pcsc-wait-readers: waits until pcscd lists every named reader, so that the
// service script never guesses with sleeps. Exit 0 when all are there, 1 on timeout.
#include <winscard.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> readers(SCARDCONTEXT ctx) {
  std::vector<std::string> names;
  DWORD len = 0;
  if (SCardListReaders(ctx, nullptr, nullptr, &len) != SCARD_S_SUCCESS) return names;
  std::string buf(len, '\0');
  if (SCardListReaders(ctx, nullptr, buf.data(), &len) != SCARD_S_SUCCESS) return names;
  for (size_t pos = 0; pos < buf.size() && buf[pos] != '\0';) {
    names.emplace_back(buf.c_str() + pos);
    pos += names.back().size() + 1;
  }
  return names;
}

bool allListed(const std::vector<std::string>& want, const std::vector<std::string>& have) {
  for (const auto& w : want) {
    bool found = false;
    for (const auto& h : have) found = found || h == w;
    if (!found) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long timeoutMs = 10000;
  bool quiet = false;
  std::vector<std::string> want;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--timeout" && i + 1 < argc) {
      timeoutMs = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: pcsc-wait-readers [--timeout MS] [--quiet] READER...\n"
                   "Waits until pcscd lists every READER (exact names); exit 0, or 1 on timeout.\n"
                   "With no READER, waits for the two vpcd readers.\n";
      return 0;
    } else {
      want.push_back(a);
    }
  }
  if (want.empty()) want = {"Virtual PCD 00 00", "Virtual PCD 00 01"};

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  SCARDCONTEXT ctx = 0;
  bool haveCtx = false;
  std::vector<std::string> have;
  while (std::chrono::steady_clock::now() < deadline) {
    // pcscd may not be accepting connections yet: retry the context too.
    if (!haveCtx) haveCtx = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx) == SCARD_S_SUCCESS;
    if (haveCtx) {
      have = readers(ctx);
      if (allListed(want, have)) {
        SCardReleaseContext(ctx);
        return 0;
      }
      // A reader appearing is announced on the special \\?PnP?\Notification reader.
      SCARD_READERSTATE rs{};
      rs.szReader = "\\\\?PnP?\\Notification";
      rs.dwCurrentState = static_cast<DWORD>(have.size()) << 16;
      LONG rv = SCardGetStatusChange(ctx, 200, &rs, 1);
      if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT) {
        SCardReleaseContext(ctx);
        haveCtx = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (haveCtx) SCardReleaseContext(ctx);
  if (!quiet) {
    std::cerr << "pcsc-wait-readers: timed out; listed:";
    for (const auto& h : have) std::cerr << " \"" << h << "\"";
    std::cerr << "\n";
  }
  return 1;
}
