#include "card_slot.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ifdvcard {

namespace {

// A card that stops answering for this long is taken as gone; the PIN pad's
// own wait is far shorter.
constexpr int kAnswerTimeoutSeconds = 120;

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

CardSlot::~CardSlot() { close(); }

bool CardSlot::open(const std::string& path) {
  std::lock_guard<std::mutex> lk(io_);
  if (listenFd_ >= 0) return path == path_;
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  struct stat folder {};
  struct stat old {};
  // Only a socket left by an earlier run is replaced, never another file.
  if (lstat(path.c_str(), &old) == 0 && S_ISSOCK(old.st_mode)) unlink(path.c_str());
  if (stat(folderOf(path).c_str(), &folder) != 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(path.c_str(), 0600) != 0 || (folder.st_uid != geteuid() && chown(path.c_str(), folder.st_uid, folder.st_gid) != 0) ||
      listen(fd, 1) != 0) {
    ::close(fd);
    return false;
  }
  path_ = path;
  listenFd_ = fd;
  return true;
}

void CardSlot::close() {
  wake();
  std::lock_guard<std::mutex> lk(io_);
  dropCard();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    unlink(path_.c_str());
  }
  for (int& w : wakeFds_) {
    if (w >= 0) ::close(w);
    w = -1;
  }
}

void CardSlot::dropCard() {
  if (cardFd_ >= 0) ::close(cardFd_);
  cardFd_ = -1;
  atr_.clear();
}

bool CardSlot::present() {
  std::unique_lock<std::mutex> lk(io_, std::try_to_lock);
  if (!lk.owns_lock()) return true;  // an exchange is running: the card is there
  if (cardFd_ < 0) {
    if (listenFd_ < 0) return false;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    timeval limit{kAnswerTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    cardFd_ = fd;
    return true;
  }
  uint8_t byte = 0;
  const ssize_t n = recv(cardFd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    dropCard();
    return false;
  }
  return true;
}

bool CardSlot::send(const uint8_t* bytes, size_t len) {
  if (cardFd_ < 0 || len > 0xFFFF) return false;
  std::vector<uint8_t> frame{static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len & 0xFF)};
  frame.insert(frame.end(), bytes, bytes + len);
  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(cardFd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool CardSlot::receive(std::vector<uint8_t>* bytes) {
  auto readFull = [this](uint8_t* to, size_t len) {
    size_t got = 0;
    while (got < len) {
      const ssize_t n = recv(cardFd_, to + got, len - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  };
  uint8_t head[2];
  if (cardFd_ < 0 || !readFull(head, 2)) return false;
  bytes->resize(static_cast<size_t>(head[0]) << 8 | head[1]);
  return bytes->empty() || readFull(bytes->data(), bytes->size());
}

bool CardSlot::power(uint8_t word, std::vector<uint8_t>* atr) {
  std::lock_guard<std::mutex> lk(io_);
  if (!send(&word, 1)) {
    dropCard();
    return false;
  }
  if (word == kPowerOff) {
    atr_.clear();
    return true;
  }
  const uint8_t getAtr = kGetAtr;
  std::vector<uint8_t> answer;
  if (!send(&getAtr, 1) || !receive(&answer) || answer.empty()) {
    dropCard();
    return false;
  }
  atr_ = answer;
  if (atr) *atr = answer;
  return true;
}

bool CardSlot::exchange(const uint8_t* command, size_t len, uint8_t* answer, size_t capacity, size_t* answerLen) {
  std::lock_guard<std::mutex> lk(io_);
  *answerLen = 0;
  std::vector<uint8_t> reply;
  // A one-byte command would read as a power word: no APDU is that short.
  if (len < 2 || !send(command, len) || !receive(&reply)) {
    if (len >= 2) dropCard();
    return false;
  }
  if (reply.size() > capacity) return false;
  std::memcpy(answer, reply.data(), reply.size());
  *answerLen = reply.size();
  return true;
}

void CardSlot::waitForChange(int timeoutMs) {
  pollfd fds[2] = {{wakeFds_[0], POLLIN, 0}, {-1, 0, 0}};
  const int card = cardFd_;
  if (card >= 0) {
    fds[1] = {card, POLLRDHUP, 0};
  } else {
    fds[1] = {listenFd_, POLLIN, 0};
  }
  if (poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
    uint8_t drain[16];
    while (read(wakeFds_[0], drain, sizeof drain) > 0) {
    }
  }
}

void CardSlot::wake() {
  if (wakeFds_[1] >= 0) {
    const uint8_t one = 1;
    const ssize_t ignored = write(wakeFds_[1], &one, 1);
    (void)ignored;
  }
}

}  // namespace ifdvcard
