#include "vpcd_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vcard {

namespace {

constexpr uint8_t kPowerOff = 0x00;
constexpr uint8_t kPowerOn = 0x01;
constexpr uint8_t kReset = 0x02;
constexpr uint8_t kGetAtr = 0x04;

bool readFull(int fd, uint8_t* buf, size_t len) {
  size_t got = 0;
  while (got < len) {
    // Without it the kernel delays our ACK and pcscd's next message waits ~40 ms.
    int one = 1;
    // The kernel may leave quick-ACK mode by itself, so the option is set again before each recv.
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    ssize_t n = recv(fd, buf + got, len - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed the stream; a message cut short therefore fails as a whole.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool writeFull(int fd, const uint8_t* buf, size_t len) {
  size_t sent = 0;
  while (sent < len) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the process.
    ssize_t n = send(fd, buf + sent, len - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

int connectTcp(const std::string& host, uint16_t port, std::string* error) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (fd < 0 || inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (error) *error = "vpcd " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int connectUnix(const std::string& path, std::string* error) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    if (error) *error = path + ": the path is too long for a socket";
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

VpcdLink::VpcdLink(VirtualCard& card, uint16_t port, std::string host)
    : card_(card), port_(port), host_(std::move(host)) {}

VpcdLink::VpcdLink(VirtualCard& card, UnixSocket socket) : card_(card), port_(0), socketPath_(std::move(socket.path)) {}

VpcdLink::~VpcdLink() { remove(); }

bool VpcdLink::insert(std::string* error) {
  if (inserted()) return true;
  if (thread_.joinable()) thread_.join();  // an earlier session the driver ended
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  const int fd = socketPath_.empty() ? connectTcp(host_, port_, error) : connectUnix(socketPath_, error);
  if (fd < 0) return false;
  fd_ = fd;
  stopping_ = false;
  serving_ = true;
  card_.reset();
  thread_ = std::thread([this] { serve(); });
  return true;
}

void VpcdLink::remove() {
  // Set before the mutex is taken, so a worker in waitOutStall either sees it in its predicate or
  // is already waiting when the notify comes.
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lk(stallMu_);
    stallUntil_ = {};
  }
  stallCv_.notify_all();
  // shutdown wakes a blocked recv but keeps the descriptor number reserved until the worker has
  // gone.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  card_.reset();
}

bool VpcdLink::inserted() const { return serving_; }

void VpcdLink::stall(std::chrono::milliseconds duration) {
  std::lock_guard<std::mutex> lk(stallMu_);
  stallUntil_ = std::chrono::steady_clock::now() + duration;
}

void VpcdLink::waitOutStall() {
  std::unique_lock<std::mutex> lk(stallMu_);
  stallCv_.wait_until(lk, stallUntil_, [this] {
    return stopping_.load() || std::chrono::steady_clock::now() >= stallUntil_;
  });
}

void VpcdLink::serve() {
  std::vector<uint8_t> payload;
  while (!stopping_) {
    uint8_t head[2];
    if (!readFull(fd_, head, 2)) break;
    // The length is big-endian: head bytes 01 04 announce 260 bytes.
    size_t len = static_cast<size_t>(head[0]) << 8 | head[1];
    payload.resize(len);
    if (len > 0 && !readFull(fd_, payload.data(), len)) break;
    waitOutStall();
    // A one-byte message is a control byte, so only longer ones count towards the card's
    // departure.
    if (len > 1 && card_.leavesNow()) {
      // Pulled out with the command on its way: the driver sees the socket go.
      shutdown(fd_, SHUT_RDWR);
      break;
    }
    if (stopping_ || !answer(payload.data(), len)) break;
  }
  // The descriptor stays open here; remove or the next insert closes it after joining.
  serving_ = false;
}

bool VpcdLink::answer(const uint8_t* payload, size_t len) {
  Bytes reply;
  if (len == 1) {
    switch (payload[0]) {
      case kPowerOff:
      case kPowerOn:
      case kReset:
        card_.reset();
        return true;  // no reply expected
      case kGetAtr:
        reply = card_.atr();
        break;
      default:
        return true;  // unknown control byte: ignore
    }
  } else {
    reply = card_.process(Bytes(payload, payload + len));
  }
  // Length and payload in one write: two small writes cost a delayed ACK each time.
  std::vector<uint8_t> frame;
  frame.reserve(reply.size() + 2);
  frame.push_back(static_cast<uint8_t>(reply.size() >> 8));
  frame.push_back(static_cast<uint8_t>(reply.size() & 0xFF));
  frame.insert(frame.end(), reply.begin(), reply.end());
  return writeFull(fd_, frame.data(), frame.size());
}

}  // namespace vcard
