// Expected controls of a window, row by row, as the dialog's design gives them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk_headless.h"

struct Row {
  tk::ControlKind kind;
  tk::Rect frame;
  std::string text;
  // A row that stops after its text expects the default colour, the default font and an enabled
  // control.
  tk::Color color = tk::Color::Default;
  tk::Font font = {};
  bool enabled = true;
};

inline constexpr auto kLabel = tk::ControlKind::LabelField;
inline constexpr auto kValue = tk::ControlKind::ValueField;
inline constexpr auto kButton = tk::ControlKind::Button;
inline const tk::Font kCourier = tk::fontWithName("Courier", 12);
inline const tk::Font kArial = tk::fontWithName("Arial", 14);

inline void expectLayout(const tk::headless::WindowRecord& w, const std::vector<Row>& rows) {
  // A failed ASSERT returns from this helper alone, so the loop never indexes past the shorter
  // list, while the calling test goes on.
  ASSERT_EQ(w.controls.size(), rows.size()) << w.className;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Puts class, index and expected text on each failure below, which would otherwise point just
    // at this helper.
    SCOPED_TRACE(w.className + " control " + std::to_string(i) + " \"" + rows[i].text + "\"");
    const auto& c = w.controls[i];
    EXPECT_EQ(c.kind, rows[i].kind);
    EXPECT_EQ(c.frame, rows[i].frame);
    EXPECT_EQ(c.textHistory.front(), rows[i].text);  // as created
    EXPECT_EQ(c.color, rows[i].color);
    EXPECT_EQ(c.font, rows[i].font);
    EXPECT_EQ(c.enabled, rows[i].enabled);
  }
}
