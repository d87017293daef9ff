// The module's exported entry points (the only symbols the library exports,
// with MainFun).
#pragma once

#include "npapi.h"

#define KELWEBATM_EXPORT __attribute__((visibility("default")))

extern "C" {
KELWEBATM_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pFuncs);
// Linux browsers pass both tables here and expect the plug-in table filled.
KELWEBATM_EXPORT NPError NP_Initialize(NPNetscapeFuncs* bFuncs, NPPluginFuncs* pFuncs);
KELWEBATM_EXPORT NPError NP_Shutdown(void);
KELWEBATM_EXPORT const char* NP_GetMIMEDescription(void);
// With a null instance it answers the plug-in's name and description (browsers
// list a plug-in only then); everything else goes to NPP_GetValue.
KELWEBATM_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);
}

inline constexpr const char* kPluginName = "KEL WebATM";
// Looks like a leftover, but browsers and pages know the plug-in by it: kept
// as the system's own text.
inline constexpr const char* kMimeDescription = "application/kel-webatm-plugin:bsp:Basic Example Plug-in for Mozilla";
