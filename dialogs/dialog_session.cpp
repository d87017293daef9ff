/*
 * Passes the session's two window calls straight to the toolkit.
 */
#include "dialog_session.h"

#include "toolkit.h"

namespace dlg {

void readyWindows() { tk::prepareWindows(); }
void releaseWindows() { tk::releaseWindows(); }

}  // namespace dlg
