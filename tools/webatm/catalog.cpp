#include "catalog.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <string>
#include <vector>

#include "method_table.h"
#include "property_table.h"

Verb webatm_verb(const std::string& word) {
  if (word == "mth") return Verb::Method;
  if (word == "get") return Verb::Get;
  if (word == "set") return Verb::Set;
  return Verb::Unknown;
}

bool webatm_knows(Verb verb, const std::string& name) {
  switch (verb) {
    case Verb::Method:
      return method_find_vector(name.c_str()) != nullptr;
    case Verb::Get:
      return property_find_vector(name.c_str(), kRead) != nullptr;
    case Verb::Set:
      return property_find_vector(name.c_str(), kWrite) != nullptr;
    case Verb::Unknown:
      break;
  }
  return false;
}

void webatm_list(std::ostream& out) {
  out << "Methods (mth NAME ARG...):\n";
  for (const auto& m : kMethods) {
    if (!m.vector) continue;
    out << "  " << m.vector;
    if (*m.args) out << " " << m.args;
    out << "\n";
  }
  out << "\nValues (get NAME, set NAME VALUE):\n";
  for (const auto& p : kProperties) {
    if (p.vector == kNoAccess) continue;
    const char* access = p.vector == kReadWrite ? "read/write" : p.vector == kRead ? "read only" : "write only";
    out << "  " << std::left << std::setw(20) << p.vector_name() << " " << std::setw(10) << access << " "
        << (p.value.type == PropertyType::Int ? "number" : "text") << "\n";
  }
}
