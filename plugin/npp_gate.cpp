#include "npp_gate.h"

#include <cstring>
#include <string>

#include "log.h"
#include "npn_gate.h"
#include "plugin_instance.h"
#include "script_names.h"

namespace {

// location.href of window, or nullptr.
char* hrefOf(NPP instance, NPObject* window) {
  char* url = nullptr;
  NPVariant location;
  VOID_TO_NPVARIANT(location);
  if (NPN_GetProperty(instance, window, NPN_GetStringIdentifier("location"), &location)) {
    if (location.type == NPVariantType_Object && location.value.objectValue) {
      NPVariant href;
      VOID_TO_NPVARIANT(href);
      if (NPN_GetProperty(instance, location.value.objectValue, NPN_GetStringIdentifier("href"), &href)) {
        if (href.type == NPVariantType_String)
          url = np::newText(href.value.stringValue.UTF8Characters ? href.value.stringValue.UTF8Characters : "",
                            href.value.stringValue.UTF8Length);
        NPN_ReleaseVariantValue(&href);
      }
    }
    NPN_ReleaseVariantValue(&location);
  }
  return url;
}

// location.href of the page's window and of its top-level window (the same
// window when the page is not in a frame); nullptr for what cannot be read.
void pageUrls(NPP instance, char** page, char** top) {
  *page = *top = nullptr;
  NPObject* window = nullptr;
  if (NPN_GetValue(instance, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) return;
  *page = hrefOf(instance, window);
  NPVariant topWindow;
  VOID_TO_NPVARIANT(topWindow);
  if (NPN_GetProperty(instance, window, NPN_GetStringIdentifier("top"), &topWindow)) {
    // A browser denies a frame the href of a top-level page of another origin.
    if (topWindow.type == NPVariantType_Object && topWindow.value.objectValue)
      *top = hrefOf(instance, topWindow.value.objectValue);
    NPN_ReleaseVariantValue(&topWindow);
  }
  NPN_ReleaseObject(window);
}

// Callers check instance first; the result is nullptr once NPP_Destroy has cleared pdata.
PluginInstance* recordOf(NPP instance) { return static_cast<PluginInstance*>(instance->pdata); }

}  // namespace

NPError NPP_Initialize() { return NPERR_NO_ERROR; }

void NPP_Shutdown() {}

NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t, char*[], char*[], NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  auto* record = static_cast<PluginInstance*>(NPN_MemAlloc(sizeof(PluginInstance)));
  if (!record) return NPERR_OUT_OF_MEMORY_ERROR;
  std::memset(record, 0, sizeof *record);
  record->instance = instance;
  instance->pdata = record;

  record->object = NPN_CreateObject(instance, np::scriptableClass());
  if (!record->object) {
    logs::error("NPN_CreateObject failed to create an object, can't create a plugin instance");
    instance->pdata = nullptr;
    NPN_MemFree(record);
    return NPERR_GENERIC_ERROR;
  }

  pageUrls(instance, &record->GET_URL, &record->TOP_URL);
  // Only the part before any query or fragment: those may carry tokens or keys.
  const char* url = record->GET_URL ? record->GET_URL : "";
  logs::info("GET_URL=" + std::string(url, std::strcspn(url, "?#")));

  np::refreshScriptNames();
  // Nothing to draw: windowless, so engines that cannot embed a plug-in window still run it.
  NPN_SetValue(instance, NPPVpluginWindowBool, nullptr);
  return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance* record = recordOf(instance);
  if (!record) return NPERR_NO_ERROR;
  instance->pdata = nullptr;
  if (record->object) {
    // Page script may keep the object alive; it must not reach a freed record.
    reinterpret_cast<ScriptableObject*>(record->object)->owner = nullptr;
    NPN_ReleaseObject(record->object);
  }
  NPN_MemFree(record->GET_URL);
  NPN_MemFree(record->TOP_URL);
  NPN_MemFree(record);
  return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (!window) return NPERR_GENERIC_ERROR;
  return NPERR_NO_ERROR;
}

NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, NPBool, uint16_t*) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

int32_t NPP_WriteReady(NPP instance, NPStream*) { return instance ? 0x0FFFFFFF : NPERR_INVALID_INSTANCE_ERROR; }

// Stream data is accepted and dropped.
int32_t NPP_Write(NPP instance, NPStream*, int32_t, int32_t len, void*) {
  // Returning len reports the whole block as consumed, so the browser does not offer it again.
  return instance ? len : NPERR_INVALID_INSTANCE_ERROR;
}

void NPP_Print(NPP, NPPrint*) {}

int16_t NPP_HandleEvent(NPP, void*) { return 0; }

void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (variable != NPPVpluginScriptableNPObject) return NPERR_NO_ERROR;
  PluginInstance* record = recordOf(instance);
  // The object goes out with an extra reference for the receiver to release; the record keeps its
  // own until NPP_Destroy.
  if (!record || !record->object || !value) return NPERR_GENERIC_ERROR;
  *static_cast<NPObject**>(value) = NPN_RetainObject(record->object);
  return NPERR_NO_ERROR;
}

NPError NPP_SetValue(NPP instance, NPNVariable, void*) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}
