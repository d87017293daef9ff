// The module as the bridge target loads it: the whole plug-in on the PC/SC
// double (no card in either reader) and the headless toolkit on virtual time,
// so that no call waits in real time and no window needs a display.
#include "tk_headless.h"

namespace {

__attribute__((constructor)) void headless() { tk::headless::install().setTimeLimit(600); }

}  // namespace
