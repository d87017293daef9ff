// webatm doctor's browser side: for each browser found on this machine,
// whether it finds the card host (its host manifest where it looks, naming
// an existing program and allowing our extension), whether the extension is
// installed for it where that browser takes extensions from outside its
// store, and, in the user's profiles that can be read, whether the browser
// took it in and left it on; with what to do about each finding.
#pragma once

#include <filesystem>
#include <ostream>

namespace webatm {
// Writes the browser lines to out ("ok", "PROBLEM" with its hint, "note").
// counts: whether a problem makes the machine not ready (false for a
// webatm run from its build tree: browsers use the installed package's
// files, which a build does not change; its findings are notes then).
// root: where the machine's folders are ("/"; a test's own tree);
// home: the user's home, whose profiles are read (none when null).
// Returns false when a problem counts.
bool doctorBrowsers(std::ostream& out, bool counts, const std::filesystem::path& root, const char* home);
}  // namespace webatm
