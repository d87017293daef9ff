// One slot of the virtual reader: a unix socket in the kit's folder that the
// virtual card connects to (insertion) and leaves (removal). Messages both
// ways are a two-byte big-endian length and the bytes; a one-byte message
// from the reader is a power word (kPowerOff, kPowerOn, kReset, kGetAtr).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ifdvcard {

inline constexpr uint8_t kPowerOff = 0x00;
inline constexpr uint8_t kPowerOn = 0x01;
inline constexpr uint8_t kReset = 0x02;
inline constexpr uint8_t kGetAtr = 0x04;

class CardSlot {
 public:
  CardSlot() = default;
  ~CardSlot();
  CardSlot(const CardSlot&) = delete;
  CardSlot& operator=(const CardSlot&) = delete;

  // Listens on path (replacing a stale socket there); the socket file gets
  // the owner of its folder and mode 0600, so only the kit's user reaches it.
  bool open(const std::string& path);
  // Stops listening, drops the card and removes the socket file.
  void close();

  // Takes a waiting card, notices one that left. Never blocks: while an
  // exchange runs the card counts as present.
  bool present();
  // Power word; for kPowerOn/kReset the ATR after it. False when the card is gone.
  bool power(uint8_t word, std::vector<uint8_t>* atr);
  // One command and its answer. False when the card is gone or the answer
  // does not fit in capacity.
  bool exchange(const uint8_t* command, size_t len, uint8_t* answer, size_t capacity, size_t* answerLen);

  // Waits up to timeoutMs for a card to arrive or leave, or for wake().
  void waitForChange(int timeoutMs);
  void wake();

  const std::vector<uint8_t>& atr() const { return atr_; }

 private:
  bool send(const uint8_t* bytes, size_t len);
  bool receive(std::vector<uint8_t>* bytes);
  void dropCard();

  std::mutex io_;
  std::atomic<int> listenFd_{-1};
  std::atomic<int> cardFd_{-1};
  int wakeFds_[2] = {-1, -1};
  std::string path_;
  std::vector<uint8_t> atr_;
};

}  // namespace ifdvcard
