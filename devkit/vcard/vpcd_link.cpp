/*
 * Carries a reader driver's messages to one VirtualCard and the answers back, over a TCP or unix
 * stream socket. insert() connects, starts a thread on serve() and blocks in waitForDriver() until
 * that thread reports the first message or the end of the connection. serve() reads
 * length-prefixed messages and passes each to answer(), which writes any reply to the same socket.
 * The two threads meet through heard_ and serving_ under heardMu_, and through the stall deadline
 * under stallMu_. Whoever ends a session joins the thread before closing fd_, because serve() uses
 * the descriptor until it returns.
 */
#include "vpcd_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "port_holders.h"

namespace vcard {

namespace {

// A payload of exactly one byte is read as one of these codes; any other length goes to the card
// as a command.
constexpr uint8_t kPowerOff = 0x00;
constexpr uint8_t kPowerOn = 0x01;
constexpr uint8_t kReset = 0x02;
constexpr uint8_t kGetAtr = 0x04;

// A stream may deliver a message in pieces, so this loops until len bytes are in. False means an
// error or the peer's close, even halfway through a message.
bool readFull(int fd, uint8_t* buf, size_t len) {
  size_t got = 0;
  while (got < len) {
    // Without it the kernel delays our ACK and pcscd's next message waits ~40 ms.
    int one = 1;
    // The kernel can fall back to delayed ACKs by itself, so the option is set again before each
    // recv. On a unix socket the call fails, and the result is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    ssize_t n = recv(fd, buf + got, len - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool writeFull(int fd, const uint8_t* buf, size_t len) {
  size_t sent = 0;
  while (sent < len) {
    // Without MSG_NOSIGNAL, writing to a closed socket raises SIGPIPE, which by default ends the
    // process.
    ssize_t n = send(fd, buf + sent, len - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string vpcdReaderName(uint16_t port) {
  // Port 35964 gives slot 1 and "Virtual PCD 00 01". Port 35973 would give slot 10, which does not
  // fit the single digit appended below.
  const int slot = port - kVpcdPort0;
  if (slot < 0 || slot > 9) return "the vpcd reader on port " + std::to_string(port);
  return "Virtual PCD 00 0" + std::to_string(slot);
}

VpcdLink::VpcdLink(VirtualCard& card, uint16_t port, std::string host, std::chrono::milliseconds takeTimeout)
    : card_(card), port_(port), host_(std::move(host)), takeTimeout_(takeTimeout) {}

VpcdLink::VpcdLink(VirtualCard& card, UnixSocket socket, std::chrono::milliseconds takeTimeout)
    : card_(card), port_(0), socketPath_(std::move(socket.path)), takeTimeout_(takeTimeout) {}

VpcdLink::~VpcdLink() { remove(); }

// The kit's reader takes the connection at once, or there is none yet.
bool VpcdLink::connectUnix(std::string* error) {
  sockaddr_un addr{};
  // An equal length is refused too: the memcpy copies no terminator, so a zero byte of the cleared
  // addr must remain after the path.
  if (socketPath_.size() >= sizeof addr.sun_path) {
    if (error) *error = socketPath_ + ": the path is too long for a socket";
    return false;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // A missing socket file (ENOENT) counts as nobody listening. errno is read before close() can
    // change it.
    refused_ = errno == ECONNREFUSED || errno == ENOENT;
    if (error) *error = socketPath_ + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// A listener whose queue is full drops our SYN and the kernel retries it for
// minutes: the connect has the same deadline as the whole insertion.
bool VpcdLink::connectBefore(std::chrono::steady_clock::time_point deadline, std::string* error) {
  if (!socketPath_.empty()) return connectUnix(error);
  const std::string where = "vpcd " + host_ + ":" + std::to_string(port_) + " (" + vpcdReaderName(port_) + ")";
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  int rc = -1;
  if (fd >= 0 && inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) == 1)
    rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && fd >= 0 && errno == EINPROGRESS) {
    sockaddr_in own{};
    socklen_t ownLen = sizeof own;
    getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLen);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLOUT, 0};
      // The time left is worked out anew each round, so an interrupted poll does not prolong the
      // wait. It is held at 0 because a negative timeout makes poll wait forever.
      int n = poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        if (error)
          *error = where + ": the connection was not taken in " + std::to_string(takeTimeout_.count()) +
                   " ms (the reader's queue is full); " + describePeers(port_, ntohs(own.sin_port));
        close(fd);
        return false;
      }
      // POLLOUT says only that the attempt has ended; SO_ERROR says how. It is copied to errno for
      // the common failure branch below.
      int soError = 0;
      socklen_t len = sizeof soError;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
      errno = soError;
      rc = soError == 0 ? 0 : -1;
      break;
    }
  }
  if (rc != 0) {
    refused_ = errno == ECONNREFUSED;
    if (error) *error = where + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  // Blocking again: the serving thread reads and writes whole messages.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  return true;
}

bool VpcdLink::waitForDriver(std::chrono::steady_clock::time_point deadline, std::string* error) {
  {
    std::unique_lock<std::mutex> lk(heardMu_);
    // The end of serve() also wakes this wait, so a closed connection is reported without sitting
    // out the deadline. A session that was heard and then ended still counts as taken.
    if (heardCv_.wait_until(lk, deadline, [this] { return heard_ || !serving_; }) && heard_) return true;
  }
  sockaddr_in own{};
  socklen_t len = sizeof own;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &len);
  const bool tcp = socketPath_.empty();
  const std::string where =
      tcp ? "vpcd " + host_ + ":" + std::to_string(port_) + " (" + vpcdReaderName(port_) + ")" : socketPath_;
  // serving_ has to be read before remove() below, which ends the thread and so makes it false.
  const std::string why = serving_ ? ": connected, but the reader has not asked for the card in " +
                                         std::to_string(takeTimeout_.count()) + " ms" +
                                         (tcp ? "; " + describePeers(port_, ntohs(own.sin_port)) : std::string())
                                   : ": the reader closed the connection before asking for the card";
  if (error) *error = where + why;
  remove();
  return false;
}

bool VpcdLink::insert(std::string* error) {
  if (inserted()) return true;
  if (thread_.joinable()) thread_.join();  // an earlier session the driver ended
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  refused_ = false;
  const auto deadline = std::chrono::steady_clock::now() + takeTimeout_;
  if (!connectBefore(deadline, error)) return false;
  {
    std::lock_guard<std::mutex> lk(heardMu_);
    // A true left from an earlier session would let waitForDriver() return at once.
    heard_ = false;
  }
  // Both flags are set before the thread starts: remove() leaves stopping_ true, which would end
  // serve() immediately, and waitForDriver() takes a false serving_ for a closed connection.
  stopping_ = false;
  serving_ = true;
  card_.reset();
  thread_ = std::thread([this] { serve(); });
  return waitForDriver(deadline, error);
}

void VpcdLink::remove() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lk(stallMu_);
    // A default time point is already past, so this session's stall does not hold up the next one.
    stallUntil_ = {};
  }
  stallCv_.notify_all();
  // Wakes a recv blocked in serve(). The join then still waits for a command the card is working
  // on, including its own delays.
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
  // The end is replaced, not extended: 3000 ms followed at once by 500 ms holds later messages for
  // about 500 ms.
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
    // The length is big-endian: 01 05 announces 261 bytes.
    size_t len = static_cast<size_t>(head[0]) << 8 | head[1];
    payload.resize(len);
    if (len > 0 && !readFull(fd_, payload.data(), len)) break;
    // Reading without the lock is enough here, as no other thread writes heard_ while this one
    // runs. It is set before the stall, so a stalled card still counts as taken.
    if (!heard_) {
      std::lock_guard<std::mutex> lk(heardMu_);
      heard_ = true;
      heardCv_.notify_all();
    }
    waitOutStall();
    if (len > 1 && card_.leavesNow()) {
      // Pulled out with the command on its way: the driver sees the socket go.
      shutdown(fd_, SHUT_RDWR);
      break;
    }
    // remove() may have cut the stall short; the waiting message then gets no answer.
    if (stopping_ || !answer(payload.data(), len)) break;
  }
  std::lock_guard<std::mutex> lk(heardMu_);
  serving_ = false;
  heardCv_.notify_all();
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
  // An answer of just 90 00 goes out as 00 02 90 00.
  frame.reserve(reply.size() + 2);
  frame.push_back(static_cast<uint8_t>(reply.size() >> 8));
  frame.push_back(static_cast<uint8_t>(reply.size() & 0xFF));
  frame.insert(frame.end(), reply.begin(), reply.end());
  return writeFull(fd_, frame.data(), frame.size());
}

}  // namespace vcard
