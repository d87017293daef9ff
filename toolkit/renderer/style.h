// How controls look: the installed faces that stand for the design's fonts,
// compact buttons and entries that fit their frames, and each control's own
// font, size and colour.
#pragma once

#include <string>

#include <gtk/gtk.h>

// The design's system font is 13 points; one pixel to the point.
inline constexpr double kDefaultFontSize = 13;

// The font families, most wanted first, that draw the design's face ("" the
// system font, or a name such as "Courier" or "Arial"): a metric-compatible
// installed face for Latin text, then the installed CJK face.
struct FontFamilies {
  std::string pango;  // "A,B,C" for a PangoFontDescription
  std::string css;    // "\"A\", \"B\", C" for CSS font-family
};
FontFamilies fontFamilies(const std::string& face);
// The families a value field of the system font draws in: a face
// whose ASCII takes half the width of its CJK, kana, bopomofo, Hangul and
// full-width forms, so that a value's columns (one narrow, two wide) are its
// width, whatever the desktop's fonts.
FontFamilies columnFamilies();

// Once, after gtk_init.
void installDefaultStyle();

// CSS for one control: its families, size in pixels, colour
// (default|red|blue) and room in pixels before its text.
std::string controlCss(const FontFamilies& families, double size, const std::string& color, int paddingLeft = 0);

// Applies css to widget and everything inside it, replacing what was applied
// before through the same provider.
void applyCss(GtkWidget* widget, GtkCssProvider* provider, const std::string& css);
