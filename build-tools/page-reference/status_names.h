// The page's names of the statuses (KelWebAtm.Status), as the status table's
// rows name them, each with the number the page receives for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StatusName {
  std::string name;
  int32_t received;  // what a method answers
  bool alias = false;  // another name of a code named before it (kept for pages that use it)
};

namespace ref {

// Every status the page can receive, named, a code's first name before its
// aliases.
std::vector<StatusName> statusNames();

// The name of a program code or of a PC/SC code; nullptr when it has none.
const char* programStatusName(uint32_t code);
const char* pcscStatusName(uint32_t code);

}  // namespace ref
