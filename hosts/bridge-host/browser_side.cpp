/*
 * Plays the browser for an NPAPI plug-in: it fills the function table that the plug-in calls back
 * into and keeps what stands behind those calls. A page's address reaches the plug-in in steps:
 * getvalue wraps the instance's PageRecord in a window object, whose location property yields a
 * location object, whose href yields the text. Calls on objects are passed on to the function
 * pointers of the object's own class. The identifier maps and the pending exception are shared by
 * the whole process and have no lock, so calls must not overlap on several threads.
 */
#include "browser_side.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "np_object_life.h"

namespace bridge {
namespace {

// One identifier per name or number for the process's life, as browsers intern them.
struct Identifier {
  // Tells which of the next two fields counts; the other stays empty or 0.
  bool isString;
  std::string name;
  int32_t number;
};
// The address of the Identifier is the NPIdentifier handed out, so equal names give equal
// pointers. Entries are never erased, since a plug-in may keep an identifier for good.
std::map<std::string, std::unique_ptr<Identifier>> g_names;
std::map<int32_t, std::unique_ptr<Identifier>> g_numbers;

std::string g_exception;
// Kept apart from the text because an exception with an empty message is still an exception.
bool g_exceptionSet = false;

Identifier* idOf(NPIdentifier id) { return static_cast<Identifier*>(id); }

// A size of 0 becomes 1, because malloc(0) may return null and callers would take that for a lack
// of memory; an empty href depends on this.
void* memalloc(uint32_t size) { return std::malloc(size ? size : 1); }
void memfree(void* p) { std::free(p); }

NPIdentifier getstringidentifier(const NPUTF8* name) {
  if (!name) return nullptr;
  // The lookup inserts an empty slot for a new name, which the next line fills; a known name
  // returns its first Identifier.
  auto& slot = g_names[name];
  if (!slot) slot.reset(new Identifier{true, name, 0});
  return slot.get();
}

void getstringidentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids) {
  for (int32_t i = 0; i < count; ++i) ids[i] = getstringidentifier(names[i]);
}

NPIdentifier getintidentifier(int32_t number) {
  auto& slot = g_numbers[number];
  if (!slot) slot.reset(new Identifier{false, {}, number});
  return slot.get();
}

bool identifierisstring(NPIdentifier id) { return id && idOf(id)->isString; }

// Returns a fresh copy that the caller frees with memfree; a number identifier or null gives null.
NPUTF8* utf8fromidentifier(NPIdentifier id) {
  if (!id || !idOf(id)->isString) return nullptr;
  return copyText(idOf(id)->name);
}

// INT32_MIN answers for null and for names, so it can't be told from an identifier made for that
// very number.
int32_t intfromidentifier(NPIdentifier id) { return id && !idOf(id)->isString ? idOf(id)->number : INT32_MIN; }

NPObject* createobject(NPP npp, NPClass* cls) { return np_object_life::create(npp, cls, memalloc); }
NPObject* retainobject(NPObject* object) { return np_object_life::retain(object); }
void releaseobject(NPObject* object) { np_object_life::release(object, memfree); }

// The page's window, the top-level page's window and their locations:
// objects of the host's own classes that answer a property or two. The page
// that is its own top-level page has the same href in both.
struct PageObject {
  // Must stay the first member: the casts between NPObject* and PageObject* rely on both having
  // the same address.
  NPObject header;
  // Borrowed, not owned: the record must outlive each window and location object made from it.
  const PageRecord* page;
  bool top;  // the top-level page's window or location
};

// The nothrow form reports lack of memory as null, so no exception crosses the plug-in's C
// interface. The braces leave page null and top false until newPageObject sets them.
NPObject* allocatePageObject(NPP, NPClass*) {
  auto* object = new (std::nothrow) PageObject{};
  return object ? &object->header : nullptr;
}
// Pairs with the new above; memfree would be the wrong way to free this object.
void deallocatePageObject(NPObject* object) { delete reinterpret_cast<PageObject*>(object); }

// A number identifier never matches, even if its digits spell the text.
bool named(NPIdentifier name, const char* text) { return identifierisstring(name) && idOf(name)->name == text; }
bool hasWindowProperty(NPObject*, NPIdentifier name) { return named(name, "location") || named(name, "top"); }
bool hasHref(NPObject*, NPIdentifier name) { return named(name, "href"); }
// Declared ahead because the class tables below need these functions, and getWindowProperty in
// turn needs the tables.
bool getHref(NPObject* object, NPIdentifier name, NPVariant* result);
bool getWindowProperty(NPObject* object, NPIdentifier name, NPVariant* result);

// The slots are filled by position, so their order must follow NPClass. A null slot means the
// class lacks the operation, and the wrappers further down then return false.
NPClass g_windowClass = {NP_CLASS_STRUCT_VERSION, allocatePageObject, deallocatePageObject, nullptr, nullptr,
                         nullptr, nullptr, hasWindowProperty, getWindowProperty, nullptr, nullptr, nullptr, nullptr};
NPClass g_locationClass = {NP_CLASS_STRUCT_VERSION, allocatePageObject, deallocatePageObject, nullptr, nullptr,
                           nullptr, nullptr, hasHref, getHref, nullptr, nullptr, nullptr, nullptr};

// The caller owns the returned reference and either passes it on or releases it; null means there
// was no memory.
NPObject* newPageObject(NPClass* cls, const PageRecord* page, bool top) {
  NPObject* object = createobject(nullptr, cls);
  if (object) {
    reinterpret_cast<PageObject*>(object)->page = page;
    reinterpret_cast<PageObject*>(object)->top = top;
  }
  return object;
}

// window.location, or window.top (the top-level page's window; its own top is itself).
bool getWindowProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
  const auto* window = reinterpret_cast<PageObject*>(object);
  NPObject* value = nullptr;
  if (named(name, "location"))
    value = newPageObject(&g_locationClass, window->page, window->top);
  else if (named(name, "top"))
    value = newPageObject(&g_windowClass, window->page, true);
  if (!value) return false;
  // The new reference moves into the result, and whoever receives the variant releases it.
  OBJECT_TO_NPVARIANT(value, *result);
  return true;
}

bool getHref(NPObject* object, NPIdentifier name, NPVariant* result) {
  const auto* location = reinterpret_cast<PageObject*>(object);
  if (!hasHref(object, name) || !location->page) return false;
  const std::string& href = location->top ? location->page->topHref : location->page->href;
  // Not zero-terminated, as browsers hand strings over.
  auto* text = static_cast<char*>(memalloc(static_cast<uint32_t>(href.size())));
  if (!text) return false;
  std::memcpy(text, href.data(), href.size());
  // The text comes from memalloc because the receiver frees it through releasevariantvalue or
  // memfree; the length in the variant is the only mark of its end.
  STRINGN_TO_NPVARIANT(text, static_cast<uint32_t>(href.size()), *result);
  return true;
}

NPError getvalue(NPP npp, NPNVariable variable, void* value) {
  if (!value) return NPERR_INVALID_PARAM;
  switch (variable) {
    case NPNVWindowNPObject: {
      // The instance's ndata must hold the PageRecord, as it is cast without a check on its type.
      if (!npp || !npp->ndata) return NPERR_INVALID_INSTANCE_ERROR;
      NPObject* window = newPageObject(&g_windowClass, static_cast<const PageRecord*>(npp->ndata), false);
      if (!window) return NPERR_OUT_OF_MEMORY_ERROR;
      *static_cast<NPObject**>(value) = window;
      return NPERR_NO_ERROR;
    }
    case NPNVjavascriptEnabledBool:
    case NPNVSupportsWindowless:
      *static_cast<NPBool*>(value) = true;
      return NPERR_NO_ERROR;
    case NPNVisOfflineBool:
    case NPNVSupportsXEmbedBool:
      *static_cast<NPBool*>(value) = false;
      return NPERR_NO_ERROR;
    // An unknown variable leaves the caller's value untouched.
    default:
      return NPERR_GENERIC_ERROR;
  }
}

// Windowless is all the host offers; the other values change nothing here.
NPError setvalue(NPP npp, NPPVariable, void*) { return npp ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR; }

const char* uagent(NPP) { return "kelwebatm-bridge-host"; }

// False covers a null object, a missing class or slot, and a call the object itself failed; in the
// first three cases result isn't written. The property and method wrappers below follow the same
// pattern.
bool invoke(NPP, NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) {
  return object && object->_class && object->_class->invoke && object->_class->invoke(object, name, args, count, result);
}

bool invokeDefault(NPP, NPObject* object, const NPVariant* args, uint32_t count, NPVariant* result) {
  return object && object->_class && object->_class->invokeDefault &&
         object->_class->invokeDefault(object, args, count, result);
}

bool evaluate(NPP, NPObject*, NPString*, NPVariant*) { return false; }  // no script engine here

bool getproperty(NPP, NPObject* object, NPIdentifier name, NPVariant* result) {
  return object && object->_class && object->_class->getProperty && object->_class->getProperty(object, name, result);
}

bool setproperty(NPP, NPObject* object, NPIdentifier name, const NPVariant* value) {
  return object && object->_class && object->_class->setProperty && object->_class->setProperty(object, name, value);
}

bool removeproperty(NPP, NPObject* object, NPIdentifier name) {
  return object && object->_class && object->_class->removeProperty && object->_class->removeProperty(object, name);
}

bool hasproperty(NPP, NPObject* object, NPIdentifier name) {
  return object && object->_class && object->_class->hasProperty && object->_class->hasProperty(object, name);
}

bool hasmethod(NPP, NPObject* object, NPIdentifier name) {
  return object && object->_class && object->_class->hasMethod && object->_class->hasMethod(object, name);
}

void releasevariantvalue(NPVariant* v) {
  if (v) releaseVariant(*v);
}

// The text is copied and held until takeException; a second exception before then replaces the
// first. The object it was raised on is ignored.
void setexception(NPObject*, const NPUTF8* message) {
  g_exception = message ? message : "";
  g_exceptionSet = true;
}

NPNetscapeFuncs makeTable() {
  // Zeroing first leaves each entry not assigned below null, so a plug-in can see that it isn't
  // offered.
  NPNetscapeFuncs t = {};
  t.size = sizeof t;
  // The major version sits above the low eight bits, which carry the minor one.
  t.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  t.uagent = uagent;
  t.memalloc = memalloc;
  t.memfree = memfree;
  t.getvalue = getvalue;
  t.setvalue = setvalue;
  t.getstringidentifier = getstringidentifier;
  t.getstringidentifiers = getstringidentifiers;
  t.getintidentifier = getintidentifier;
  t.identifierisstring = identifierisstring;
  t.utf8fromidentifier = utf8fromidentifier;
  t.intfromidentifier = intfromidentifier;
  t.createobject = createobject;
  t.retainobject = retainobject;
  t.releaseobject = releaseobject;
  t.invoke = invoke;
  t.invokeDefault = invokeDefault;
  t.evaluate = evaluate;
  t.getproperty = getproperty;
  t.setproperty = setproperty;
  t.removeproperty = removeproperty;
  t.hasproperty = hasproperty;
  t.hasmethod = hasmethod;
  t.releasevariantvalue = releasevariantvalue;
  t.setexception = setexception;
  return t;
}

}  // namespace

NPNetscapeFuncs& browserTable() {
  // Built on the first call and kept for the life of the process, so a pointer to it stays valid.
  static NPNetscapeFuncs table = makeTable();
  return table;
}

// Hands an exception over once: the flag is cleared, so the next call returns false. When nothing
// is pending, message is left as it was.
bool takeException(std::string* message) {
  if (!g_exceptionSet) return false;
  *message = std::move(g_exception);
  // A moved-from string has no guaranteed content, hence the explicit clear.
  g_exception.clear();
  g_exceptionSet = false;
  return true;
}

// Frees the text or drops the object reference the variant owns. Setting it to void at the end
// makes a second release harmless.
void releaseVariant(NPVariant& v) {
  if (v.type == NPVariantType_String) memfree(const_cast<NPUTF8*>(v.value.stringValue.UTF8Characters));
  if (v.type == NPVariantType_Object) releaseobject(v.value.objectValue);
  VOID_TO_NPVARIANT(v);
}

char* copyText(const std::string& text) {
  // The extra byte holds the closing zero, unlike the text of getHref. The caller frees the copy
  // with memfree, and null means there was no memory.
  auto* copy = static_cast<char*>(memalloc(static_cast<uint32_t>(text.size() + 1)));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace bridge
