/*
 * Moves length-prefixed messages over a pair of pipe descriptors. Reading takes the length first,
 * then the body, and sorts the result into a frame status. Writing sends both parts under one
 * lock, so that threads sharing the channel cannot mix their frames. Both rest on loops that carry
 * on after short transfers and interrupted calls.
 */
#include "message_frames.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace bridge {
namespace {

// Reads exactly n bytes into buffer (nullptr: reads and drops them). Returns
// the bytes read before the end or a failure.
std::size_t readFully(int fd, char* buffer, std::size_t n) {
  char scratch[4096];
  std::size_t done = 0;
  while (done < n) {
    char* into = buffer ? buffer + done : scratch;
    // Dropped bytes pass through scratch in pieces: 10000 bytes take 4096, 4096 and 1808 when each
    // read is full.
    const std::size_t want = buffer ? n - done : std::min(n - done, sizeof scratch);
    const ssize_t got = ::read(fd, into, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool writeFully(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

Frame FrameChannel::read(std::size_t limit) {
  Frame frame;
  uint32_t length = 0;
  const std::size_t head = readFully(in_, reinterpret_cast<char*>(&length), sizeof length);
  if (head == 0) return frame;  // End
  // One to three bytes of a length mean that the pipe ended inside a frame.
  if (head < sizeof length) {
    frame.status = Frame::Broken;
    return frame;
  }
  frame.declared = length;
  if (length > limit) {
    // The refused body is still read off, so that the next read starts at a length.
    frame.status = readFully(in_, nullptr, length) == length ? Frame::TooLarge : Frame::Broken;
    return frame;
  }
  frame.body.resize(length);
  if (readFully(in_, frame.body.data(), length) != length) {
    frame.body.clear();
    frame.status = Frame::Broken;
    return frame;
  }
  frame.status = Frame::Message;
  return frame;
}

void FrameChannel::awaitClose(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char scratch[4096];
  for (;;) {
    // Measured against one fixed deadline, so neither interrupts nor incoming data prolong the
    // wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{in_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t got = ::read(in_, scratch, sizeof scratch);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
  }
}

bool FrameChannel::write(const std::string& body) {
  // A bigger body would not fit the 32-bit length.
  if (body.size() > UINT32_MAX) return false;
  const uint32_t length = static_cast<uint32_t>(body.size());
  char head[sizeof length];
  std::memcpy(head, &length, sizeof length);
  std::lock_guard<std::mutex> lock(writing_);
  return writeFully(out_, head, sizeof head) && writeFully(out_, body.data(), body.size());
}

}  // namespace bridge
