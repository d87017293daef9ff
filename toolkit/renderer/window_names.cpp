/*
 * Sets the names by which a display identifies the program and its windows; on X11 the title is
 * also written straight into the old properties as UTF-8.
 */
#include "window_names.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#endif

#include "tk_protocol.h"

void setProgramName() { g_set_prgname(tk::protocol::kWindowInstance); }

void setProgramClass() { gdk_set_program_class(tk::protocol::kWindowClass); }

void setLegacyTitle(GtkWidget* window, const std::string& title) {
#ifdef GDK_WINDOWING_X11
  // Null until the widget is realized, so an earlier call does nothing and has to be repeated.
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return;  // Wayland: the title is UTF-8 there
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Atom utf8 = gdk_x11_get_xatom_by_name_for_display(display, "UTF8_STRING");
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  // Format 8 makes the length a count of bytes, not characters.
  for (Atom property : {XA_WM_NAME, XA_WM_ICON_NAME})
    XChangeProperty(xdisplay, GDK_WINDOW_XID(gdkWindow), property, utf8, 8, PropModeReplace, bytes,
                    static_cast<int>(title.size()));
#else
  (void)window;
  (void)title;
#endif
}
