// The text commands that drive a running vcard (from stdin or a control FIFO).
#pragma once

#include <mutex>
#include <string>

#include "virtual_card.h"
#include "vpcd_link.h"

namespace vcard {

class Controller {
 public:
  Controller(VirtualCard& card, VpcdLink& link) : card_(card), link_(link) {}
  // Runs one command line; returns the reply text (ends with a newline).
  // Sets *quit for "quit".
  std::string run(const std::string& line, bool* quit);
  static const char* help();

 private:
  std::mutex mu_;
  VirtualCard& card_;
  VpcdLink& link_;
};

}  // namespace vcard
