// Every name a page's Promise may be rejected with (KelWebAtm.Error's code):
// the card host's own, the extension's and the page library's, with when
// each comes. The page author's declarations are written from this table.
#pragma once

namespace bridge {

// One row of the table. Both pointers refer to string literals, which live as long as the program,
// so a reader may keep them without copying.
struct ErrorName {
  const char* name;
  // A sentence fragment meant for people, with no capital or full stop; it may contain backticks
  // and brackets, so text generated from it has to allow for them.
  const char* when;
};

// The array takes its length from its rows and has no closing null row, so loop over it with a
// range-for or its size and never until a null name. Being inline, it is one object shared by
// every source file that includes the header. The name is the code a page receives, so respelling
// one changes what pages compare against, while rewording the second text does not. Nothing here
// checks that names are unique.
inline constexpr ErrorName kErrorNames[] = {
    {"no-extension", "no extension answered (and the browser lists no plug-in)"},
    {"no-origin", "the browser did not say where the page comes from"},
    {"no-host", "the card program is not installed or could not start"},
    {"host-removed", "the card program was removed while the admin's policy still installs the extension (the message says which policy files to remove)"},
    {"no-settings", "the card program is not set up on this computer (its standard error and `webatm doctor` say why)"},
    {"no-module", "the card program cannot load the card module"},
    {"refused", "the card module said no: this page's origin may not use the card, or the module's own message"},
    {"busy", "this page or one of its frames holds a card session already"},
    {"host-exited", "the card program stopped during the session"},
    {"timeout", "the card program did not answer in time; the session is closed"},
    {"closed", "the card session is closed; reconnect() opens a new one"},
    {"unknown-method", "the module has no method of that name"},
    {"unknown-property", "the module has no property of that name"},
    {"bad-request", "the request is not one the card program takes"},
    {"too-large", "the request or its answer is larger than the browser carries"},
    {"failed", "the module failed the call without a message"},
    {"no-page", "the module did not open the page"},
    {"not-open", "a request came before the page was open"},
    {"already-open", "the page was opened twice"},
    {"bad-value", "the page library did not send a value the module would not take (its message says what the property takes)"},
    {"update-library", "the extension or the card program speaks a newer protocol than this page library: the bank updates the page library"},
    {"update-extension", "the extension speaks an older protocol than this page library: the customer updates the extension"},
    {"update-host", "the card program speaks an older protocol than this page library: the customer updates the card program"},
};

}  // namespace bridge
