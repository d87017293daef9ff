// The browsers' native-messaging frames: a 32-bit length in the machine's
// byte order, then that many bytes of UTF-8 JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace bridge {

struct Frame {
  enum Status {
    Message,   // body holds the message
    End,       // the browser closed the pipe between frames
    TooLarge,  // declared bigger than the limit; its bytes were skipped, the stream goes on
    Broken,    // the pipe ended or failed inside a frame
  };
  Status status = End;
  std::string body;
  uint32_t declared = 0;
};

class FrameChannel {
 public:
  FrameChannel(int in, int out) : in_(in), out_(out) {}
  Frame read(std::size_t limit);
  // Whole frames, from any thread.
  bool write(const std::string& body);
  // After the host's last word: what the browser still sends is dropped until
  // it closes the pipe, at most timeoutMs. A host that ended at once could
  // have its stdin closed under a browser still writing the page's open, and
  // the browser would drop the unread answer as the pipe failed.
  void awaitClose(int timeoutMs);

 private:
  int in_;
  int out_;
  std::mutex writing_;
};

// What the browsers take from a host in one message.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;
// More than any request needs; a page's bigger message is refused whole.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;

}  // namespace bridge
