// The page's names of the statuses (KelWebAtm.Status): the program's codes
// by their names in card_status.h, PC/SC's by the service's own names, each
// with the number the page receives for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StatusName {
  std::string name;
  int32_t received;  // what a method answers
  bool alias = false;  // another name of a code named before it (kept for pages that use it)
};

// Every status the page can receive, named, a code's first name before its
// aliases; exits with a message when a row
// of the status table has no name here (a new row needs one).
std::vector<StatusName> status_names();

// The name of a program code or of a PC/SC code; nullptr when it has none.
const char* status_program_name(uint32_t code);
const char* status_pcsc_name(uint32_t code);
