// Puts a VirtualCard into a reader inside pcscd: the vpcd driver listens on
// TCP, the kit's own driver on a unix socket; the card connects to it
// (insertion) and answers its messages until the socket closes (removal). The kernel grants the connection from the
// listener's queue even while the driver serves another card, so the card is
// only in once the driver has sent its first message.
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

// The reader's name for a vpcd port ("Virtual PCD 00 00" for the first).
std::string vpcdReaderName(uint16_t port);

// The kit's reader: the socket's path instead of a port.
struct UnixSocket {
  std::string path;
};

class VpcdLink {
 public:
  // How long insert() waits for the driver to connect and talk to the card.
  static constexpr std::chrono::milliseconds kDefaultTakeTimeout{5000};

  VpcdLink(VirtualCard& card, uint16_t port = kVpcdPort0, std::string host = "127.0.0.1",
           std::chrono::milliseconds takeTimeout = kDefaultTakeTimeout);
  VpcdLink(VirtualCard& card, UnixSocket socket, std::chrono::milliseconds takeTimeout = kDefaultTakeTimeout);
  ~VpcdLink();
  VpcdLink(const VpcdLink&) = delete;
  VpcdLink& operator=(const VpcdLink&) = delete;

  // Connects, serves on a thread and returns once the driver has sent its
  // first message. False (and *error, naming the port and who holds it) when
  // vpcd is not listening, closes on us or does not talk to the card in time.
  bool insert(std::string* error = nullptr);
  // The last insert() failed because nothing listened on the port (pcscd
  // may still be loading the driver).
  bool refused() const { return refused_; }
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
  bool connectUnix(std::string* error);
  bool connectBefore(std::chrono::steady_clock::time_point deadline, std::string* error);
  bool waitForDriver(std::chrono::steady_clock::time_point deadline, std::string* error);

  VirtualCard& card_;
  uint16_t port_;
  std::string host_;
  std::string socketPath_;
  std::chrono::milliseconds takeTimeout_;
  bool refused_ = false;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> serving_{false};
  std::atomic<bool> stopping_{false};
  std::mutex stallMu_;
  std::condition_variable stallCv_;
  std::chrono::steady_clock::time_point stallUntil_{};
  std::mutex heardMu_;
  std::condition_variable heardCv_;
  bool heard_ = false;  // the driver has sent a message since the last connect
};

}  // namespace vcard
