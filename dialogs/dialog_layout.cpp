/*
 * Turns a dialog's table into controls, row by row, and keeps the caller's numbered texts that
 * fill the rows. For each row the text is chosen first, then the control is made, styled and
 * recorded. The result gives the dialog direct pointers to its confirm button, cancel button and
 * count labels, so it need not search for them.
 */
#include "dialog_layout.h"

#include <algorithm>

namespace dlg {

tk::Font fontOf(Face face) {
  switch (face) {
    case Face::Courier12: return tk::fontWithName("Courier", 12);
    case Face::Arial14: return tk::fontWithName("Arial", 14);
    case Face::Plain: break;
  }
  return tk::defaultFont();
}

void CallerTexts::setField(int n, int fields, TextArg text) {
  // The smaller limit holds: with 8 fields, n = 9 is dropped, and no field number can reach the
  // tfield slots, which begin at 13.
  if (n < 1 || n > std::min(fields, kFields)) return;
  slots_[static_cast<std::size_t>(n)] = std::move(text).take();
}

void CallerTexts::setTfield(int n, TextArg text) {
  if (n < 1 || n > kTfields) return;
  slots_[static_cast<std::size_t>(kTfieldSlot + n)] = std::move(text).take();
}

std::optional<std::string> CallerTexts::slot(int s) const {
  // Slot 0 reads as absent; rows that take no caller text can leave it at that default.
  if (s < 1 || s >= static_cast<int>(slots_.size())) return std::nullopt;
  return slots_[static_cast<std::size_t>(s)];
}

namespace {

std::string textOf(const ControlSpec& row, const CallerTexts& texts, int firstCount) {
  const std::optional<std::string> given = texts.slot(row.slot);
  switch (row.source) {
    case Source::Caller: return given.value_or(std::string());
    // Only an absent text falls back to the row's; a given empty one is shown empty.
    case Source::CallerOrDefault: return given.value_or(std::string(row.text));
    case Source::Count: return tk::decimalText(firstCount);
    case Source::Fixed: break;
  }
  return row.text;
}

// The nearest label to the left of frame on its line, among those made.
const tk::Control* labelOfLine(const BuiltControls& built, const tk::Rect& frame) {
  const tk::Control* nearest = nullptr;
  for (const tk::Control* c : built.all) {
    const tk::Rect f = c->frame();
    // The y values are compared exactly, so a label one unit higher or lower than the value is
    // passed over.
    if (c->kind() != tk::ControlKind::LabelField || f.y != frame.y || f.x >= frame.x) continue;
    // The largest x wins: for a value at x 120 with labels at 20 and 60, the one at 60 is kept.
    if (!nearest || f.x > nearest->frame().x) nearest = c;
  }
  return nearest;
}

}  // namespace

BuiltControls buildControls(tk::Window& window, std::span<const ControlSpec> table, const CallerTexts& texts,
                            int firstCount) {
  BuiltControls built;
  for (const ControlSpec& row : table) {
    std::string text = textOf(row, texts, firstCount);
    tk::Control* control = nullptr;
    if (row.kind == Kind::Button) {
      tk::Button* button = window.addButton(row.frame, std::move(text));
      if (row.role == Role::Confirm) built.confirm = button;
      if (row.role == Role::Cancel) built.cancel = button;
      control = button;
    } else {
      tk::TextField* field = row.kind == Kind::Value ? window.addValueField(row.frame, std::move(text))
                                                     : window.addLabelField(row.frame, std::move(text));
      if (row.color != tk::Color::Default) field->setTextColor(row.color);
      if (row.role == Role::Count) {
        built.counts.push_back(field);
        field->setAnnouncesChanges(true);  // the customer hears the time run out
      }
      // A value is read with the label that stands before it on its line.
      if (row.kind == Kind::Value) field->setLabelledBy(labelOfLine(built, row.frame));
      control = field;
    }
    if (row.face != Face::Plain) control->setFont(fontOf(row.face));
    if (!row.enabled) control->setEnabled(false);
    // Later rows search this list, so a label must stand before its value in the table to be
    // found.
    built.all.push_back(control);
  }
  return built;
}

}  // namespace dlg
