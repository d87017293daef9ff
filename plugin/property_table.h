// The page's properties and MainFun's "get" and "set" names: each a view of
// one card context field through its card_get_/card_put_ accessor.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PropertyType { Text, Int };

struct PropertyEntry {
  const char* name;
  PropertyType type;
  char* (*getText)();  // new text from NPN_MemAlloc; nullptr when out of memory
  int32_t (*getInt)();
  bool (*putText)(const char* text);
  void (*putInt)(int32_t value);

  bool readable() const { return getText || getInt; }
  bool writable() const { return putText || putInt; }
};

inline constexpr std::size_t kPropertyCount = 103;
extern const PropertyEntry kPageProperties[kPropertyCount];

// MainFun: "get" reads, "set" writes ("ID" is the page's custId).
extern const PropertyEntry kVectorGets[];
extern const std::size_t kVectorGetCount;
extern const PropertyEntry kVectorSets[];
extern const std::size_t kVectorSetCount;

const PropertyEntry* property_find(const PropertyEntry* table, std::size_t count, const char* name);
// The page's ErrorInfo: the one property that every page may read.
bool property_is_error_info(const PropertyEntry* entry);
