#include "main_fun_catalog.h"

#include <vector>

#include "method_table.h"
#include "property_table.h"

namespace {

struct Catalog {
  std::vector<KelwebatmMethodInfo> methods = std::vector<KelwebatmMethodInfo>(kMethods.size());
  std::vector<KelwebatmValueInfo> values = std::vector<KelwebatmValueInfo>(kProperties.size());
  KelwebatmCatalog head{};
};

// MainFun's share of the two tables, in table order. Filled in place: the
// head points into the arrays beside it.
void fill(Catalog& c) {
  // Rows without a vector name are skipped without leaving a gap, so the count is also the next
  // free index.
  uint32_t methods = 0;
  for (const auto& row : kMethods) {
    if (!row.vector) continue;
    const uint32_t answer = row.answer == MethodAnswer::Version ? KELWEBATM_ANSWER_TEXT : KELWEBATM_ANSWER_STATUS;
    c.methods[methods++] = {row.vector, row.args, row.argCount, answer};
  }
  uint32_t values = 0;
  for (const auto& row : kProperties) {
    if (row.vector == kNoAccess) continue;
    const uint32_t access = ((row.vector & kRead) ? KELWEBATM_READ : 0u) | ((row.vector & kWrite) ? KELWEBATM_WRITE : 0u);
    const uint32_t type = row.value.type == PropertyType::Int ? KELWEBATM_VALUE_NUMBER : KELWEBATM_VALUE_TEXT;
    c.values[values++] = {row.vector_name(), access, type};
  }
  c.head = {KELWEBATM_CATALOG_VERSION, methods, c.methods.data(), values, c.values.data()};
}

}  // namespace

extern "C" const KelwebatmCatalog* MainFunCatalog(uint32_t version) {
  if (version != KELWEBATM_CATALOG_VERSION) return nullptr;
  static Catalog catalog;
  // A static's initializer runs once, even with several threads calling, so fill is done before a
  // caller gets the head.
  static const bool filled = (fill(catalog), true);
  (void)filled;
  return &catalog.head;
}
