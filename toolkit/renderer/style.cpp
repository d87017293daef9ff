#include "style.h"

#include <locale>
#include <sstream>
#include <vector>

namespace {

// The design's faces and the installed ones drawn for them (fonts-liberation
// has the metrics of the common Latin faces, so texts take the width the
// frames were made for). The system font of the design is a Helvetica-like
// sans serif. Faces not in the table are asked for by name, before the
// system font's families.
struct FaceRow {
  const char* face;
  const char* latin;
  const char* generic;  // fontconfig's last resort when the face is missing
};
constexpr FaceRow kFaces[] = {
    {"", "Liberation Sans", "sans-serif"},
    {"Arial", "Liberation Sans", "sans-serif"},
    {"Helvetica", "Liberation Sans", "sans-serif"},
    {"Courier", "Liberation Mono", "monospace"},
    {"Courier New", "Liberation Mono", "monospace"},
    {"Times", "Liberation Serif", "serif"},
    {"Times New Roman", "Liberation Serif", "serif"},
};
// Chinese text in every face (fonts-wqy-zenhei).
constexpr const char* kCjkFamily = "WenQuanYi Zen Hei";
// Its face of the same package with half-width ASCII.
constexpr const char* kColumnFamily = "WenQuanYi Zen Hei Mono";

// Controls keep to their frames: no minimum sizes, thin padding.
constexpr const char* kControlCss =
    "button { padding: 0 2px; min-height: 0; min-width: 0; }\n"
    "entry { padding: 0 3px; min-height: 0; }\n";

const FaceRow* rowOf(const std::string& face) {
  for (const FaceRow& row : kFaces)
    if (g_ascii_strcasecmp(row.face, face.c_str()) == 0) return &row;
  return nullptr;
}

std::string quoted(const std::string& family) {
  gchar* escaped = g_strescape(family.c_str(), nullptr);
  std::string out = "\"" + std::string(escaped) + "\"";
  g_free(escaped);
  return out;
}

std::string pixels(double size) {
  std::ostringstream px;
  px.imbue(std::locale::classic());
  px << size << "px";
  return px.str();
}

}  // namespace

FontFamilies fontFamilies(const std::string& face) {
  const FaceRow* row = rowOf(face);
  std::vector<std::string> names;
  if (!row) {
    names.push_back(face);
    row = &kFaces[0];
  }
  names.push_back(row->latin);
  names.push_back(kCjkFamily);
  FontFamilies families;
  for (const std::string& name : names) {
    families.pango += name + ",";
    families.css += quoted(name) + ", ";
  }
  families.pango += row->generic;
  families.css += row->generic;
  return families;
}

FontFamilies columnFamilies() {
  return {std::string(kColumnFamily) + ",monospace", quoted(kColumnFamily) + ", monospace"};
}

void installDefaultStyle() {
  const std::string css = "window { font-family: " + fontFamilies("").css + "; font-size: " +
                          pixels(kDefaultFontSize) + "; }\n" + kControlCss;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

std::string controlCss(const FontFamilies& families, double size, const std::string& color, int paddingLeft) {
  std::string rules = "font-family: " + families.css + "; font-size: " + pixels(size) + "; ";
  if (paddingLeft > 0) rules += "padding-left: " + pixels(paddingLeft) + "; ";
  if (color == "red") rules += "color: #ff0000; ";
  if (color == "blue") rules += "color: #0000ff; ";
  return "* { " + rules + "}";
}

namespace {
void applyTo(GtkWidget* widget, gpointer provider) {
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(provider));
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), applyTo, provider);
}
}  // namespace

void applyCss(GtkWidget* widget, GtkCssProvider* provider, const std::string& css) {
  gtk_css_provider_load_from_data(provider, css.empty() ? "" : css.c_str(), -1, nullptr);
  applyTo(widget, provider);
}
