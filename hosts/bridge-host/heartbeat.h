// While a request runs (a window may wait minutes for the customer), the host
// tells the browser every few seconds that it is alive, so that the relay can
// tell a long window from a host that hangs or was stopped.
//
//   {"alive": true}     the request before it still runs
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "message_frames.h"

namespace bridge {

inline constexpr std::chrono::milliseconds kHeartbeatEvery{5000};

class Heartbeat {
 public:
  Heartbeat(FrameChannel& channel, std::chrono::milliseconds every = kHeartbeatEvery);
  Heartbeat(const Heartbeat&) = delete;
  Heartbeat& operator=(const Heartbeat&) = delete;
  ~Heartbeat();

  // Around each request: a request that runs a whole period gets a beat per period.
  void begin() {
    ++generation_;
    busy_ = true;
  }
  void end() { busy_ = false; }

 private:
  void run();

  FrameChannel& channel_;
  const std::chrono::milliseconds every_;
  std::atomic<bool> busy_{false};
  std::atomic<unsigned> generation_{0};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace bridge
