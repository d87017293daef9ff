#include "card_reader_watch.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "pcsc_calls.h"

namespace pcsc {
namespace {

constexpr std::chrono::milliseconds kAgainAfterFailure{1000};
// A bound on each wait, so that a stop asked for just before the wait
// began is seen soon even without the service's cancel.
constexpr uint32_t kLongestWaitMs = 1000;

const ReaderSeen* named(const std::vector<ReaderSeen>& readers, const std::string& name) {
  for (const auto& r : readers)
    if (r.name == name) return &r;
  return nullptr;
}

std::vector<std::string> namesOf(const std::vector<ReaderSeen>& readers) {
  std::vector<std::string> names;
  for (const auto& r : readers) names.push_back(r.name);
  return names;
}

// A mute card (no answer to reset) cannot be connected: it counts as none.
bool holdsCard(uint32_t state) { return (state & kStatePresent) != 0 && (state & kStateMute) == 0; }

bool is(CardOutcome outcome, PcscCode code) { return outcome.is(CardOutcome::pcsc(code)); }

}  // namespace

std::vector<ReaderEvent> readerEvents(const std::vector<ReaderSeen>& before, const std::vector<ReaderSeen>& now) {
  std::vector<ReaderEvent> events;
  const std::vector<std::string> attached = namesOf(now);
  for (const auto& r : before)
    if (!named(now, r.name)) events.push_back({ReaderEvent::Kind::ReadersChanged, r.name, attached});
  for (const auto& r : now)
    if (!named(before, r.name)) events.push_back({ReaderEvent::Kind::ReadersChanged, r.name, attached});
  for (const auto& r : now) {
    const ReaderSeen* was = named(before, r.name);
    if (was && was->present && (!r.present || r.events != was->events))
      events.push_back({ReaderEvent::Kind::CardRemoved, r.name, {}});
  }
  for (const auto& r : now) {
    const ReaderSeen* was = named(before, r.name);
    if (was && r.present && (!was->present || r.events != was->events))
      events.push_back({ReaderEvent::Kind::CardInserted, r.name, {}});
  }
  return events;
}

ReaderLook::~ReaderLook() { drop(); }

void ReaderLook::drop() {
  std::lock_guard<std::mutex> lock(contextMutex_);
  if (context_) (void)releaseContext(context_);
  context_ = 0;
  known_ = false;
  readers_.clear();
  pnpState_ = 0;
}

void ReaderLook::cancel() {
  std::lock_guard<std::mutex> lock(contextMutex_);
  if (context_) (void)pcsc::cancel(context_);
}

bool ReaderLook::look(uint32_t waitMs, std::vector<ReaderEvent>* events) {
  Context context = 0;
  {
    std::lock_guard<std::mutex> lock(contextMutex_);
    if (!context_) {
      if (!establishContext(&context).ok()) return false;
      context_ = context;
    }
    context = context_;
  }

  char list[4096];
  std::memset(list, 0, sizeof list);
  std::size_t length = 0;
  std::vector<std::string> names;
  const CardOutcome listed = listReaders(context, list, &length);
  if (listed.ok()) {
    for (std::size_t i = 0; i < length && list[i] != '\0';) {
      const std::string name(list + i, strnlen(list + i, length - i));
      names.push_back(name);
      i += name.size() + 1;
    }
  } else if (!is(listed, PcscCode::NoReadersAvailable)) {
    drop();
    return false;
  }

  // What each reader was at the last look, handed back so that the wait
  // ends only on a change; a reader new to us answers at once.
  std::vector<ReaderWait> states(names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ReaderSeen* was = named(readers_, names[i]);
    states[i] = {names[i].c_str(), was ? was->state : kStateUnaware};
  }
  ReaderWait& pnp = states.back();
  pnp = {kReadersAddedOrRemoved, pnpState_};

  const CardOutcome waited = waitForChange(context, std::min(waitMs, kLongestWaitMs), states);
  if (is(waited, PcscCode::Timeout) || is(waited, PcscCode::Cancelled)) return true;
  // A reader gone between the list and the wait: the next look lists anew.
  if (is(waited, PcscCode::UnknownReader)) return true;
  if (!waited.ok()) {
    drop();
    return false;
  }

  std::vector<ReaderSeen> now;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const uint32_t state = states[i].event & ~kStateChanged;
    now.push_back({names[i], holdsCard(state), state >> 16, state});
  }
  pnpState_ = pnp.event & ~kStateChanged;
  if (known_) {
    std::vector<ReaderEvent> found = readerEvents(readers_, now);
    events->insert(events->end(), found.begin(), found.end());
  }
  readers_ = std::move(now);
  known_ = true;
  return true;
}

ReaderWatch::ReaderWatch(Tell tell) : tell_(std::move(tell)), thread_([this] { run(); }) {}

ReaderWatch::~ReaderWatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // The service's cancel reaches a wait that has begun; one about to begin
  // is cancelled by the next pass.
  while (!finished_) {
    lock.unlock();
    look_.cancel();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return finished_; });
  }
  lock.unlock();
  thread_.join();
}

void ReaderWatch::run() {
  std::vector<ReaderEvent> events;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    events.clear();
    const bool asked = look_.look(kLongestWaitMs, &events);
    lock.lock();
    for (const auto& e : events) {
      if (stopping_) break;
      tell_(e);
    }
    if (!asked) wake_.wait_for(lock, kAgainAfterFailure, [this] { return stopping_; });
  }
  finished_ = true;
  wake_.notify_all();
}

}  // namespace pcsc
