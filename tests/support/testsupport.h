// What integration tests need around the real pcscd: a virtual card from a
// shipped profile, put into a vpcd reader, and waits on the reader's state.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "virtual_card.h"
#include "vpcd_link.h"

namespace vcard::testsupport {

inline constexpr const char* kReader0 = "Virtual PCD 00 00";
inline constexpr const char* kReader1 = "Virtual PCD 00 01";

// "default" -> <profile dir>/default.conf; a name with a '/' is taken as a path.
std::string profilePath(const std::string& name);
// Throws std::runtime_error with the loader's message.
CardProfile namedProfile(const std::string& name);

// A card and its vpcd link, removed on destruction.
class TestCard {
 public:
  explicit TestCard(const std::string& profileName, uint16_t port = kVpcdPort0);
  ~TestCard();  // removes the card and waits until pcscd has seen it go
  TestCard(const TestCard&) = delete;
  TestCard& operator=(const TestCard&) = delete;
  VirtualCard& card() { return card_; }
  VpcdLink& link() { return link_; }
  // Insert and wait until pcscd sees the card; false on failure or timeout.
  bool insert(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool remove(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The card is pulled out as the k-th command from now arrives (0 disarms);
  // insert() puts it back.
  void leaveAtCommand(int k) { card_.leaveAtCommand(k); }
  std::string readerName() const;

 private:
  VirtualCard card_;
  VpcdLink link_;
};

// Reader names pcscd lists now (empty when there is no pcscd or no reader).
std::vector<std::string> listReaders();
bool readerListed(const std::string& name);
// Waits with SCardGetStatusChange until the reader shows a card (present) or
// none (!present). pcscd only notices vpcd changes at its next poll.
bool waitForCard(const std::string& readerName, bool present, std::chrono::milliseconds timeout);

}  // namespace vcard::testsupport
