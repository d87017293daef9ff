/*
 * Trades function tables between the browser and the plug-in. NP_Initialize copies the browser's
 * table into NPNFuncs, passes the allocator entries on from that copy, fills the plug-in's table
 * through NP_GetEntryPoints and ends in NPP_Initialize. From then on the browser reaches the NPP
 * functions through the table filled here.
 */
#include "np_entry.h"

#include <cstddef>

#include "npn_gate.h"
#include "npp_gate.h"

namespace {
constexpr uint16_t kPluginTableSize = 120;  // size, version and the 14 slots below

// True when the slot at that offset lies wholly inside the size the browser gave.
bool fits(std::size_t offset, std::size_t given) { return offset + sizeof(void*) <= given; }
}  // namespace

extern "C" {

NPError NP_GetEntryPoints(NPPluginFuncs* pFuncs) {
  if (!pFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  static_assert(offsetof(NPPluginFuncs, setvalue) + sizeof(void*) == kPluginTableSize);
  // A zero size counts as unset: the whole table is filled, so it must have room for 120 bytes.
  if (pFuncs->size == 0) pFuncs->size = kPluginTableSize;
  const std::size_t given = pFuncs->size;
  if (given >= offsetof(NPPluginFuncs, version) + sizeof(uint16_t))
    pFuncs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
// Slots past the given size stay untouched. With 64, newp to writeready are set, as writeready
// ends at byte 64; write would end at 72.
#define KELWEBATM_SLOT(field, value) \
  if (fits(offsetof(NPPluginFuncs, field), given)) pFuncs->field = value
  KELWEBATM_SLOT(newp, NPP_New);
  KELWEBATM_SLOT(destroy, NPP_Destroy);
  KELWEBATM_SLOT(setwindow, NPP_SetWindow);
  KELWEBATM_SLOT(newstream, NPP_NewStream);
  KELWEBATM_SLOT(destroystream, NPP_DestroyStream);
  KELWEBATM_SLOT(asfile, NPP_StreamAsFile);
  KELWEBATM_SLOT(writeready, NPP_WriteReady);
  KELWEBATM_SLOT(write, NPP_Write);
  KELWEBATM_SLOT(print, NPP_Print);
  KELWEBATM_SLOT(event, NPP_HandleEvent);
  KELWEBATM_SLOT(urlnotify, NPP_URLNotify);
  KELWEBATM_SLOT(javaClass, nullptr);
  KELWEBATM_SLOT(getvalue, NPP_GetValue);
  KELWEBATM_SLOT(setvalue, NPP_SetValue);
#undef KELWEBATM_SLOT
  return NPERR_NO_ERROR;
}

NPError NP_Initialize(NPNetscapeFuncs* bFuncs, NPPluginFuncs* pFuncs) {
  if (!bFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  np::copyBrowserTable(bFuncs);
  // Must follow the copy: before it, NPNFuncs holds no entries from this browser.
  np::setBrowserAllocator(NPNFuncs.memalloc, NPNFuncs.memfree);
  if (pFuncs) {
    const NPError filled = NP_GetEntryPoints(pFuncs);
    if (filled != NPERR_NO_ERROR) return filled;
  }
  return NPP_Initialize();
}

NPError NP_Shutdown(void) {
  // The card context, the PC/SC context and any connection stay for the module's life.
  NPP_Shutdown();
  return NPERR_NO_ERROR;
}

const char* NP_GetMIMEDescription(void) { return kMimeDescription; }

NPError NP_GetValue(void* future, NPPVariable variable, void* value) {
  // With an instance given, even a name query goes on to NPP_GetValue.
  if (!future && value && (variable == NPPVpluginNameString || variable == NPPVpluginDescriptionString)) {
    *static_cast<const char**>(value) = variable == NPPVpluginNameString ? kPluginName : kMimeDescription;
    return NPERR_NO_ERROR;
  }
  return NPP_GetValue(static_cast<NPP>(future), variable, value);
}

}  // extern "C"
