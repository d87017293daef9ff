// What the display knows a window by, the same in every locale: the title as
// UTF-8 in both the old and the new X properties, and the program's own
// WM_CLASS (set once, before the first window).
#pragma once

#include <string>

#include <gtk/gtk.h>

// The instance and class names of every window's WM_CLASS (and the app id on
// Wayland): the instance before gtk_init, the class after it.
void setProgramName();
void setProgramClass();

// After gtk_window_set_title and again once the window is realized. GTK
// writes WM_NAME only when the title converts to the locale's charset, so a
// Chinese title under the C locale would be known by _NET_WM_NAME alone.
void setLegacyTitle(GtkWidget* window, const std::string& title);
