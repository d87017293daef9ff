// The browser plug-in interface as this module sees it: the types, tables and
// codes that Linux browsers lay out in memory. Written for this module; it must
// stay binary-compatible with the browsers (field order and types matter).
#pragma once

#include <cstdint>

extern "C" {

// NP_GetEntryPoints packs these as (0 << 8) | 23, major in the high byte, and NPN_Version reports
// them separately.
#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 23

// One byte wide. The scripting functions further down use the C++ bool instead, so the two must
// not be swapped in a signature.
typedef unsigned char NPBool;
typedef int16_t NPError;
typedef int16_t NPReason;
typedef char* NPMIMEType;
typedef char NPUTF8;
// An opaque handle issued by the browser. Equal names give equal handles, so identifiers can be
// compared directly without fetching their text.
typedef void* NPIdentifier;

// The numbers are part of the binary interface: 0 is success and the others are failures. They
// cannot be renumbered.
inline constexpr NPError NPERR_NO_ERROR = 0;
inline constexpr NPError NPERR_GENERIC_ERROR = 1;
inline constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
inline constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
inline constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
inline constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
inline constexpr NPError NPERR_INVALID_PLUGIN_ERROR = 6;
inline constexpr NPError NPERR_INVALID_PLUGIN_DIR_ERROR = 7;
inline constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;
inline constexpr NPError NPERR_INVALID_PARAM = 9;
inline constexpr NPError NPERR_INVALID_URL = 10;
inline constexpr NPError NPERR_FILE_NOT_FOUND = 11;
inline constexpr NPError NPERR_NO_DATA = 12;
inline constexpr NPError NPERR_STREAM_NOT_SEEKABLE = 13;

// One embedded instance: pdata is the plug-in's, ndata the browser's.
typedef struct _NPP {
  void* pdata;
  void* ndata;
} NPP_t;
typedef NPP_t* NPP;

// The browser creates and owns this record; the plug-in may keep its own pointer in pdata.
// notifyData returns the value given to the geturlnotify or posturlnotify request that led to the
// stream.
typedef struct _NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  // The expected length in bytes, or 0 when the browser does not know it, so 0 does not mean an
  // empty stream.
  uint32_t end;
  uint32_t lastmodified;
  void* notifyData;
  const char* headers;
} NPStream;

// A linked list of ranges for requestread, closed by a null next. A negative offset counts back
// from the end of the stream.
typedef struct _NPByteRange {
  int32_t offset;
  uint32_t length;
  struct _NPByteRange* next;
} NPByteRange;

// State that one instance hands over in NPP_Destroy and a later instance of the same page may
// receive in NPP_New. len counts the bytes at buf.
typedef struct _NPSavedData {
  int32_t len;
  void* buf;
} NPSavedData;

// The order is top, left, bottom, right, not x, y, width, height; the width is right - left.
typedef struct _NPRect {
  uint16_t top;
  uint16_t left;
  uint16_t bottom;
  uint16_t right;
} NPRect;

typedef void* NPRegion;

// Counting starts at 1, so Drawable, the windowless case, is 2 and a zeroed NPWindow has no valid
// type.
typedef enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable } NPWindowType;

typedef struct _NPWindow {
  void* window;
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  NPRect clipRect;
  // This field sits before type and moves it: with 8-byte pointers ws_info is at 32 and type at
  // 40. Dropping it would make type read the wrong bytes.
  void* ws_info;  // X11 only
  NPWindowType type;
} NPWindow;

// Only passed through by pointer.
typedef struct _NPPrint NPPrint;

// Variables the plug-in answers (NPP_GetValue) and sets (NPN_SetValue).
typedef enum {
  NPPVpluginNameString = 1,
  NPPVpluginDescriptionString = 2,
  NPPVpluginWindowBool = 3,
  NPPVpluginTransparentBool = 4,
  NPPVjavaClass = 5,
  NPPVpluginWindowSize = 6,
  NPPVpluginTimerInterval = 7,
  // The numbers jump from 7 to 10, so the values are written out instead of left to the compiler's
  // counting.
  NPPVpluginScriptableInstance = 10,
  NPPVpluginScriptableIID = 11,
  NPPVjavascriptPushCallerBool = 12,
  NPPVpluginKeepLibraryInMemory = 13,
  NPPVpluginNeedsXEmbed = 14,
  // The value pointer is an NPObject**, and the object handed out must carry a reference for the
  // browser, which releases it later.
  NPPVpluginScriptableNPObject = 15,
} NPPVariable;

// Variables the browser answers (NPN_GetValue).
typedef enum {
  NPNVxDisplay = 1,
  NPNVxtAppContext = 2,
  NPNVnetscapeWindow = 3,
  NPNVjavascriptEnabledBool = 4,
  NPNVasdEnabledBool = 5,
  NPNVisOfflineBool = 6,
  // Another gap, from 6 to 13. The same number means different things in the two enums: 15 is the
  // window object here and the plug-in's scriptable object in NPPVariable.
  NPNVToolkit = 13,
  NPNVSupportsXEmbedBool = 14,
  NPNVWindowNPObject = 15,
  NPNVPluginElementNPObject = 16,
  NPNVSupportsWindowless = 17,
} NPNVariable;

// Scripting.
typedef struct NPObject NPObject;
typedef struct NPClass NPClass;

// The length is in bytes and the text need not end in a zero, so readers must go by UTF8Length and
// not use strlen.
typedef struct _NPString {
  const NPUTF8* UTF8Characters;
  uint32_t UTF8Length;
} NPString;

// Values run from 0 (Void) to 6 (Object) by position, so reordering the names would change the
// meaning of the tags shared with the browser.
typedef enum {
  NPVariantType_Void,
  NPVariantType_Null,
  NPVariantType_Bool,
  NPVariantType_Int32,
  NPVariantType_Double,
  NPVariantType_String,
  NPVariantType_Object,
} NPVariantType;

// type tells which union member is valid; reading another one gives meaningless data. Void and
// Null use none of them.
typedef struct _NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    NPObject* objectValue;
  } value;
} NPVariant;

// Called during createobject when the class supplies it; with a null entry the browser allocates a
// plain NPObject itself.
typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
// Called when the owning instance goes away while script may still hold the object, so the object
// must not use that instance afterwards.
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
// The arguments stay the caller's. A true return means result was filled, and the caller then
// releases its value.
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                    NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                           NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
// The identifier array must come from the browser's allocator, because the browser frees it.
typedef bool (*NPEnumerationFunctionPtr)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);

// Version 2 added enumerate and version 3 construct; a browser looks at those two entries
// according to this number.
#define NP_CLASS_STRUCT_VERSION 3

// The table of callbacks behind a scriptable object. Objects point to it through _class, so it has
// to outlive them all.
struct NPClass {
  uint32_t structVersion;
  NPAllocateFunctionPtr allocate;
  NPDeallocateFunctionPtr deallocate;
  NPInvalidateFunctionPtr invalidate;
  NPHasMethodFunctionPtr hasMethod;
  NPInvokeFunctionPtr invoke;
  NPInvokeDefaultFunctionPtr invokeDefault;
  NPHasPropertyFunctionPtr hasProperty;
  NPGetPropertyFunctionPtr getProperty;
  NPSetPropertyFunctionPtr setProperty;
  NPRemovePropertyFunctionPtr removeProperty;
  NPEnumerationFunctionPtr enumerate;
  NPConstructFunctionPtr construct;
};

// The common head of every scriptable object. A larger object type must place it first, so that a
// pointer to either is the same address.
struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
};

// The browser's functions, in the order browsers lay them out. The module uses
// the first 40 (through setexception) and never reads past the given size.
typedef struct _NPNetscapeFuncs {
  // With 8-byte pointers the two 16-bit fields are padded to 8, so geturl starts at 8 and entry k
  // (from 0) at 8 + 8 * k.
  uint16_t size;
  uint16_t version;
  NPError (*geturl)(NPP instance, const char* url, const char* window);
  NPError (*posturl)(NPP instance, const char* url, const char* window, uint32_t len, const char* buf, NPBool file);
  NPError (*requestread)(NPStream* stream, NPByteRange* rangeList);
  NPError (*newstream)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
  int32_t (*write)(NPP instance, NPStream* stream, int32_t len, void* buffer);
  NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
  void (*status)(NPP instance, const char* message);
  const char* (*uagent)(NPP instance);
  // Memory whose ownership passes to the browser, such as a returned string, has to come from
  // here, since the browser releases it with memfree.
  void* (*memalloc)(uint32_t size);
  void (*memfree)(void* ptr);
  uint32_t (*memflush)(uint32_t size);
  void (*reloadplugins)(NPBool reloadPages);
  // The two Java entries have no wrapper in npn_gate.cpp, but removing them would shift each later
  // entry.
  void* (*getJavaEnv)(void);
  void* (*getJavaPeer)(NPP instance);
  NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
  NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                           NPBool file, void* notifyData);
  // Here getvalue takes an NPNVariable and setvalue an NPPVariable; the plug-in's own table has
  // them the other way round.
  NPError (*getvalue)(NPP instance, NPNVariable variable, void* value);
  NPError (*setvalue)(NPP instance, NPPVariable variable, void* value);
  void (*invalidaterect)(NPP instance, NPRect* rect);
  void (*invalidateregion)(NPP instance, NPRegion region);
  void (*forceredraw)(NPP instance);
  NPIdentifier (*getstringidentifier)(const NPUTF8* name);
  void (*getstringidentifiers)(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
  NPIdentifier (*getintidentifier)(int32_t intid);
  bool (*identifierisstring)(NPIdentifier identifier);
  // The returned text belongs to the caller, who frees it with memfree.
  NPUTF8* (*utf8fromidentifier)(NPIdentifier identifier);
  int32_t (*intfromidentifier)(NPIdentifier identifier);
  NPObject* (*createobject)(NPP npp, NPClass* aClass);
  NPObject* (*retainobject)(NPObject* obj);
  void (*releaseobject)(NPObject* obj);
  bool (*invoke)(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args, uint32_t argCount,
                 NPVariant* result);
  bool (*invokeDefault)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result);
  bool (*evaluate)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
  bool (*getproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result);
  bool (*setproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value);
  bool (*removeproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
  bool (*hasproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
  bool (*hasmethod)(NPP npp, NPObject* obj, NPIdentifier methodName);
  void (*releasevariantvalue)(NPVariant* variant);
  void (*setexception)(NPObject* obj, const NPUTF8* message);
} NPNetscapeFuncs;

// The plug-in's functions as the browser calls them.
typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[],
                                  char* argv[], NPSavedData* saved);
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                        uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
// The answer is how many bytes the plug-in can take next.
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
// Returns the number of bytes consumed; a negative result makes the browser end the stream.
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, NPPrint* platformPrint);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason, void* notifyData);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, NPNVariable variable, void* value);

typedef struct _NPPluginFuncs {
  uint16_t size;
  uint16_t version;
  NPP_NewProcPtr newp;
  NPP_DestroyProcPtr destroy;
  NPP_SetWindowProcPtr setwindow;
  NPP_NewStreamProcPtr newstream;
  NPP_DestroyStreamProcPtr destroystream;
  NPP_StreamAsFileProcPtr asfile;
  NPP_WriteReadyProcPtr writeready;
  NPP_WriteProcPtr write;
  NPP_PrintProcPtr print;
  NPP_HandleEventProcPtr event;
  NPP_URLNotifyProcPtr urlnotify;
  // Holds the place between urlnotify and getvalue, keeping getvalue at offset 104 with 8-byte
  // pointers.
  void* javaClass;
  NPP_GetValueProcPtr getvalue;
  NPP_SetValueProcPtr setvalue;
  // Later browsers have more slots here (focus, redirects, site data); this
  // module fills none of them.
} NPPluginFuncs;

}  // extern "C"

// Variant helpers.
inline void VOID_TO_NPVARIANT(NPVariant& v) {
  v.type = NPVariantType_Void;
  // Void has no value; clearing the pointer keeps stale union bytes from looking like an object.
  v.value.objectValue = nullptr;
}
inline void INT32_TO_NPVARIANT(int32_t n, NPVariant& v) {
  v.type = NPVariantType_Int32;
  v.value.intValue = n;
}
inline void STRINGN_TO_NPVARIANT(const char* text, uint32_t length, NPVariant& v) {
  // Stores the pointer without copying the text, so the text must live as long as the variant. For
  // a result given to the browser it must be browser-allocated memory.
  v.type = NPVariantType_String;
  v.value.stringValue.UTF8Characters = text;
  v.value.stringValue.UTF8Length = length;
}
inline void OBJECT_TO_NPVARIANT(NPObject* object, NPVariant& v) {
  // Adds no reference: the variant takes over one that the caller already holds.
  v.type = NPVariantType_Object;
  v.value.objectValue = object;
}
