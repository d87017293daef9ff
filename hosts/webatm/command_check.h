// Whether the loaded module can run a command as given: the verb, the name
// and the number of arguments, all read from the module's catalog.
#pragma once

#include <string>
#include <vector>

#include "catalog.h"

enum class Verb { Method, Get, Set, Unknown };

namespace webatm {
Verb verbOf(const std::string& word);

// Why the module cannot run these words ("" when it can): an unknown verb or
// name, or a usage with the arguments the name takes. A word the module does
// not know is never repeated: it may be a PIN typed in the wrong place.
std::string refusal(const Catalog& catalog, const std::vector<std::string>& words);

// Whether a command carries a PIN: an argument of a method whose argument
// names say so, or the value of a PIN field.
bool carriesPin(const Catalog& catalog, const std::vector<std::string>& words);
}  // namespace webatm
