/*
 * Checks a split command line against the catalog before it is run. refusal works from the verb to
 * the name to the argument count and returns the first objection, and carriesPin tells from names
 * alone whether the words include a PIN.
 */
#include "command_check.h"

#include <algorithm>
#include <cctype>

namespace {

// Gives "no arguments" for 0, "1 argument" for 1 and "3 arguments" for 3.
std::string count(std::size_t n, const char* one, const char* many) {
  if (n == 0) return std::string("no ") + many;
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool namesPin(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("pin") != std::string::npos;
}

}  // namespace

Verb webatm::verbOf(const std::string& word) {
  if (word == "mth") return Verb::Method;
  if (word == "get") return Verb::Get;
  if (word == "set") return Verb::Set;
  return Verb::Unknown;
}

std::string webatm::refusal(const Catalog& catalog, const std::vector<std::string>& words) {
  const Verb verb = words.empty() ? Verb::Unknown : webatm::verbOf(words[0]);
  if (verb == Verb::Unknown) return "unknown verb (mth, get or set; see --help)";
  const std::string& verbWord = words[0];
  if (words.size() < 2) return verbWord + " needs a name (webatm list shows them)";
  const std::string& name = words[1];
  // Cannot wrap around, as fewer than two words were turned away above.
  const std::size_t given = words.size() - 2;

  if (verb == Verb::Method) {
    const CatalogMethod* m = catalog.method(name);
    if (!m) return "no method of that name (webatm list shows them)";
    if (given == m->argumentCount) return "";
    // For a method of two arguments given one, the text ends in "(2 arguments, 1 given)".
    return "usage: mth " + name + (m->arguments.empty() ? "" : " " + m->arguments) + " (" +
           count(m->argumentCount, "argument", "arguments") + ", " + std::to_string(given) + " given)";
  }
  const CatalogValue* v = catalog.value(name);
  if (verb == Verb::Get) {
    if (!v) return "no value of that name (webatm list shows them)";
    if (!v->readable) return name + " is write only";
    if (given != 0) return "usage: get " + name + " (no arguments, " + std::to_string(given) + " given)";
    return "";
  }
  if (!v) return "no value of that name (webatm list shows them)";
  if (!v->writable) return name + " is read only";
  if (given != 1) return "usage: set " + name + " VALUE (1 value, " + std::to_string(given) + " given)";
  return "";
}

// Does not depend on refusal: a wrong number of arguments still counts. One argument name
// containing "pin", in any case, marks the whole command, whichever word holds the PIN.
bool webatm::carriesPin(const Catalog& catalog, const std::vector<std::string>& words) {
  if (words.size() < 3) return false;
  const Verb verb = webatm::verbOf(words[0]);
  if (verb == Verb::Method) {
    const CatalogMethod* m = catalog.method(words[1]);
    return m && namesPin(m->arguments);
  }
  return verb == Verb::Set && namesPin(words[1]);
}
