#include "heartbeat.h"

namespace bridge {

Heartbeat::Heartbeat(FrameChannel& channel, std::chrono::milliseconds every)
    : channel_(channel), every_(every), thread_([this] { run(); }) {}

Heartbeat::~Heartbeat() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  thread_.join();
}

// Wakes once a period; beats when the request it saw at the last wake-up
// is still the one running.
void Heartbeat::run() {
  unsigned seen = generation_;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.wait_for(lock, every_, [this] { return stopping_; })) {
    const unsigned now = generation_;
    if (busy_ && now == seen) channel_.write(R"({"alive":true})");
    seen = now;
  }
}

}  // namespace bridge
