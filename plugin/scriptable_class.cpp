// The object's life and the operations that touch no card data.
#include <cstdio>
#include <cstring>
#include <string>

#include "check_url.h"
#include "method_runner.h"
#include "npn_gate.h"
#include "plugin_instance.h"
#include "scriptable.h"

namespace {
NPClass g_class = {};
}  // namespace

NPClass* np::scriptableClass() {
  g_class = NPClass{NP_CLASS_STRUCT_VERSION, scriptableAllocate,      scriptableDeallocate,  scriptableInvalidate,
                    scriptableHasMethod,     scriptableInvoke,        scriptableInvokeDefault, scriptableHasProperty,
                    scriptableGetProperty,   scriptableSetProperty,   scriptableRemoveProperty, scriptableEnumerate,
                    scriptableConstruct};
  return &g_class;
}

NPObject* scriptableAllocate(NPP npp, NPClass*) {
  auto* object = static_cast<ScriptableObject*>(NPN_MemAlloc(sizeof(ScriptableObject)));
  if (!object) return nullptr;
  std::memset(object, 0, sizeof *object);
  object->owner = npp ? static_cast<PluginInstance*>(npp->pdata) : nullptr;
  return &object->header;
}

void scriptableDeallocate(NPObject* npobj) { NPN_MemFree(npobj); }

void scriptableInvalidate(NPObject*) {}

bool scriptableInvokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant* result) {
  // Looks like a leftover, but pages test for it: kept as the system's own text.
  static constexpr char kText[] = "foo return val";
  char* text = np::newText(kText, sizeof kText - 1);
  if (!text) return false;
  STRINGN_TO_NPVARIANT(text, sizeof kText - 1, *result);
  return true;
}

bool scriptableRemoveProperty(NPObject*, NPIdentifier) { return true; }

bool scriptableEnumerate(NPObject*, NPIdentifier** value, uint32_t* count) {
  if (value) *value = nullptr;
  if (count) *count = 0;
  return true;
}

bool scriptableConstruct(NPObject*, const NPVariant*, uint32_t, NPVariant*) { return true; }

bool np::originAllowed(NPObject* npobj) {
  // The object stays scriptable after its instance is gone; then it has no page.
  const auto* owner = reinterpret_cast<ScriptableObject*>(npobj)->owner;
  // A frame only inside an allowed top-level page: else a foreign page frames the bank's.
  return owner && CheckURL(owner->GET_URL) && CheckURL(owner->TOP_URL);
}

int32_t np::refuseScript(NPObject* npobj, CardOutcome outcome) {
  auto* owner = reinterpret_cast<ScriptableObject*>(npobj)->owner;
  std::string message;
  const int32_t code = np::refuseMethodQuietly(outcome, &message);
  if (owner) std::snprintf(owner->refusal, sizeof owner->refusal, "%s", message.c_str());
  return code;
}

const char* np::refusedMessage(NPObject* npobj) {
  const auto* owner = reinterpret_cast<ScriptableObject*>(npobj)->owner;
  return owner ? owner->refusal : "";
}
