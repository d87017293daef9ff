// The operations of the scriptable class, in the slot order of its table.
#pragma once

#include <cstdint>

#include "card_outcome.h"
#include "npapi.h"

NPObject* scriptableAllocate(NPP npp, NPClass* aClass);
void scriptableDeallocate(NPObject* npobj);
void scriptableInvalidate(NPObject* npobj);
bool scriptableHasMethod(NPObject* npobj, NPIdentifier name);
bool scriptableInvoke(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool scriptableInvokeDefault(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool scriptableHasProperty(NPObject* npobj, NPIdentifier name);
bool scriptableGetProperty(NPObject* npobj, NPIdentifier name, NPVariant* result);
bool scriptableSetProperty(NPObject* npobj, NPIdentifier name, const NPVariant* value);
bool scriptableRemoveProperty(NPObject* npobj, NPIdentifier name);
bool scriptableEnumerate(NPObject* npobj, NPIdentifier** value, uint32_t* count);
bool scriptableConstruct(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);

namespace np {
// The origin check for the page that owns this object: its own page and its
// top-level page must both be allowed.
bool originAllowed(NPObject* npobj);
// A refusal of a call from a page that may not use the card: its code; its
// message goes to that page's own ErrorInfo, nothing shared is written.
int32_t refuseScript(NPObject* npobj, CardOutcome outcome);
// What ErrorInfo reads for a page that may not use the card.
const char* refusedMessage(NPObject* npobj);
}  // namespace np
