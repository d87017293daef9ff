/*
 * Fills the NPN function table with a small in-process browser, so that a plug-in module can run
 * without a real one. Memory handed out through the table is recorded in g_memory, and freeing an
 * unknown block aborts the test at once. Identifiers are addresses of interned strings, which
 * getproperty reads back to walk from the window through location or top to href. The window and
 * location objects are static, while the page URL comes from the ndata of the instance. All this
 * state is global and lasts from one test to the next.
 */
#include "fake_browser.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <string_view>
#include <utility>

#include "np_object_life.h"

namespace fake {
namespace {

Counters g_memory;
std::string g_exception;
int g_windowBool = -1;
bool g_hrefReadable = true;
// An identifier is the address of the owned string; entries are never erased, so equal names give
// the same pointer for the whole run.
std::map<std::string, std::unique_ptr<std::string>> g_ids;

// Objects that are not ours: the page's window and its location.
NPClass g_plainClass = {NP_CLASS_STRUCT_VERSION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The count of 1 is the fake's own reference, which no caller may release.
NPObject g_window = {&g_plainClass, 1};
NPObject g_location = {&g_plainClass, 1};
// The top-level page around a frame (see setTopUrl).
NPObject g_topWindow = {&g_plainClass, 1};
NPObject g_topLocation = {&g_plainClass, 1};
std::optional<std::string> g_topUrl;

void* memalloc(uint32_t size) {
  // Not zero-filled, as browsers' allocators need not be.
  void* p = std::malloc(size ? size : 1);
  // The non-zero fill makes a read of unset memory show up instead of passing as zeros.
  std::memset(p, 0xA5, size ? size : 1);
  ++g_memory.allocations;
  g_memory.live[p] = size ? size : 1;
  return p;
}

void memfree(void* p) {
  if (!p) return;
  ++g_memory.releases;
  const auto it = g_memory.live.find(p);
  if (it == g_memory.live.end()) std::abort();  // not ours, or freed twice
  // The whole block is searched before it is freed. An empty watch is skipped because an empty
  // text is found in every block.
  const std::string_view block(static_cast<const char*>(p), it->second);
  if (!g_memory.watch.empty() && block.find(g_memory.watch) != std::string_view::npos) g_memory.watchSeen = true;
  g_memory.live.erase(it);
  std::free(p);
}

NPIdentifier getstringidentifier(const NPUTF8* name) {
  auto& slot = g_ids[name];
  if (!slot) slot = std::make_unique<std::string>(name);
  return slot.get();
}

NPUTF8* utf8fromidentifier(NPIdentifier id) {
  const auto* name = static_cast<std::string*>(id);
  char* copy = static_cast<char*>(memalloc(static_cast<uint32_t>(name->size() + 1)));
  std::memcpy(copy, name->c_str(), name->size() + 1);
  return copy;
}

bool identifierisstring(NPIdentifier) { return true; }

NPObject* createobject(NPP npp, NPClass* cls) { return np_object_life::create(npp, cls, memalloc); }
NPObject* retainobject(NPObject* object) { return np_object_life::retain(object); }

void releaseobject(NPObject* object) {
  // The browser's own never die.
  const bool own = object == &g_window || object == &g_location || object == &g_topWindow || object == &g_topLocation;
  // A count of 1 here means one release more than there were retains; going on would treat a
  // static object as finished.
  if (object && object->referenceCount == 1 && own) std::abort();
  np_object_life::release(object, memfree);
}

NPError getvalue(NPP, NPNVariable variable, void* value) {
  if (variable != NPNVWindowNPObject) return NPERR_GENERIC_ERROR;
  *static_cast<NPObject**>(value) = retainobject(&g_window);
  return NPERR_NO_ERROR;
}

NPError setvalue(NPP, NPPVariable variable, void* value) {
  if (variable == NPPVpluginWindowBool) g_windowBool = value ? 1 : 0;
  return NPERR_NO_ERROR;
}

bool getproperty(NPP npp, NPObject* object, NPIdentifier name, NPVariant* result) {
  const std::string& n = *static_cast<std::string*>(name);
  if (object == &g_window && n == "location") {
    OBJECT_TO_NPVARIANT(retainobject(&g_location), *result);
    return true;
  }
  // Without a top URL the window is its own top, so a comparison of the two pointers tells a
  // framed page from an unframed one.
  if (object == &g_window && n == "top") {
    OBJECT_TO_NPVARIANT(retainobject(g_topUrl ? &g_topWindow : &g_window), *result);
    return true;
  }
  if (object == &g_topWindow && n == "location") {
    OBJECT_TO_NPVARIANT(retainobject(&g_topLocation), *result);
    return true;
  }
  // An empty top URL falls through to false, which is how an unreadable href looks to the module.
  if (object == &g_topLocation && n == "href" && g_topUrl && !g_topUrl->empty()) {
    char* copy = static_cast<char*>(memalloc(static_cast<uint32_t>(g_topUrl->size())));
    std::memcpy(copy, g_topUrl->data(), g_topUrl->size());
    STRINGN_TO_NPVARIANT(copy, static_cast<uint32_t>(g_topUrl->size()), *result);
    return true;
  }
  if (object == &g_location && n == "href" && g_hrefReadable) {
    const auto& url = *static_cast<std::string*>(npp->ndata);
    char* copy = static_cast<char*>(memalloc(static_cast<uint32_t>(url.size())));
    std::memcpy(copy, url.data(), url.size());  // not zero-terminated, as browsers give it
    STRINGN_TO_NPVARIANT(copy, static_cast<uint32_t>(url.size()), *result);
    return true;
  }
  return false;
}

void releasevariantvalue(NPVariant* v) { release(*v); }

void setexception(NPObject*, const NPUTF8* message) { g_exception = message ? message : ""; }

NPNetscapeFuncs makeTable() {
  NPNetscapeFuncs t = {};
  t.size = sizeof t;
  t.version = 27;
  t.memalloc = memalloc;
  t.memfree = memfree;
  t.getvalue = getvalue;
  t.setvalue = setvalue;
  t.getstringidentifier = getstringidentifier;
  t.identifierisstring = identifierisstring;
  t.utf8fromidentifier = utf8fromidentifier;
  t.createobject = createobject;
  t.retainobject = retainobject;
  t.releaseobject = releaseobject;
  t.getproperty = getproperty;
  t.releasevariantvalue = releasevariantvalue;
  t.setexception = setexception;
  return t;
}

}  // namespace

NPNetscapeFuncs& table() {
  static NPNetscapeFuncs t = makeTable();
  return t;
}

Counters& memory() { return g_memory; }

// The live blocks stay listed, since memory taken before the reset may still be freed after it.
void resetCounters() {
  g_memory.allocations = 0;
  g_memory.releases = 0;
}

std::string takeException() { return std::exchange(g_exception, std::string()); }

int windowBool() { return g_windowBool; }

void setHrefReadable(bool readable) { g_hrefReadable = readable; }

void setTopUrl(std::optional<std::string> url) { g_topUrl = std::move(url); }

// The variant ends as void, so releasing it a second time frees nothing.
void release(NPVariant& v) {
  if (v.type == NPVariantType_String) memfree(const_cast<NPUTF8*>(v.value.stringValue.UTF8Characters));
  if (v.type == NPVariantType_Object) releaseobject(v.value.objectValue);
  VOID_TO_NPVARIANT(v);
}

uint32_t refs(NPObject* object) { return object->referenceCount; }

}  // namespace fake
