/*
 * Gives GTK widgets the names, relations and live-region marks that a screen reader asks for
 * through ATK. newLabel makes a label of a subclass whose accessible adds live attributes to those
 * of GTK. setLive and that accessible meet only in a flag stored on the widget under kLiveKey, so
 * the attributes are worked out at each query.
 */
#include "accessible.h"

#include <gtk/gtk-a11y.h>

#include <utility>

namespace {

constexpr const char* kLiveKey = "kelwebatm-live";

// GTK's label accessible, with the live-region attributes when marked live.
struct LiveLabelAccessible {
  GtkLabelAccessible parent;
};
struct LiveLabelAccessibleClass {
  GtkLabelAccessibleClass parent_class;
};
G_DEFINE_TYPE(LiveLabelAccessible, live_label_accessible, GTK_TYPE_LABEL_ACCESSIBLE)

AtkAttributeSet* liveAttributes(AtkObject* object) {
  auto* parent = ATK_OBJECT_CLASS(live_label_accessible_parent_class);
  // GTK's own attributes come first and the live ones are added to them, so overriding the method
  // loses none.
  AtkAttributeSet* set = parent->get_attributes ? parent->get_attributes(object) : nullptr;
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  if (!widget || !g_object_get_data(G_OBJECT(widget), kLiveKey)) return set;
  for (auto [name, value] : {std::pair{"live", "polite"}, {"container-live", "polite"}, {"atomic", "true"},
                             {"container-atomic", "true"}}) {
    // The caller frees the set together with its strings, so each entry needs heap copies and not
    // the literals.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    set = g_slist_prepend(set, attribute);
  }
  return set;
}

void live_label_accessible_class_init(LiveLabelAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->get_attributes = liveAttributes;
}
void live_label_accessible_init(LiveLabelAccessible*) {}

struct RendererLabel {
  GtkLabel parent;
};
struct RendererLabelClass {
  GtkLabelClass parent_class;
};
G_DEFINE_TYPE(RendererLabel, renderer_label, GTK_TYPE_LABEL)

void renderer_label_class_init(RendererLabelClass* klass) {
  // The accessible type belongs to the widget class, which is why a label subclass is needed to
  // replace it.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), live_label_accessible_get_type());
}
void renderer_label_init(RendererLabel*) {}

AtkObject* accessibleOf(GtkWidget* widget) { return gtk_widget_get_accessible(widget); }

}  // namespace

GtkWidget* newLabel() { return GTK_WIDGET(g_object_new(renderer_label_get_type(), "label", "", nullptr)); }

void setAccessibleName(GtkWidget* widget, const std::string& name) {
  if (!name.empty()) atk_object_set_name(accessibleOf(widget), name.c_str());
}

void setLabelledBy(GtkWidget* widget, GtkWidget* label, GtkWidget* previous, const std::string& labelText) {
  AtkObject* object = accessibleOf(widget);
  // The relation is stored on both objects, so both halves of the old one are removed before the
  // new pair is added.
  if (previous && previous != label) {
    atk_object_remove_relationship(object, ATK_RELATION_LABELLED_BY, accessibleOf(previous));
    atk_object_remove_relationship(accessibleOf(previous), ATK_RELATION_LABEL_FOR, object);
  }
  if (!label) return;
  atk_object_add_relationship(object, ATK_RELATION_LABELLED_BY, accessibleOf(label));
  atk_object_add_relationship(accessibleOf(label), ATK_RELATION_LABEL_FOR, object);
  // Readers that name a field by its relation and those that take the name.
  const char* name = atk_object_get_name(object);
  // An equal name is not set again, which spares the screen reader a change notice for nothing.
  if (!labelText.empty() && (!name || labelText != name)) atk_object_set_name(object, labelText.c_str());
}

void setLive(GtkWidget* label, bool live, const std::string& sentence) {
  // A stored 0 is a null pointer, which liveAttributes reads the same way as a flag that was never
  // set.
  g_object_set_data(G_OBJECT(label), kLiveKey, GINT_TO_POINTER(live ? 1 : 0));
  if (!live) return;
  AtkObject* object = accessibleOf(label);
  const char* now = atk_object_get_description(object);
  if (!now || sentence != now) atk_object_set_description(object, sentence.c_str());
}
