// The two exchanges every record read is made of.
#include <cstdio>

#include "card_read_data.h"

bool card_SelectFile(const char* fileId, int64_t* status) {
  return card_ReadStep(status, "A4", "02", "00", "02", fileId, nullptr);
}

bool card_ReadRecord(int record, int64_t* status) {
  char p1[3];
  std::snprintf(p1, sizeof p1, "%02X", static_cast<unsigned>(record) & 0xFFu);
  return card_ReadStep(status, "B2", p1, "04", nullptr, nullptr, "00");
}
