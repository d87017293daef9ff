// The readers watched for a host that tells its page when a card goes in or
// out and when a reader comes or goes. It has a PC/SC context and a thread of
// its own, and touches nothing of the card context: the page's calls run on
// beside it, neither waiting for the other.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pcsc_calls.h"

namespace pcsc {

struct ReaderEvent {
  enum class Kind { CardInserted, CardRemoved, ReadersChanged };
  Kind kind;
  std::string reader;                // the reader whose card moved, or that came or went
  std::vector<std::string> readers;  // ReadersChanged: the readers attached now
};

// What one reader looked like at the last look.
struct ReaderSeen {
  std::string name;
  bool present = false;
  uint32_t events = 0;  // the service's count of the reader's card events
  uint32_t state = 0;   // the service's whole state word, handed back at the next look
};

// The events between two looks at the readers, in order: readers gone and
// come first, then each card out, then in. A card pulled and put back
// between the looks is told as both.
std::vector<ReaderEvent> readerEvents(const std::vector<ReaderSeen>& before, const std::vector<ReaderSeen>& now);

// One look at a time, on the caller's thread: what the thread of ReaderWatch
// runs, and what a test steps through.
class ReaderLook {
 public:
  ReaderLook() = default;
  ReaderLook(const ReaderLook&) = delete;
  ReaderLook& operator=(const ReaderLook&) = delete;
  ~ReaderLook();

  // Waits up to waitMs for a change (none on the first look, which only
  // learns the readers) and returns what changed. False when the service
  // could not be asked (no service, context lost): the caller waits a while
  // before the next look, which starts with a new context.
  bool look(uint32_t waitMs, std::vector<ReaderEvent>* events);
  // From another thread: the look waiting now returns at once.
  void cancel();

 private:
  void drop();

  std::mutex contextMutex_;  // guards context_ against cancel() from another thread
  Context context_ = 0;
  bool known_ = false;  // readers_ holds a look
  std::vector<ReaderSeen> readers_;
  uint32_t pnpState_ = 0;
};

class ReaderWatch {
 public:
  using Tell = std::function<void(const ReaderEvent&)>;
  // Starts watching; tell runs on the watch's thread, one event at a time.
  explicit ReaderWatch(Tell tell);
  ReaderWatch(const ReaderWatch&) = delete;
  ReaderWatch& operator=(const ReaderWatch&) = delete;
  // Stops: once it returns, tell runs no more.
  ~ReaderWatch();

 private:
  void run();

  Tell tell_;
  ReaderLook look_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace pcsc
