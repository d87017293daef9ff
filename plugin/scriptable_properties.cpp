// Property dispatch: each name a view of one card context field.
#include <cmath>
#include <cstring>

#include "browser_memory.h"
#include "npn_gate.h"
#include "npvariant_text.h"
#include "property_table.h"
#include "scriptable.h"
#include "script_names.h"

namespace {

const PropertyEntry* entryFor(NPIdentifier name) {
  const int index = np::scriptPropertyIndex(name);
  return index < 0 ? nullptr : &kProperties[index];
}

// Scripts hand over numbers as doubles or int32s; a double counts when it is a
// whole number in the int32 range.
bool intOf(const NPVariant& value, int32_t* out) {
  if (value.type == NPVariantType_Int32) {
    *out = value.value.intValue;
    return true;
  }
  if (value.type == NPVariantType_Double) {
    const double d = value.value.doubleValue;
    if (std::isfinite(d) && d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX) {
      *out = static_cast<int32_t>(d);
      return true;
    }
  }
  return false;
}

// A string variant whose every byte reaches the writer: no NUL inside.
bool wholeText(const NPVariant* value) {
  if (!np::variantIsText(value, 1, 0)) return false;
  const NPString& text = value->value.stringValue;
  return text.UTF8Length == 0 || !std::memchr(text.UTF8Characters, '\0', text.UTF8Length);
}

}  // namespace

bool scriptableHasProperty(NPObject*, NPIdentifier name) { return np::scriptPropertyIndex(name) >= 0; }

bool scriptableGetProperty(NPObject* npobj, NPIdentifier name, NPVariant* result) {
  const PropertyEntry* entry = entryFor(name);
  if (!entry) return false;
  if (!(entry->page & kRead)) {
    NPN_SetException(npobj, "KEL WebATM: this property can only be written");
    return false;
  }
  const bool allowed = np::originAllowed(npobj);
  if (!allowed && !entry->everyPage) {
    NPN_SetException(npobj, "KEL WebATM: this page may not use the card");
    return false;
  }
  if (entry->value.type == PropertyType::Int) {
    INT32_TO_NPVARIANT(allowed ? entry->value.readInt() : 0, *result);
    return true;
  }
  // A refused page reads its own refusal, nothing of the card session.
  char* text = np::newText(allowed ? entry->value.read() : np::refusedMessage(npobj));
  if (!text) return false;
  STRINGN_TO_NPVARIANT(text, static_cast<uint32_t>(std::strlen(text)), *result);
  return true;
}

bool scriptableSetProperty(NPObject* npobj, NPIdentifier name, const NPVariant* value) {
  const PropertyEntry* entry = entryFor(name);
  if (!entry) return false;
  if (!(entry->page & kWrite)) {
    NPN_SetException(npobj, "KEL WebATM: this property can only be read");
    return false;
  }
  if (!np::originAllowed(npobj)) {
    NPN_SetException(npobj, "KEL WebATM: this page may not use the card");
    return false;
  }
  // A value of another type than the property's is ignored, as an over-long text is.
  if (entry->value.type == PropertyType::Int) {
    int32_t number = 0;
    if (value && intOf(*value, &number)) entry->value.writeInt(number);
    return true;
  }
  if (entry->value.everyWrite && !wholeText(value)) {
    // A key must not outlive a write that meant to replace it.
    entry->value.write(nullptr);
    return true;
  }
  if (!np::variantIsText(value, 1, 0)) return true;
  ArgumentTexts text;
  if (!text.convert(value, 1)) return false;
  entry->value.write(text.texts()[0]);
  return true;
}
