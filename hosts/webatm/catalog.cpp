/*
 * Copies the module's C tables of methods and values into C++ strings and flags, then answers
 * lookups and prints listings from those copies. Catalog::of finds the module's query function and
 * checks the layout version before the constructor reads any table.
 */
#include "catalog.h"

#include <dlfcn.h>

#include <iomanip>

Catalog::Catalog(const KelwebatmCatalog& c) {
  for (uint32_t i = 0; i < c.methodCount; ++i) {
    const KelwebatmMethodInfo& m = c.methods[i];
    // A null arguments text is stored as an empty one, which list and the usage messages take to
    // mean no arguments.
    methods_.push_back({m.name, m.arguments ? m.arguments : "", m.argumentCount, m.answer == KELWEBATM_ANSWER_TEXT});
  }
  for (uint32_t i = 0; i < c.valueCount; ++i) {
    const KelwebatmValueInfo& v = c.values[i];
    // Read and write are separate bits, so a value may have both.
    values_.push_back({v.name, (v.access & KELWEBATM_READ) != 0, (v.access & KELWEBATM_WRITE) != 0,
                       v.type == KELWEBATM_VALUE_NUMBER});
  }
}

std::optional<Catalog> Catalog::of(void* module, std::string* why) {
  const auto query = reinterpret_cast<MainFunCatalogFn>(dlsym(module, "MainFunCatalog"));
  if (!query) {
    *why = "it has no MainFunCatalog (a module older than this program?)";
    return std::nullopt;
  }
  const KelwebatmCatalog* catalog = query(KELWEBATM_CATALOG_VERSION);
  // The returned version is compared as well as the pointer, since the tables may only be read in
  // the layout this program was built for.
  if (!catalog || catalog->version != KELWEBATM_CATALOG_VERSION) {
    *why = "its MainFunCatalog has no version " + std::to_string(KELWEBATM_CATALOG_VERSION) +
           " (a module of another version than this program?)";
    return std::nullopt;
  }
  return Catalog(*catalog);
}

// The pointer leads into this Catalog's own vector and must not outlive it; null means no exact,
// case-sensitive match.
const CatalogMethod* Catalog::method(const std::string& name) const {
  for (const auto& m : methods_)
    if (m.name == name) return &m;
  return nullptr;
}

const CatalogValue* Catalog::value(const std::string& name) const {
  for (const auto& v : values_)
    if (v.name == name) return &v;
  return nullptr;
}

void Catalog::list(std::ostream& out) const {
  out << "Methods (mth NAME ARG...):\n";
  for (const auto& m : methods_) {
    out << "  " << m.name;
    if (!m.arguments.empty()) out << " " << m.arguments;
    out << "\n";
  }
  out << "\nValues (get NAME, set NAME VALUE):\n";
  for (const auto& v : values_) {
    const char* access = v.readable && v.writable ? "read/write" : v.readable ? "read only" : "write only";
    // setw pads but does not cut: a name longer than 20 characters only pushes its row to the
    // right.
    out << "  " << std::left << std::setw(20) << v.name << " " << std::setw(10) << access << " "
        << (v.number ? "number" : "text") << "\n";
  }
}
