#include "status_text.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

std::string webatm::statusText(const std::string& answer) {
  if (answer.empty() || answer[0] != '-') return answer;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(answer.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN) return answer;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<int32_t>(value)));
  return text;
}
