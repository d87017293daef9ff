#include "status_names.h"

#include <algorithm>

#include "card_status.h"

namespace {

int32_t received(const CardStatusRow& row) {
  return static_cast<int32_t>(row.returned == kStatusSame ? row.code : static_cast<uint32_t>(row.returned));
}

}  // namespace

std::vector<StatusName> ref::statusNames() {
  const CardStatusTable table = status::table();
  std::vector<StatusName> out;
  for (std::size_t i = 0; i < table.programCount; ++i) {
    const CardStatusRow& row = table.program[i];
    if (row.returned != kStatusSame) continue;  // a card status word: the page gets its program code
    out.push_back({row.name, received(row)});
  }
  // The normalised codes have no row of their own: their PC/SC row names
  // them. In the order of their codes.
  std::vector<StatusName> normalised;
  for (std::size_t i = 0; i < table.pcscCount; ++i)
    if (table.pcsc[i].returnedName) normalised.push_back({table.pcsc[i].returnedName, received(table.pcsc[i])});
  std::sort(normalised.begin(), normalised.end(),
            [](const StatusName& a, const StatusName& b) { return a.received < b.received; });
  out.insert(out.end(), normalised.begin(), normalised.end());
  for (std::size_t i = 0; i < table.pcscCount; ++i) out.push_back({table.pcsc[i].name, received(table.pcsc[i])});
  // A code's name is the first one given: the program's, nearest its message.
  for (std::size_t i = 0; i < out.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (out[j].received == out[i].received) out[i].alias = true;
  return out;
}

const char* ref::programStatusName(uint32_t code) {
  const CardStatusTable table = status::table();
  for (std::size_t i = 0; i < table.programCount; ++i)
    if (table.program[i].returned == kStatusSame && table.program[i].code == code) return table.program[i].name;
  for (std::size_t i = 0; i < table.pcscCount; ++i)
    if (table.pcsc[i].returnedName && table.pcsc[i].returned == static_cast<int64_t>(code))
      return table.pcsc[i].returnedName;
  return nullptr;
}

const char* ref::pcscStatusName(uint32_t code) {
  const CardStatusTable table = status::table();
  for (std::size_t i = 0; i < table.pcscCount; ++i)
    if (table.pcsc[i].code == code) return table.pcsc[i].name;
  return nullptr;
}
