// The browser's side of the plug-in interface, as the bridge host plays it:
// the function table handed to NP_Initialize (allocator, identifiers, object
// life and calls, the page's window whose location.href is the page's
// origin and whose top is the top-level page's window), and a record of the last script exception the module raised.
#pragma once

#include <string>

#include "npapi.h"

namespace bridge {

// The table with every entry the host answers; the same table for the
// process's life.
NPNetscapeFuncs& browserTable();

// What an instance's ndata points to: the page as the browser knows it.
struct PageRecord {
  std::string href;     // what the page's location.href reads
  std::string topHref;  // what its top.location.href reads: the tab's top-level page
};

// The message of the last NPN_SetException since the last call, if any.
bool takeException(std::string* message);

// Frees what a variant holds the way the browser's release does.
void releaseVariant(NPVariant& v);

// Browser-side strings: copies from the host's allocator (what memfree frees).
char* copyText(const std::string& text);

}  // namespace bridge
