// What a screen reader finds of a window (AT-SPI, through GTK's ATK): the
// labels by their texts, a value field by the label beside it, a key that
// shows only an image by a name of its own, and a countdown that is heard as
// it changes.
#pragma once

#include <string>

#include <gtk/gtk.h>

// A label that can be marked live.
GtkWidget* newLabel();

// The accessible name; "" leaves the widget's own (its text).
void setAccessibleName(GtkWidget* widget, const std::string& name);

// widget is labelled by label (nullptr: by none), replacing the label it had
// (previous, nullptr: none); its name follows labelText.
void setLabelledBy(GtkWidget* widget, GtkWidget* label, GtkWidget* previous, const std::string& labelText);

// A live label (a polite, atomic live region) is read again at each change;
// its description holds the whole sentence of its line, which it completes.
void setLive(GtkWidget* label, bool live, const std::string& sentence);
