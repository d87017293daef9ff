// What MainFun of the loaded module knows, read from the module's own
// catalog: so webatm refuses a name or an argument count the module would not
// take, and lists the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "main_fun_catalog.h"

struct CatalogMethod {
  std::string name;
  std::string arguments;  // the arguments' names, blank-separated
  uint32_t argumentCount;
  bool answersText;  // a text, not a status
};

struct CatalogValue {
  std::string name;
  bool readable;
  bool writable;
  bool number;
};

class Catalog {
 public:
  explicit Catalog(const KelwebatmCatalog& fromModule);
  // The catalog of a loaded module; nullopt, with why, when it offers none
  // of the layout this program reads.
  static std::optional<Catalog> of(void* module, std::string* why);

  const CatalogMethod* method(const std::string& name) const;
  const CatalogValue* value(const std::string& name) const;
  // Every method with its arguments, every value with read/write.
  void list(std::ostream& out) const;

 private:
  std::vector<CatalogMethod> methods_;
  std::vector<CatalogValue> values_;
};
