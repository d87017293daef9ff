// The methods of the scriptable object and the "mth" names of MainFun: each
// runs one card operation on converted text arguments.
#pragma once

#include <cstddef>
#include <cstdint>

struct MethodEntry {
  const char* name;
  uint32_t argCount;  // text arguments the operation takes
  // args holds argCount zero-terminated texts; the status starts at 0.
  void (*run)(char* const* args, int64_t* status);
};

inline constexpr std::size_t kMethodCount = 28;
// The page's 28 methods. GetComVersion has no run: it answers a text.
extern const MethodEntry kPageMethods[kMethodCount];

// MainFun's "mth" names. GetComVersion and ConnectCard are handled by MainFun itself.
extern const MethodEntry kVectorMethods[];
extern const std::size_t kVectorMethodCount;

// The entry of that name in a table, or nullptr (names are case-sensitive).
const MethodEntry* method_find(const MethodEntry* table, std::size_t count, const char* name);
