// A tiny browser side of the plug-in interface: its own allocator with
// counters, interned identifiers, reference-counted objects, and a window whose
// location.href is the URL of each instance.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "npapi.h"

namespace fake {

struct Counters {
  long allocations = 0;
  long releases = 0;
  std::map<void*, uint32_t> live;  // memory from the browser allocator not yet freed, with its size
  // Set when freed memory still held the watched text (a secret left behind).
  std::string watch;
  bool watchSeen = false;
};

// The table handed to NP_Initialize (all 40 entries the module may use).
NPNetscapeFuncs& table();
Counters& memory();
void resetCounters();
// The message of the last NPN_SetException, cleared by takeException().
std::string takeException();
// What the last NPN_SetValue(NPPVpluginWindowBool) asked for; -1 when never called.
int windowBool();
// When false, reading "href" fails (no page URL).
void setHrefReadable(bool readable);
// The page is in a frame of a top-level page at url ("": one whose href the
// frame may not read, as of another origin); nullopt: the page is the top.
void setTopUrl(std::optional<std::string> url);
// Browser-side release of a variant (frees string characters, drops objects).
void release(NPVariant& v);
// Reference count of an object made through createobject.
uint32_t refs(NPObject* object);

// One embedded instance with its page URL (kept in ndata).
struct Page {
  explicit Page(std::string pageUrl) : url(std::move(pageUrl)) { npp.ndata = &url; }
  std::string url;
  NPP_t npp{nullptr, nullptr};
};

}  // namespace fake
