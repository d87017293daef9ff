// Puts a VirtualCard into a reader inside pcscd: the vpcd driver listens on
// TCP, the kit's own driver on a unix socket; the card connects to it
// (insertion) and answers its messages until the socket closes (removal).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "virtual_card.h"

namespace vcard {

// vpcd reader "Virtual PCD 00 00" listens on the first port, "Virtual PCD 00 01" on the next.
inline constexpr uint16_t kVpcdPort0 = 35963;
inline constexpr uint16_t kVpcdPort1 = 35964;

// The kit's reader: the socket's path instead of a port.
struct UnixSocket {
  std::string path;
};

class VpcdLink {
 public:
  VpcdLink(VirtualCard& card, uint16_t port = kVpcdPort0, std::string host = "127.0.0.1");
  VpcdLink(VirtualCard& card, UnixSocket socket);
  ~VpcdLink();
  VpcdLink(const VpcdLink&) = delete;
  VpcdLink& operator=(const VpcdLink&) = delete;

  // Connects and serves on a thread. False (and *error) when vpcd is not listening.
  bool insert(std::string* error = nullptr);
  // Closes the socket: the card is pulled out. Harmless when not inserted.
  void remove();
  bool inserted() const;
  // Stop answering for this long (messages wait, then are answered).
  void stall(std::chrono::milliseconds duration);

  uint16_t port() const { return port_; }

 private:
  void serve();
  bool answer(const uint8_t* payload, size_t len);
  void waitOutStall();

  VirtualCard& card_;
  uint16_t port_;
  std::string host_;
  std::string socketPath_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> serving_{false};
  std::atomic<bool> stopping_{false};
  std::mutex stallMu_;
  std::condition_variable stallCv_;
  std::chrono::steady_clock::time_point stallUntil_{};
};

}  // namespace vcard
