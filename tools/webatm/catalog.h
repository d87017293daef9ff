// What MainFun knows, read from the module's own method and property tables:
// so webatm can refuse an unknown name and list the rest.
#pragma once

#include <ostream>
#include <string>

enum class Verb { Method, Get, Set, Unknown };

Verb webatm_verb(const std::string& word);
// Whether MainFun has this name for the verb.
bool webatm_knows(Verb verb, const std::string& name);
// Every method with its arguments, every value name with read/write.
void webatm_list(std::ostream& out);
