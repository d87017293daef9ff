#include "style.h"

#include <locale>
#include <sstream>

namespace {
// Controls keep to their frames: no minimum sizes, thin padding. Sizes are
// in pixels, one pixel to the point. The default font stands for the
// system font of the design, 13 points.
constexpr const char* kDefaultCss =
    "window { font-family: sans-serif; font-size: 13px; }\n"
    "button { padding: 0 2px; min-height: 0; min-width: 0; }\n"
    "entry { padding: 0 3px; min-height: 0; }\n";

void applyTo(GtkWidget* widget, gpointer provider) {
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(provider));
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), applyTo, provider);
}
}  // namespace

void installDefaultStyle() {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kDefaultCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

std::string controlCss(const std::string& font, double size, const std::string& color) {
  std::string rules;
  if (!font.empty()) {
    gchar* quoted = g_strescape(font.c_str(), nullptr);
    rules += "font-family: \"" + std::string(quoted) + "\"; ";
    g_free(quoted);
  }
  if (size > 0) {
    std::ostringstream px;
    px.imbue(std::locale::classic());
    px << size;
    rules += "font-size: " + px.str() + "px; ";
  }
  if (color == "red") rules += "color: #ff0000; ";
  if (color == "blue") rules += "color: #0000ff; ";
  return rules.empty() ? std::string() : "* { " + rules + "}";
}

void applyCss(GtkWidget* widget, GtkCssProvider* provider, const std::string& css) {
  gtk_css_provider_load_from_data(provider, css.empty() ? "" : css.c_str(), -1, nullptr);
  applyTo(widget, provider);
}
