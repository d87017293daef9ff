/*
 * Measures text with a throwaway Pango layout, sets a font on the widget that draws it, and reads
 * back the rectangle the widget's own layout takes. Measuring and drawing both build their font in
 * fontOf, so the same families and size give the same description. Both kinds of result cover ink
 * and advance together.
 */
#include "text_measure.h"

#include <algorithm>

namespace {

// Ink and advance together: a glyph may reach out of its advance.
PangoRectangle unionOf(const PangoRectangle& ink, const PangoRectangle& logical) {
  // Blank text such as spaces has no ink; its empty rectangle must not pull the union towards its
  // origin.
  if (ink.width <= 0 || ink.height <= 0) return logical;
  const int left = std::min(ink.x, logical.x), top = std::min(ink.y, logical.y);
  const int right = std::max(ink.x + ink.width, logical.x + logical.width);
  const int bottom = std::max(ink.y + ink.height, logical.y + logical.height);
  // Ink from -2 to 9 and advance from 0 to 10 give left -2 and width 12.
  return {left, top, right - left, bottom - top};
}

PangoFontDescription* fontOf(const std::string& families, double size) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, families.c_str());
  // An absolute size is in device units, so the screen's resolution does not scale it as it would
  // points.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  return font;
}

}  // namespace

TextSpan textSpan(GtkWidget* widget, const std::string& families, double size, const std::string& text) {
  PangoLayout* layout = pango_layout_new(gtk_widget_get_pango_context(widget));
  PangoFontDescription* font = fontOf(families, size);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  pango_font_description_free(font);
  g_object_unref(layout);
  const PangoRectangle r = unionOf(ink, logical);
  // Pango units become pixels here: with PANGO_SCALE 1024, an r.x of -2048 is an overhang of 2,
  // and a text starting at or right of 0 has none.
  return {std::max(0, -r.x) / static_cast<double>(PANGO_SCALE), (r.x + r.width) / static_cast<double>(PANGO_SCALE)};
}

// As attributes of the text, which the widget keeps over every layout it
// makes; the style's font would reach an entry's text only at its next
// layout.
void setTextFont(GtkWidget* widget, const std::string& families, double size) {
  // A button draws its title through a child label, so the attributes go there; a button holding
  // anything else is left alone.
  if (GTK_IS_BUTTON(widget)) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child && GTK_IS_LABEL(child)) setTextFont(child, families, size);
    return;
  }
  PangoFontDescription* font = fontOf(families, size);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_desc_new(font));
  if (GTK_IS_LABEL(widget)) gtk_label_set_attributes(GTK_LABEL(widget), attributes);
  if (GTK_IS_ENTRY(widget)) gtk_entry_set_attributes(GTK_ENTRY(widget), attributes);
  // The widget holds its own reference to the list, so this one is dropped.
  pango_attr_list_unref(attributes);
  pango_font_description_free(font);
}

double horizontalInsets(GtkWidget* widget) {
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  const GtkStateFlags state = gtk_style_context_get_state(context);
  GtkBorder padding, border;
  gtk_style_context_get_padding(context, state, &padding);
  gtk_style_context_get_border(context, state, &border);
  return padding.left + padding.right + border.left + border.right;
}

std::optional<TextRect> drawnTextRect(GtkWidget* widget, GtkWidget* ancestor) {
  if (GTK_IS_BUTTON(widget)) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    return child && GTK_IS_LABEL(child) ? drawnTextRect(child, ancestor) : std::nullopt;
  }
  PangoLayout* layout = nullptr;
  int x = 0, y = 0;  // of the layout, from the widget's origin
  if (GTK_IS_LABEL(widget)) {
    if (!*gtk_label_get_text(GTK_LABEL(widget))) return std::nullopt;
    layout = gtk_label_get_layout(GTK_LABEL(widget));
    // Label offsets are in the coordinates of the widget's parent window.
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    gtk_label_get_layout_offsets(GTK_LABEL(widget), &x, &y);
    // Parent-window offsets become widget-relative, as the entry branch already has them, so that
    // the translated origin can be added to either.
    x -= allocation.x;
    y -= allocation.y;
  } else if (GTK_IS_ENTRY(widget)) {
    if (!*gtk_entry_get_text(GTK_ENTRY(widget))) return std::nullopt;
    layout = gtk_entry_get_layout(GTK_ENTRY(widget));
    gtk_entry_get_layout_offsets(GTK_ENTRY(widget), &x, &y);
  } else {
    return std::nullopt;
  }
  int originX = 0, originY = 0;
  // Fails when the widgets are not realized or share no toplevel, and then there is no position to
  // report.
  if (!gtk_widget_translate_coordinates(widget, ancestor, 0, 0, &originX, &originY)) return std::nullopt;
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  const PangoRectangle r = unionOf(ink, logical);
  return TextRect{originX + x + r.x, originY + y + r.y, r.width, r.height};
}
