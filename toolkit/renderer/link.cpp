/*
 * Moves messages over one socket: a GLib watch reads bytes into a buffer, and the lines split off
 * it are decoded and handed to the handler, while send writes until the whole line is out. End of
 * stream and errors on either side lead to close, which reports the loss once.
 */
#include "link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tk_protocol.h"

Link::Link(int fd, Handler onMessage, std::function<void()> onClosed)
    : fd_(fd), onMessage_(std::move(onMessage)), onClosed_(std::move(onClosed)) {
  channel_ = g_io_channel_unix_new(fd_);
  // The watch holds a bare this, so the destructor must remove it before the object goes.
  watch_ = g_io_add_watch(channel_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &Link::onReadable, this);
}

Link::~Link() {
  if (watch_) g_source_remove(watch_);
  if (channel_) g_io_channel_unref(channel_);
  if (fd_ >= 0) ::close(fd_);
}

void Link::send(const std::vector<std::string>& fields) {
  if (fd_ < 0) return;
  std::string line = tk::protocol::encode(fields);
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return close();
    done += static_cast<size_t>(n);
  }
}

gboolean Link::onReadable(GIOChannel*, GIOCondition, gpointer self) {
  auto* link = static_cast<Link*>(self);
  char buf[8192];
  ssize_t n = ::recv(link->fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return TRUE;
  if (n <= 0) {
    link->watch_ = 0;  // removed by returning FALSE
    link->close();
    return FALSE;
  }
  link->inbuf_.append(buf, static_cast<size_t>(n));
  for (const auto& line : tk::protocol::takeLines(link->inbuf_)) {
    auto message = tk::protocol::decode(line);
    if (!message.empty()) link->onMessage_(message);
  }
  return TRUE;
}

void Link::close() {
  if (fd_ < 0) return;
  if (watch_) {
    g_source_remove(watch_);
    watch_ = 0;
  }
  ::close(fd_);
  // Cleared before the callback, so a send from inside it returns at once and a second close does
  // nothing.
  fd_ = -1;
  if (onClosed_) onClosed_();
}
