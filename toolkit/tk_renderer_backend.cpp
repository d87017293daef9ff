#include "tk_renderer_backend.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>

#include "clock.h"
#include "tk_launcher_client.h"
#include "tk_protocol.h"
#include "tk_resources.h"

extern char** environ;

namespace tk {

namespace {

namespace fs = std::filesystem;
using protocol::number;

constexpr const char* kProgram = "kel-webatm-dialogs";
constexpr int kRendererFd = 3;

// The error_code form makes a missing or unreadable path count as not executable instead of
// throwing.
bool isExecutable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

const char* colorName(Color c) {
  switch (c) {
    case Color::Red: return "red";
    case Color::Blue: return "blue";
    default: return "default";
  }
}

const char* kindName(ControlKind k) {
  switch (k) {
    case ControlKind::ValueField: return "value";
    case ControlKind::Button: return "button";
    default: return "label";
  }
}

// Real time, apart from the toolkit's current clock, which may be replaced. Reply timeouts and
// show latency are measured with it.
double monotonicNow() {
  static clocks::RealClock clock;
  return clock.now();
}

class RendererPeer;

class RendererBackendImpl final : public RendererBackend, public std::enable_shared_from_this<RendererBackendImpl> {
 public:
  ~RendererBackendImpl() override { disconnect(); }

  // Backend
  std::unique_ptr<WindowPeer> makePeer(Window& window) override;
  void activateApplication() override {
    if (ensureRunning()) send(protocol::message(protocol::Verb::Activate));
  }
  void modalStarted(Window& window) override {
    ensureRunning();
    inModal_ = true;
    modalWindow_ = &window;
  }
  void modalEnded(Window&) override {
    inModal_ = false;
    modalWindow_ = nullptr;
  }
  ModalEvent waitForEvent(Window& window, std::optional<double> deadline) override;
  void prepare() override {
    if (!inModal_) ensureRunning();
  }
  void release() override {
    if (!inModal_) disconnect();
  }

  // RendererBackend
  std::optional<pid_t> rendererPid() const override {
    return fd_ >= 0 ? std::optional<pid_t>(pid_) : std::nullopt;
  }
  std::optional<double> lastShowLatency() const override { return lastShowLatency_; }
  bool sync(double timeoutSeconds) override;
  std::optional<std::vector<DrawnText>> drawnTexts(const Window& window, double timeoutSeconds) override;
  const Window* modalWindow() const override { return modalWindow_; }

  // For the peers.
  // A renderer is running (started now if needed: never inside a modal loop,
  // whose caller must learn that the renderer was lost).
  bool ensureRunning() {
    if (fd_ >= 0) return true;
    if (inModal_) return false;
    start();
    return fd_ >= 0;
  }
  int generation() const { return generation_; }
  bool running() const { return fd_ >= 0; }
  int newWindowId() { return nextWindowId_++; }
  void send(const std::vector<std::string>& fields);
  void showSent(int windowId) { showSent_[windowId] = monotonicNow(); }

 private:
  void start();
  void disconnect();
  // Reads what is there, waiting up to timeoutMs (-1: forever); false once
  // the renderer is gone.
  bool readSome(int timeoutMs);
  void note(const std::vector<std::string>& message);

  int fd_ = -1;
  pid_t pid_ = -1;
  bool ownChild_ = false;
  int generation_ = 0;
  int nextWindowId_ = 1;
  bool inModal_ = false;
  const Window* modalWindow_ = nullptr;
  std::string inbuf_;
  std::deque<std::vector<std::string>> inbox_;
  // Times of show requests not yet answered by a mapped message, by window id.
  std::map<int, double> showSent_;
  std::optional<double> lastShowLatency_;
  int pingSeq_ = 0;
  int lastPong_ = 0;
  std::optional<std::vector<std::string>> extents_;  // the answer awaited
};

// Mirrors one window in the renderer; replays the whole window when the
// renderer was started again since it was last sent.
class RendererPeer final : public WindowPeer {
 public:
  RendererPeer(std::shared_ptr<RendererBackendImpl> backend, Window& window)
      : keepAlive_(std::move(backend)), backend_(*keepAlive_), window_(window), id_(backend_.newWindowId()) {
    ready();
  }
  ~RendererPeer() override {
    if (generation_ == backend_.generation()) backend_.send(protocol::message(protocol::Verb::Destroy, {w()}));
  }

  void titleChanged() override {
    if (ready()) sendTitle();
  }
  void controlAdded(const Control& c) override {
    if (ready() && c.index() >= sentControls_) sendControl(c);  // a replay may have sent it
  }
  void controlChanged(const Control& c) override {
    // A change made while the window is being added (before controlAdded)
    // is sent with it.
    if (c.index() < sentControls_ && ready()) sendState(c);
  }
  void focusChanged() override {
    if (ready()) sendFocus();
  }
  void shown() override {
    if (!ready()) return;
    backend_.showSent(id_);
    backend_.send(protocol::message(protocol::Verb::Show, {w()}));
  }
  void hidden() override {
    // Only the renderer that has the window can hide it; starting a new one
    // for that (after a lost renderer or display) would only meet the next
    // window with a renderer started for nothing, perhaps on a display gone.
    if (generation_ == backend_.generation() && backend_.running()) backend_.send(protocol::message(protocol::Verb::Hide, {w()}));
  }

  int id() const { return id_; }

 private:
  std::string w() const { return std::to_string(id_); }

  bool ready() {
    if (!backend_.ensureRunning()) return false;
    if (generation_ != backend_.generation()) replay();
    return true;
  }
  void replay() {
    generation_ = backend_.generation();
    sentControls_ = 0;
    Rect r = window_.contentRect();
    backend_.send(protocol::message(protocol::Verb::Window, {w(), number(r.x), number(r.y), number(r.width), number(r.height)}));
    sendTitle();
    for (const auto& c : window_.controls())
      if (c->index() >= sentControls_) sendControl(*c);
    sendFocus();
    if (window_.isVisible()) backend_.send(protocol::message(protocol::Verb::Show, {w()}));
  }
  void sendTitle() { backend_.send(protocol::message(protocol::Verb::Title, {w(), window_.title()})); }
  void sendControl(const Control& c) {
    Rect f = c.frame();
    backend_.send(protocol::message(protocol::Verb::Add, {w(), std::to_string(c.index()), kindName(c.kind()), number(f.x),
                                                          number(f.y), number(f.width), number(f.height)}));
    sentControls_ = c.index() + 1;
    sendState(c);
  }
  void sendState(const Control& c) {
    std::string text, image;
    Color color = Color::Default;
    if (auto* field = dynamic_cast<const TextField*>(&c)) {
      text = field->stringValue();
      color = field->textColor();
    } else if (auto* button = dynamic_cast<const Button*>(&c)) {
      text = button->title();
      image = button->imagePath();
    }
    backend_.send(protocol::message(protocol::Verb::Set,
                                    {w(), std::to_string(c.index()), text, c.font().name, number(c.font().size),
                                     colorName(color), c.isEnabled() ? "1" : "0", image, c.accessibleName(),
                                     std::to_string(c.labelledBy()), c.announcesChanges() ? "1" : "0"}));
  }
  void sendFocus() {
    Button* focus = window_.firstResponder();
    backend_.send(protocol::message(protocol::Verb::Focus, {w(), std::to_string(focus ? focus->index() : -1)}));
  }

  std::shared_ptr<RendererBackendImpl> keepAlive_;  // the window may outlive useBackend
  RendererBackendImpl& backend_;
  Window& window_;
  int id_;
  int generation_ = -1;
  int sentControls_ = 0;
};

std::unique_ptr<WindowPeer> RendererBackendImpl::makePeer(Window& window) {
  // A renderer started ahead may have ended since (no display then, say):
  // a new window then gets a new one, not a loss.
  if (fd_ >= 0 && !inModal_) readSome(0);
  return std::make_unique<RendererPeer>(shared_from_this(), window);
}

void RendererBackendImpl::start() {
  ++generation_;  // windows sent to an earlier renderer are sent again
  // A host that starts no program has its launcher start the renderer.
  if (launcher::present()) {
    int fd = -1;
    pid_t pid = -1;
    if (!launcher::askRenderer(&fd, &pid)) return;
    fd_ = fd;
    pid_ = pid;
    ownChild_ = false;
    inbuf_.clear();
    inbox_.clear();
    return;
  }
  std::string program = findRendererProgram();
  if (program.empty()) return;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], kRendererFd);  // dup2 clears close-on-exec
  std::string fdText = std::to_string(kRendererFd);
  char* argv[] = {program.data(), const_cast<char*>("--fd"), fdText.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    return;
  }
  fd_ = sv[0];
  pid_ = pid;
  ownChild_ = true;
  inbuf_.clear();
  inbox_.clear();
}

void RendererBackendImpl::disconnect() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  // It quits on end of file; our own child we make sure of, then reap (the
  // launcher reaps its own).
  int status = 0;
  if (ownChild_ && ::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

// Does nothing without a renderer and reports no failure; callers find out through fd_ at their
// next check.
void RendererBackendImpl::send(const std::vector<std::string>& fields) {
  if (fd_ < 0) return;
  std::string line = protocol::encode(fields);
  size_t done = 0;
  while (done < line.size()) {
    // A stream socket may take part of a line: if 60 of 100 bytes go out, the next round sends
    // from offset 60. MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE
    // that could end the whole process.
    ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      disconnect();
      return;
    }
    done += static_cast<size_t>(n);
  }
}

// True does not mean that a message came: a timeout or an interrupted wait also returns true.
// Callers must therefore check their own condition and time again.
bool RendererBackendImpl::readSome(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int rc = ::poll(&p, 1, timeoutMs);
  if (rc < 0 && errno == EINTR) return true;
  if (rc <= 0) return rc == 0;
  char buf[4096];
  ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    disconnect();
    return false;
  }
  // A read can end in the middle of a line, so the bytes gather in inbuf_ across calls.
  inbuf_.append(buf, static_cast<size_t>(n));
  for (const auto& line : protocol::takeLines(inbuf_)) note(protocol::decode(line));
  return true;
}

// Bookkeeping messages are taken here; events wait in the inbox.
void RendererBackendImpl::note(const std::vector<std::string>& m) {
  namespace f = protocol::field;
  const std::optional<protocol::Verb> verb = protocol::verbOf(m);
  if (!verb) return;
  switch (*verb) {
    case protocol::Verb::Mapped:
      if (auto it = showSent_.find(protocol::toInt(m[f::kWindow])); it != showSent_.end()) {
        lastShowLatency_ = monotonicNow() - it->second;
        showSent_.erase(it);
      }
      break;
    case protocol::Verb::Pong: lastPong_ = protocol::toInt(m[f::kNumber], lastPong_); break;
    case protocol::Verb::Extents:
      if (protocol::toInt(m[f::kSequence]) == pingSeq_) extents_ = m;
      break;
    case protocol::Verb::Press:
    case protocol::Verb::Key: inbox_.push_back(m); break;
    default: break;  // not the toolkit's to take
  }
}

bool RendererBackendImpl::sync(double timeoutSeconds) {
  if (!ensureRunning()) return false;
  int seq = ++pingSeq_;
  send(protocol::message(protocol::Verb::Ping, {std::to_string(seq)}));
  double end = monotonicNow() + timeoutSeconds;
  while (lastPong_ < seq) {
    double left = end - monotonicNow();
    if (left <= 0 || !readSome(static_cast<int>(std::ceil(left * 1000)))) return false;
  }
  return true;
}

std::optional<std::vector<DrawnText>> RendererBackendImpl::drawnTexts(const Window& window, double timeoutSeconds) {
  auto* peer = dynamic_cast<const RendererPeer*>(window.peer());
  if (!peer || !ensureRunning()) return std::nullopt;
  int seq = ++pingSeq_;  // one sequence for pings and measures
  extents_.reset();
  send(protocol::message(protocol::Verb::Measure, {std::to_string(peer->id()), std::to_string(seq)}));
  double end = monotonicNow() + timeoutSeconds;
  while (!extents_) {
    double left = end - monotonicNow();
    if (left <= 0 || !readSome(static_cast<int>(std::ceil(left * 1000)))) return std::nullopt;
  }
  std::vector<DrawnText> texts;
  const auto& m = *extents_;
  for (size_t i = protocol::field::extents::kFirst; i + protocol::field::extents::kPerControl <= m.size();
       i += protocol::field::extents::kPerControl) {
    DrawnText t;
    t.control = protocol::toInt(m[i]);
    t.text = {protocol::toNumber(m[i + 1]), protocol::toNumber(m[i + 2]), protocol::toNumber(m[i + 3]),
              protocol::toNumber(m[i + 4])};
    t.fontSize = protocol::toNumber(m[i + 5]);
    texts.push_back(t);
  }
  extents_.reset();
  return texts;
}

ModalEvent RendererBackendImpl::waitForEvent(Window& window, std::optional<double> deadline) {
  auto* peer = dynamic_cast<RendererPeer*>(window.peer());
  const std::string id = peer ? std::to_string(peer->id()) : std::string();
  ModalEvent event;
  while (true) {
    while (!inbox_.empty()) {
      auto m = std::move(inbox_.front());
      inbox_.pop_front();
      namespace f = protocol::field;
      if (m[f::kWindow] != id) continue;  // another window's: dropped
      if (protocol::verbOf(m) == protocol::Verb::Press) {
        event.type = ModalEvent::Type::ButtonPress;
        event.controlIndex = protocol::toInt(m[f::kControl]);
        return event;
      }
      event.type = ModalEvent::Type::KeyDown;
      event.key.keyCode = protocol::toInt(m[f::key::kCode]);
      event.key.characters = m.size() > f::key::kText ? m[f::key::kText] : std::string();
      return event;
    }
    if (fd_ < 0) {
      event.type = ModalEvent::Type::RendererLost;
      return event;
    }
    int timeoutMs = -1;
    if (deadline) {
      double left = *deadline - clocks::currentClock().now();
      if (left <= 0) {
        event.type = ModalEvent::Type::Deadline;
        return event;
      }
      timeoutMs = static_cast<int>(std::ceil(left * 1000));
    }
    readSome(timeoutMs);
  }
}

}  // namespace

std::string findRendererProgram() {
  // A path set in the environment is final: if it is not executable the result is empty, and the
  // folders below are not searched.
  if (const char* env = std::getenv("KELWEBATM_RENDERER"); env && *env) return isExecutable(env) ? env : "";
  fs::path dir = moduleDirectory();
  for (const fs::path& candidate : {dir / kProgram, dir / ".." / "toolkit" / "renderer" / kProgram})
    if (isExecutable(candidate)) return fs::weakly_canonical(candidate).string();
  return {};
}

std::shared_ptr<RendererBackend> makeRendererBackend() { return std::make_shared<RendererBackendImpl>(); }

}  // namespace tk
