// The renderer's end of the socket to the plug-in: whole messages in and out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glib.h>

class Link {
 public:
  using Handler = std::function<void(const std::vector<std::string>& message)>;

  // onClosed runs once, when the plug-in's end is closed or fails.
  Link(int fd, Handler onMessage, std::function<void()> onClosed);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void send(const std::vector<std::string>& fields);

 private:
  static gboolean onReadable(GIOChannel*, GIOCondition, gpointer self);
  void close();

  int fd_;
  Handler onMessage_;
  std::function<void()> onClosed_;
  GIOChannel* channel_ = nullptr;
  guint watch_ = 0;
  std::string inbuf_;
};
