/*
 * Keeps one table of browser functions, NPNFuncs, and sends the module's calls into the browser
 * through it. copyBrowserTable has to run first; until then, and for entries the browser did not
 * offer, the pointer is null and the wrapper answers by itself. Wrappers test only that pointer
 * and pass arguments and results through unchanged. A fallback that returns an error or false
 * leaves output parameters unwritten, so callers such as pageUrls set them beforehand.
 */
#include "npn_gate.h"

#include <cstddef>
#include <cstring>

// All zero at start, so a wrapper called before the copy finds null pointers and takes its
// fallback.
NPNetscapeFuncs NPNFuncs = {};

namespace {
// Entry k (0-based) of the function list, as a byte offset in the table.
constexpr std::size_t kFirstEntry = offsetof(NPNetscapeFuncs, geturl);
constexpr std::size_t kEntries = 40;
// Checks both ends of the list: with 8-byte pointers geturl is at byte 8 and setexception, the
// 40th entry, at 8 + 39 * 8 = 320. With an entry missing or spaced differently, the block copy
// below would put functions under the wrong names.
static_assert(offsetof(NPNetscapeFuncs, setexception) == kFirstEntry + (kEntries - 1) * sizeof(void*),
              "browser table entries must be pointer-sized and in order");
// Nothing may follow the 40th entry, so the copy's upper bound is also the end of NPNFuncs.
static_assert(sizeof(NPNetscapeFuncs) == kFirstEntry + kEntries * sizeof(void*));
}  // namespace

void np::copyBrowserTable(const NPNetscapeFuncs* table) {
  // Cleared first so that entries missing from a shorter table become null instead of keeping
  // pointers from an earlier copy. A null table therefore has the same effect as
  // clearBrowserTable.
  NPNFuncs = {};
  if (!table) return;
  const std::size_t given = table->size;
  // The size is kept as the browser stated it and can be larger than what was copied; test an
  // entry's pointer, not this size, to know whether it is there.
  NPNFuncs.size = table->size;
  if (given >= offsetof(NPNetscapeFuncs, version) + sizeof(uint16_t)) NPNFuncs.version = table->version;
  // Only whole entries inside the size the browser gave.
  std::size_t bytes = 0;
  // Rounds down to whole pointers: a given size of 30 leaves 22 bytes after the 8-byte head, so 16
  // are copied, two entries. The comparison comes first because the unsigned subtraction would
  // wrap for a size below the head.
  if (given > kFirstEntry) bytes = (given - kFirstEntry) / sizeof(void*) * sizeof(void*);
  // A browser with a longer table states a larger size; without this cap the copy would run past
  // the end of NPNFuncs.
  if (bytes > kEntries * sizeof(void*)) bytes = kEntries * sizeof(void*);
  std::memcpy(reinterpret_cast<char*>(&NPNFuncs) + kFirstEntry, reinterpret_cast<const char*>(table) + kFirstEntry,
              bytes);
}

void np::clearBrowserTable() { NPNFuncs = {}; }

void NPN_Version(int* plugin_major, int* plugin_minor, int* netscape_major, int* netscape_minor) {
  if (plugin_major) *plugin_major = NP_VERSION_MAJOR;
  if (plugin_minor) *plugin_minor = NP_VERSION_MINOR;
  // The version holds the major number in its high byte and the minor in its low one: 0x0113 gives
  // 1 and 19. With no table copied both are 0.
  if (netscape_major) *netscape_major = NPNFuncs.version >> 8;
  if (netscape_minor) *netscape_minor = NPNFuncs.version & 0xFF;
}

NPError NPN_GetURL(NPP instance, const char* url, const char* target) {
  return NPNFuncs.geturl ? NPNFuncs.geturl(instance, url, target) : NPERR_GENERIC_ERROR;
}

NPError NPN_GetURLNotify(NPP instance, const char* url, const char* target, void* notifyData) {
  return NPNFuncs.geturlnotify ? NPNFuncs.geturlnotify(instance, url, target, notifyData) : NPERR_GENERIC_ERROR;
}

NPError NPN_PostURL(NPP instance, const char* url, const char* target, uint32_t len, const char* buf, NPBool file) {
  return NPNFuncs.posturl ? NPNFuncs.posturl(instance, url, target, len, buf, file) : NPERR_GENERIC_ERROR;
}

NPError NPN_PostURLNotify(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                          NPBool file, void* notifyData) {
  return NPNFuncs.posturlnotify ? NPNFuncs.posturlnotify(instance, url, target, len, buf, file, notifyData)
                                : NPERR_GENERIC_ERROR;
}

NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
  return NPNFuncs.requestread ? NPNFuncs.requestread(stream, rangeList) : NPERR_GENERIC_ERROR;
}

NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* target, NPStream** stream) {
  return NPNFuncs.newstream ? NPNFuncs.newstream(instance, type, target, stream) : NPERR_GENERIC_ERROR;
}

int32_t NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer) {
  // The result is a byte count, not an NPError, so failure is a negative number.
  return NPNFuncs.write ? NPNFuncs.write(instance, stream, len, buffer) : -1;
}

NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
  return NPNFuncs.destroystream ? NPNFuncs.destroystream(instance, stream, reason) : NPERR_GENERIC_ERROR;
}

void NPN_Status(NPP instance, const char* message) {
  if (NPNFuncs.status) NPNFuncs.status(instance, message);
}

const char* NPN_UserAgent(NPP instance) { return NPNFuncs.uagent ? NPNFuncs.uagent(instance) : nullptr; }

uint32_t NPN_MemFlush(uint32_t size) { return NPNFuncs.memflush ? NPNFuncs.memflush(size) : 0; }

void NPN_ReloadPlugins(NPBool reloadPages) {
  if (NPNFuncs.reloadplugins) NPNFuncs.reloadplugins(reloadPages);
}

NPError NPN_GetValue(NPP instance, NPNVariable variable, void* value) {
  return NPNFuncs.getvalue ? NPNFuncs.getvalue(instance, variable, value) : NPERR_GENERIC_ERROR;
}

NPError NPN_SetValue(NPP instance, NPPVariable variable, void* value) {
  return NPNFuncs.setvalue ? NPNFuncs.setvalue(instance, variable, value) : NPERR_GENERIC_ERROR;
}

void NPN_InvalidateRect(NPP instance, NPRect* rect) {
  if (NPNFuncs.invalidaterect) NPNFuncs.invalidaterect(instance, rect);
}

void NPN_InvalidateRegion(NPP instance, NPRegion region) {
  if (NPNFuncs.invalidateregion) NPNFuncs.invalidateregion(instance, region);
}

void NPN_ForceRedraw(NPP instance) {
  if (NPNFuncs.forceredraw) NPNFuncs.forceredraw(instance);
}

NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name) {
  return NPNFuncs.getstringidentifier ? NPNFuncs.getstringidentifier(name) : nullptr;
}

void NPN_GetStringIdentifiers(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers) {
  if (NPNFuncs.getstringidentifiers) {
    NPNFuncs.getstringidentifiers(names, nameCount, identifiers);
    return;
  }
  // Without the batch entry the names are looked up singly, which still fills each output slot;
  // the slots become null when the single lookup is absent too. A zero or negative count writes
  // nothing.
  for (int32_t i = 0; i < nameCount; ++i) identifiers[i] = NPN_GetStringIdentifier(names[i]);
}

NPIdentifier NPN_GetIntIdentifier(int32_t intid) {
  return NPNFuncs.getintidentifier ? NPNFuncs.getintidentifier(intid) : nullptr;
}

bool NPN_IdentifierIsString(NPIdentifier identifier) {
  return NPNFuncs.identifierisstring ? NPNFuncs.identifierisstring(identifier) : false;
}

NPUTF8* NPN_UTF8FromIdentifier(NPIdentifier identifier) {
  return NPNFuncs.utf8fromidentifier ? NPNFuncs.utf8fromidentifier(identifier) : nullptr;
}

int32_t NPN_IntFromIdentifier(NPIdentifier identifier) {
  return NPNFuncs.intfromidentifier ? NPNFuncs.intfromidentifier(identifier) : 0;
}

NPObject* NPN_CreateObject(NPP npp, NPClass* aClass) {
  return NPNFuncs.createobject ? NPNFuncs.createobject(npp, aClass) : nullptr;
}

// Without the entry the same pointer comes back, but no reference has been added.
NPObject* NPN_RetainObject(NPObject* obj) { return NPNFuncs.retainobject ? NPNFuncs.retainobject(obj) : obj; }

void NPN_ReleaseObject(NPObject* obj) {
  if (NPNFuncs.releaseobject) NPNFuncs.releaseobject(obj);
}

bool NPN_Invoke(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args, uint32_t argCount,
                NPVariant* result) {
  return NPNFuncs.invoke ? NPNFuncs.invoke(npp, obj, methodName, args, argCount, result) : false;
}

bool NPN_InvokeDefault(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  return NPNFuncs.invokeDefault ? NPNFuncs.invokeDefault(npp, obj, args, argCount, result) : false;
}

bool NPN_Evaluate(NPP npp, NPObject* obj, NPString* script, NPVariant* result) {
  return NPNFuncs.evaluate ? NPNFuncs.evaluate(npp, obj, script, result) : false;
}

bool NPN_GetProperty(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result) {
  return NPNFuncs.getproperty ? NPNFuncs.getproperty(npp, obj, propertyName, result) : false;
}

bool NPN_SetProperty(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value) {
  return NPNFuncs.setproperty ? NPNFuncs.setproperty(npp, obj, propertyName, value) : false;
}

bool NPN_RemoveProperty(NPP npp, NPObject* obj, NPIdentifier propertyName) {
  return NPNFuncs.removeproperty ? NPNFuncs.removeproperty(npp, obj, propertyName) : false;
}

bool NPN_HasProperty(NPP npp, NPObject* obj, NPIdentifier propertyName) {
  return NPNFuncs.hasproperty ? NPNFuncs.hasproperty(npp, obj, propertyName) : false;
}

bool NPN_HasMethod(NPP npp, NPObject* obj, NPIdentifier methodName) {
  return NPNFuncs.hasmethod ? NPNFuncs.hasmethod(npp, obj, methodName) : false;
}

bool NPN_Enumerate(NPP, NPObject*, NPIdentifier**, uint32_t*) { return false; }

bool NPN_Construct(NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; }

void NPN_ReleaseVariantValue(NPVariant* variant) {
  if (NPNFuncs.releasevariantvalue) NPNFuncs.releasevariantvalue(variant);
}

void NPN_SetException(NPObject* obj, const NPUTF8* message) {
  if (NPNFuncs.setexception) NPNFuncs.setexception(obj, message);
}
