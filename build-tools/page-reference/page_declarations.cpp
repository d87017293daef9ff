#include "page_declarations.h"

#include <cstring>
#include <sstream>
#include <string_view>

#include "bridge_errors.h"
#include "customer_texts.h"
#include "method_table.h"
#include "page_versions.h"
#include "property_table.h"
#include "status_names.h"

namespace {

const char kBanner[] = R"(// KEL WebATM page library (kelwebatm-bridge.js, kelwebatm-bridge.mjs): declarations for page authors.
// Written by build-tools/page-reference from the module's own tables; do not edit
// by hand: `cmake --build <build> --target page-interface-doc` writes it anew.
)";
// The line of the source where the tables' declarations go.
const char kTablesMarker[] = "/* page-reference: the tables' declarations */\n";

// The TypeScript type of a method's argument, by its name in the method table.
struct ArgumentType {
  const char* name;
  const char* type;
};
constexpr ArgumentType kArgumentTypes[] = {
    {"readerType", "ReaderType | `${ReaderType}`"},
};

const char* argumentType(const std::string& name) {
  for (const ArgumentType& a : kArgumentTypes)
    if (name == a.name) return a.type;
  return "string";
}

const char* typeOf(const PropertyEntry& p) { return p.value.type == PropertyType::Int ? "number" : "string"; }

void methods(std::ostream& out) {
  out << "/** The module's methods: each answers a status (0: success; Status names them; lastMessage has the message). */\n"
         "export interface Methods {\n";
  for (const auto& m : kMethods) {
    if (!m.page) continue;
    out << "  " << m.page << "(";
    std::istringstream names(m.args);
    std::string name;
    for (bool first = true; names >> name; first = false)
      out << (first ? "" : ", ") << name << ": " << argumentType(name);
    out << "): Promise<" << (m.answer == MethodAnswer::Version ? "string" : "number") << ">;\n";
  }
  out << "}\n\nexport type MethodName = keyof Methods;\n\n";
}

void properties(std::ostream& out, Access direction, const char* interfaceName, const char* what) {
  out << "/** " << what << " */\nexport interface " << interfaceName << " {\n";
  for (const auto& p : kProperties)
    if (p.page & direction) out << "  " << p.name << ": " << typeOf(p) << ";\n";
  out << "}\n\n";
}

void statuses(std::ostream& out) {
  const std::vector<StatusName> names = ref::statusNames();
  out << "/** The statuses a method answers, by name (the PC/SC codes by the service's names). */\n"
         "export const Status: {\n";
  for (const StatusName& s : names) {
    if (s.alias)
      for (const StatusName& own : names)
        if (!own.alias && own.received == s.received) out << "  /** @deprecated the same code as " << own.name << " */\n";
    out << "  readonly " << s.name << ": " << s.received << ";\n";
  }
  out << "};\n\n/** Each code's own name. */\nexport type StatusName =\n";
  for (const StatusName& s : names)
    if (!s.alias) out << "  | \"" << s.name << "\"\n";
  out << "  ;\n\n/** What describe() asks the customer to do. */\nexport type CustomerAction =\n";
  for (std::size_t i = 0; i < kCustomerActionCount; ++i)
    out << "  | \"" << kCustomerActions[i].name << "\"  // " << kCustomerActions[i].meaning << "\n";
  out << "  ;\n\n";
}

void errors(std::ostream& out) {
  out << "/** What a rejection's code says. */\nexport type ErrorCode =\n";
  for (const auto& e : bridge::kErrorNames) out << "  | \"" << e.name << "\"  // " << e.when << "\n";
  out << "  ;\n";
}

}  // namespace

std::optional<std::string> ref::pageDeclarations(const std::string& source) {
  // The source's own note, up to its first empty comment line, and the marker.
  const std::size_t noteEnd = source.find("\n//\n");
  const std::size_t marker = source.find(kTablesMarker);
  if (noteEnd == std::string::npos || marker == std::string::npos || marker < noteEnd) return std::nullopt;
  std::ostringstream out;
  out << kBanner << std::string_view(source).substr(noteEnd + 1, marker - noteEnd - 1);
  methods(out);
  properties(out, kRead, "Readable", "The values a page may read (get, getAll).");
  out << "export type ReadableName = keyof Readable;\n\n";
  properties(out, kWrite, "Writable", "The values a page may write (set); a text of 200 characters or more is ignored.");
  out << "export type WritableName = keyof Writable;\n\n";
  statuses(out);
  errors(out);
  out << std::string_view(source).substr(marker + std::strlen(kTablesMarker));
  return out.str();
}
