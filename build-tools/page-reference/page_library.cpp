#include "page_library.h"

#include <sstream>
#include <string>

#include "card_properties.h"
#include "customer_texts.h"
#include "method_table.h"
#include "requests.h"
#include "page_versions.h"
#include "property_table.h"
#include "status_names.h"

const ValueCheck kValueChecks[] = {
    {"Amount", "^[0-9]{1,12}$", "takes 1 to 12 digits 0-9 (whole units: no sign, blank, point or comma)"},
};
const std::size_t kValueCheckCount = std::size(kValueChecks);

// The longest text the row's writer keeps whole, found by writing texts of
// growing length and reading each back (a writer without a reader: what it
// says it took, up to the page's text limit); -1 when it keeps none.
// nono is passed on unchanged: the module answers for a bad key index itself.
int ref::propertyCapacity(const PropertyEntry& p) {
  if (p.value.type != PropertyType::Text || !p.value.write || !(p.page & kWrite) || std::string(p.name) == "nono")
    return -1;
  const int limit = p.value.read ? 400 : static_cast<int>(kPropertyTextLimit) - 1;
  int longest = -1;
  for (int n = 0; n <= limit; ++n) {
    const std::string text(static_cast<std::size_t>(n), '0');
    if (!p.value.write(text.c_str())) break;
    if (p.value.read && std::string(p.value.read()).compare(0, text.size(), text) != 0) break;
    longest = n;
  }
  p.value.write("");
  return longest;
}

namespace {

const char kHead[] = R"(// KEL WebATM page library %s: the card object of the plug-in, with every
// method and property answering through a Promise, so that the same page works
// in browsers with the KEL WebATM extension (through its card host) and in
// browsers that still load the plug-in. web/page-library/README.md has the
// whole interface.
//
// Written by build-tools/page-reference from web/page-library/src/library.js and
// the module's tables; do not edit by hand: `cmake --build <build> --target
// page-interface-doc` writes it anew.
)";

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string head(const char* shape) {
  char text[sizeof kHead + 64];
  std::snprintf(text, sizeof text, kHead, (std::string(ref::kelwebatmVersion()) + ", " + shape).c_str());
  return text;
}

// The tables the source reads, as JavaScript.
std::string tables() {
  std::ostringstream out;
  out << "var VERSION = " << quoted(ref::kelwebatmVersion()) << ";\n"
      << "var PROTOCOL = " << kPageProtocol << ";\n"
      << "var METHODS = [\n";
  for (const auto& m : kMethods) {
    if (!m.page) continue;
    out << "  { name: " << quoted(m.page) << ", args: " << m.argCount << ", answer: "
        << (m.answer == MethodAnswer::Version ? "\"version\"" : "\"status\"") << " },\n";
  }
  out << "];\nvar PROPERTIES = {\n";
  for (const auto& p : kProperties) {
    if (p.page == kNoAccess) continue;
    out << "  " << p.name << ": { type: " << (p.value.type == PropertyType::Int ? "\"number\"" : "\"text\"")
        << ", read: " << ((p.page & kRead) ? "true" : "false") << ", write: " << ((p.page & kWrite) ? "true" : "false");
    if (const int most = ref::propertyCapacity(p); most >= 0) out << ", most: " << most;
    if (p.value.everyWrite) out << ", everyWrite: true";
    out << " },\n";
  }
  out << "};\nvar VALUE_CHECKS = {\n";
  for (std::size_t i = 0; i < kValueCheckCount; ++i)
    out << "  " << kValueChecks[i].property << ": { pattern: " << quoted(kValueChecks[i].pattern)
        << ", says: " << quoted(kValueChecks[i].says) << " },\n";
  out << "};\n// The statuses a method answers, by name (a code's own name first, then its older names).\nvar STATUS = {\n";
  for (const StatusName& s : ref::statusNames()) out << "  " << s.name << ": " << s.received << ",\n";
  out << "};\n// Each code's own name.\nvar STATUS_NAMES = {\n";
  for (const StatusName& s : ref::statusNames())
    if (!s.alias) out << "  \"" << s.received << "\": " << quoted(s.name) << ",\n";
  out << "};\n// What the customer is told of each status (by its name) and each error (by its code).\n"
         "var CUSTOMER_TEXTS = {\n";
  for (std::size_t i = 0; i < kCustomerTextCount; ++i) {
    const CustomerText& t = kCustomerTexts[i];
    out << "  " << quoted(t.key) << ": { action: " << quoted(t.action) << ", zh: " << quoted(t.zh)
        << ", en: " << quoted(t.en) << " },\n";
  }
  out << "};\nvar HOST_PROTOCOL = " << bridge::kProtocol << ";\n";
  return out.str();
}

std::string indented(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) out += line.empty() ? "\n" : "  " + line + "\n";
  return out;
}

}  // namespace

std::string ref::pageLibraryClassic(const std::string& source) {
  return head("classic script") + "(function (global) {\n  \"use strict\";\n\n" + indented(tables()) + "\n" +
         indented(source) + "\n  global.KelWebAtm = KelWebAtm;\n})(typeof window !== \"undefined\" ? window : this);\n";
}

std::string ref::pageLibraryModule(const std::string& source) {
  return head("ES module") + "const KelWebAtm = (function (global) {\n  \"use strict\";\n\n" + indented(tables()) +
         "\n" + indented(source) + "\n  return KelWebAtm;\n})(globalThis);\n\n" +
         "// Bound after the library is made: inside it, Error is the script's own.\n"
         "const KelWebAtmError = KelWebAtm.Error;\n"
         "const { version, protocol, connect, versions, describe, statusName, Status, methods } = KelWebAtm;\n"
         "export { version, protocol, connect, versions, describe, statusName, KelWebAtmError as Error, Status, methods };\n";
}

std::string ref::pagePackageJson() {
  std::ostringstream out;
  out << "{\n"
         "  \"name\": \"kelwebatm-bridge\",\n"
         "  \"version\": " << quoted(ref::kelwebatmVersion()) << ",\n"
         "  \"description\": \"The KEL WebATM card for a bank's web-ATM pages: the card plug-in's methods and properties "
         "as Promises, through the KEL WebATM extension or the plug-in\",\n"
         "  \"license\": \"UNLICENSED\",\n"
         "  \"type\": \"module\",\n"
         "  \"main\": \"./kelwebatm-bridge.mjs\",\n"
         "  \"module\": \"./kelwebatm-bridge.mjs\",\n"
         "  \"browser\": \"./kelwebatm-bridge.mjs\",\n"
         "  \"types\": \"./kelwebatm-bridge.d.ts\",\n"
         "  \"exports\": {\n"
         "    \".\": {\n"
         "      \"types\": \"./kelwebatm-bridge.d.ts\",\n"
         "      \"import\": \"./kelwebatm-bridge.mjs\",\n"
         "      \"default\": \"./kelwebatm-bridge.mjs\"\n"
         "    },\n"
         "    \"./classic\": \"./kelwebatm-bridge.js\",\n"
         "    \"./package.json\": \"./package.json\"\n"
         "  },\n"
         "  \"sideEffects\": [\"./kelwebatm-bridge.js\"],\n"
         "  \"engines\": {\n"
         "    \"node\": \">=18\"\n"
         "  },\n"
         "  \"files\": [\"kelwebatm-bridge.js\", \"kelwebatm-bridge.mjs\", \"kelwebatm-bridge.d.ts\", \"README.md\", "
         "\"CHANGELOG.md\", \"LICENSE\"]\n"
         "}\n";
  return out.str();
}
