// How controls look: the default font for every window, compact buttons and
// entries that fit their frames, and each control's own font and colour.
#pragma once

#include <string>

#include <gtk/gtk.h>

// Once, after gtk_init.
void installDefaultStyle();

// CSS for one control's font ("" default) and colour (default|red|blue).
std::string controlCss(const std::string& font, double size, const std::string& color);

// Applies css to widget and everything inside it, replacing what was applied
// before through the same provider.
void applyCss(GtkWidget* widget, GtkCssProvider* provider, const std::string& css);
