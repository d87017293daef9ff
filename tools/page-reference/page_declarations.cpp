#include "page_declarations.h"

#include <sstream>

#include "bridge_errors.h"
#include "method_table.h"
#include "property_table.h"

namespace {

const char kHead[] = R"(// KEL WebATM page library (kelwebatm-bridge.js): declarations for page authors.
// Written by tools/page-reference from the module's own tables; do not edit
// by hand: `cmake --build <build> --target page-interface-doc` writes it anew.

declare namespace KelWebAtm {
)";

const char kCard[] = R"(
  /** A request of a batch; answered in order. */
  type Request =
    | { call: MethodName; args?: string[] }
    | { get: ReadableName }
    | { set: WritableName; value: string | number }
    | { has: string };

  /** One slot of a batch's answer. */
  type Result = { value: unknown } | { error: Error };

  class Error extends globalThis.Error {
    readonly name: "KelWebAtmError";
    readonly code: ErrorCode;
  }

  interface ConnectOptions {
    /** How long to wait for the extension to answer, in ms (default 1500). */
    timeout?: number;
    /** false: never use the plug-in, even where the browser lists it. */
    plugin?: boolean;
  }

  interface Card extends Methods {
    /** "bridge" through the extension, "plugin" through the plug-in object. */
    readonly transport: "bridge" | "plugin";
    readonly closed: boolean;
    /** Called once when the card program stops or the session closes. */
    onclose: ((error: Error) => void) | null;
    get<N extends ReadableName>(name: N): Promise<Readable[N]>;
    set<N extends WritableName>(name: N, value: Writable[N]): Promise<null>;
    has(name: string): Promise<{ method: boolean; property: boolean }>;
    /** Several reads in one round trip; rejects with the first failure. */
    getAll<N extends ReadableName>(names: N[]): Promise<Pick<Readable, N>>;
    batch(requests: Request[]): Promise<Result[]>;
    close(): void;
    /** A new card session (the card must be connected again). */
    reconnect(): Promise<Card>;
  }

  function connect(options?: ConnectOptions): Promise<Card>;
  const methods: MethodName[];
}
)";

const char* typeOf(const PropertyEntry& p) { return p.value.type == PropertyType::Int ? "number" : "string"; }

void methods(std::ostream& out) {
  out << "  /** The module's methods: each answers a status (0: success; the message is in ErrorInfo). */\n"
         "  interface Methods {\n";
  for (const auto& m : kMethods) {
    if (!m.page) continue;
    out << "    " << m.page << "(";
    std::istringstream names(m.args);
    std::string name;
    for (bool first = true; names >> name; first = false) out << (first ? "" : ", ") << name << ": string";
    out << "): Promise<" << (m.answer == MethodAnswer::Version ? "string" : "number") << ">;\n";
  }
  out << "  }\n\n  type MethodName = keyof Methods;\n\n";
}

void properties(std::ostream& out, Access direction, const char* interfaceName, const char* what) {
  out << "  /** " << what << " */\n  interface " << interfaceName << " {\n";
  for (const auto& p : kProperties)
    if (p.page & direction) out << "    " << p.name << ": " << typeOf(p) << ";\n";
  out << "  }\n\n";
}

void errors(std::ostream& out) {
  out << "  /** What a rejection's code says. */\n  type ErrorCode =\n";
  for (const auto& e : bridge::kErrorNames) out << "    | \"" << e.name << "\"  // " << e.when << "\n";
  out << "    ;\n";
}

}  // namespace

std::string page_declarations() {
  std::ostringstream out;
  out << kHead;
  methods(out);
  properties(out, kRead, "Readable", "The values a page may read (get, getAll).");
  out << "  type ReadableName = keyof Readable;\n\n";
  properties(out, kWrite, "Writable", "The values a page may write (set); a text of 200 characters or more is ignored.");
  out << "  type WritableName = keyof Writable;\n\n";
  errors(out);
  out << kCard;
  return out.str();
}
