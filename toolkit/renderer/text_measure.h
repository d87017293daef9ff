// What Pango and GTK make of a control's text: its width in a given font,
// the room a widget keeps around it, and where it was drawn.
#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>

// How far text reaches, in pixels, laid out from x = 0 in the families (a
// Pango family list) at size pixels as widget would lay it out: a glyph's
// ink may begin left of its advance (overhang) and reach past it.
struct TextSpan {
  double overhang = 0;  // ink left of 0
  double right = 0;     // ink or advance, whichever ends last
};
TextSpan textSpan(GtkWidget* widget, const std::string& families, double size, const std::string& text);

// Draws the text of widget (a label, an entry, or a button with a title)
// in exactly the font textSpan measured.
void setTextFont(GtkWidget* widget, const std::string& families, double size);

// Padding and border, left and right together, between widget's frame and
// its text.
double horizontalInsets(GtkWidget* widget);

struct TextRect {
  int x = 0, y = 0, width = 0, height = 0;  // top-left origin
};

// The rectangle of the text widget (a label, an entry, or a button with a
// title) drew at its last frame, in the coordinates of ancestor; nullopt
// when it shows no text.
std::optional<TextRect> drawnTextRect(GtkWidget* widget, GtkWidget* ancestor);
