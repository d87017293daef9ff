// Method dispatch: one card operation per call, its status as an int32.
#include <cstring>

#include "browser_memory.h"
#include "card_access.h"
#include "card_status.h"
#include "method_runner.h"
#include "method_table.h"
#include "npn_gate.h"
#include "npvariant_text.h"
#include "scriptable.h"
#include "script_names.h"

bool scriptableHasMethod(NPObject*, NPIdentifier name) { return np::scriptMethodIndex(name) >= 0; }

bool scriptableInvoke(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                      NPVariant* result) {
  const int index = np::scriptMethodIndex(name);
  if (index < 0) {
    NPN_SetException(npobj, "KEL WebATM: no such method");
    return false;
  }
  const MethodEntry& method = kMethods[index];

  if (method.answer == MethodAnswer::Version) {
    // The browser takes the result's text as its own.
    char* version = np::newText(card_GetComVersion());
    if (!version) return false;
    STRINGN_TO_NPVARIANT(version, static_cast<uint32_t>(std::strlen(version)), *result);
    return true;
  }

  // The card context is shared by every page: only the allowed site may use
  // it, and a refused page's call writes nothing the others read.
  if (!np::originAllowed(npobj)) {
    INT32_TO_NPVARIANT(np::refuseScript(npobj, CardOutcome::program(kStatusUrlRefused)), *result);
    return true;
  }

  // A missing or non-text argument is refused before anything is touched.
  for (uint32_t i = 0; i < method.argCount; ++i) {
    if (!np::variantIsText(args, argCount, i)) {
      INT32_TO_NPVARIANT(np::refuseMethod(CardOutcome::pcsc(PcscCode::InvalidParameter)), *result);
      return true;
    }
  }
  ArgumentTexts texts;
  if (!texts.convert(args, method.argCount)) return false;
  INT32_TO_NPVARIANT(np::runMethod(method.run, texts.texts()), *result);
  return true;
}
