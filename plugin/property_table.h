// The one property table: the page's properties and MainFun's "get" and "set"
// names, a row per value, each a view of one card context field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum class PropertyType { Text, Int };

// Directions: for the page, read and write; for MainFun, "get" and "set".
enum Access : unsigned { kNoAccess = 0, kRead = 1, kWrite = 2, kReadWrite = kRead | kWrite };

// How a row reaches its field: read and write for a Text row, readInt and
// writeInt for an Int row. A direction the row does not offer may be nullptr.
struct PropertyValue {
  PropertyType type;
  const char* (*read)();  // the text as it stands; the caller copies it
  bool (*write)(const char* text);  // whether the text was stored
  int32_t (*readInt)();
  void (*writeInt)(int32_t value);
  // Every write replaces the value: one that is not a whole text (another
  // type, or a text with a NUL inside) is written as nullptr, never ignored.
  bool everyWrite = false;
};

struct PropertyEntry {
  const char* name;  // the page's name; MainFun's for the rows the page lacks
  Access page;
  Access vector;
  PropertyValue value;
  const char* vectorName = nullptr;  // MainFun's name where it differs from name
  bool everyPage = false;            // refused pages read it too: their own refusal only

  constexpr const char* vector_name() const { return vectorName ? vectorName : name; }
};

// The rows, as many as the table in property_table.cpp lists.
extern const std::span<const PropertyEntry> kProperties;

// The row MainFun knows by this name in this direction (kRead for "get",
// kWrite for "set"), or nullptr. Names are case-sensitive.
namespace np {
const PropertyEntry* findVectorProperty(const char* name, Access direction);
}  // namespace np
