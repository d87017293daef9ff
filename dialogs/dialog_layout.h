// The layout tables of the dialog classes: one row per control, in creation
// order, and the one routine that builds a window's controls from them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialog_text.h"
#include "toolkit.h"

namespace dlg {

enum class Kind { Label, Value, Button };

enum class Source {
  Caller,           // the caller's text for the slot; empty when not given
  CallerOrDefault,  // the caller's text for the slot, else the row's text
  Fixed,            // always the row's text
  Count,            // the countdown's first value as "%d"
};

enum class Face { Plain, Courier12, Arial14 };

enum class Role { None, Confirm, Cancel, Count };

struct ControlSpec {
  Kind kind = Kind::Label;
  tk::Rect frame;
  Source source = Source::Fixed;
  int slot = 0;  // which caller text (CallerTexts), for Caller and CallerOrDefault
  const char* text = "";
  tk::Color color = tk::Color::Default;
  Face face = Face::Plain;
  Role role = Role::None;
  bool enabled = true;  // buttons: created enabled
};

// The numbered texts a caller gives, by slot: field n is slot n (1..12),
// tfield n is slot 12 + n (1..9). A number out of range is ignored, so a
// caller may fill the fields from a table in a loop.
class CallerTexts {
 public:
  static constexpr int kFields = 12;
  static constexpr int kTfields = 9;

  // Field n, for 1 <= n <= fields (the class's own number of fields).
  void setField(int n, int fields, TextArg text);
  // Tfield n, for 1 <= n <= 9.
  void setTfield(int n, TextArg text);
  // Absent when not given, or when there is no such slot.
  std::optional<std::string> slot(int s) const;

 private:
  std::array<std::optional<std::string>, 1 + kFields + kTfields> slots_;
};

inline constexpr int kTfieldSlot = CallerTexts::kFields;

// The controls of one run; valid only while its window lives.
struct BuiltControls {
  std::vector<tk::Control*> all;
  tk::Button* confirm = nullptr;
  tk::Button* cancel = nullptr;
  std::vector<tk::TextField*> counts;
};

tk::Font fontOf(Face face);

// Makes the controls of the table, in its order, each added to the content
// area as it is made. firstCount is what Count rows show when created. For a
// screen reader, a value is labelled by the label before it on its line, and
// the Count rows announce their changes.
BuiltControls buildControls(tk::Window& window, std::span<const ControlSpec> table, const CallerTexts& texts,
                            int firstCount = 0);

}  // namespace dlg
