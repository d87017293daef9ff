// What the customer sees is what is sealed, in the real renderer: the values
// that drew otherwise than they read (right-to-left letters, characters that
// draw as nothing or wider than counted, other scripts' digits, empty fields)
// are refused before any window; every character that passes draws, at its
// field's own size, within the columns it is counted as; texts shown but not
// sealed show the others as their bytes. A picture of each window shown is
// kept in the build tree (shown_<case>.png).
#include <PCSC/pcsclite.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "DoApplyTACDlg.h"
#include "bank_side.h"
#include "card_apply_rule.h"
#include "card_context.h"
#include "card_fixture.h"
#include "card_presence.h"
#include "card_display_text.h"
#include "card_operations.h"
#include "card_setup.h"
#include "page_status.h"
#include "pcsc_double.h"
#include "virtual_card.h"
#include "screen.h"
#include "transferdlg.h"

using test_support::page;

namespace {

constexpr double kFieldFontSize = 13;
constexpr double kColumnPixels = kFieldFontSize / 2;
// Ink a glyph at either end may reach past its advance (kana and bopomofo
// strokes do, by up to 4 pixels at this size); more is a wider character.
constexpr double kInkBeyondAdvance = kFieldFontSize / 3;
constexpr const char* kSessionKey = "ATM0123456789ABC";

// A value field as the renderer drew it.
struct DrawnValue {
  std::string text;
  tk::Rect frame, drawn;
  double fontSize = 0;
};

class ShownSealed : public OnScreen {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    if (IsSkipped()) return;
    cardContext.reset();
    const std::vector<int> indexes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(card_put_nono(bank_side::nonoOf(indexes).c_str()));
    card_put_SessionKey(bank_side::encryptedSessionKey(bank_side::masterKeyOf(indexes), kSessionKey).c_str());
  }

  bank_side::Settings settings;

  // Runs what opens a window; once it is on screen, takes what the renderer
  // drew of its value fields and the texts of its labels and a picture, then
  // presses the button titled press. Nothing is taken when no window opened.
  template <class Run>
  std::vector<DrawnValue> look(const std::string& picture, const char* title, const char* press, Run run,
                               std::vector<std::string>* labels = nullptr) {
    std::vector<DrawnValue> values;
    auto probe = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
      const tk::Window* w = backend->modalWindow();
      if (!w || !backend->lastShowLatency()) return;
      t.invalidate();
      if (auto drawn = backend->drawnTexts(*w, 5)) {
        for (const tk::DrawnText& d : *drawn) {
          const tk::Control* control = w->controlAt(d.control);
          auto* field = dynamic_cast<const tk::TextField*>(control);
          if (!field) continue;
          if (control->kind() == tk::ControlKind::ValueField)
            values.push_back({field->stringValue(), control->frame(), d.text, d.fontSize});
          else if (labels)
            labels->push_back(field->stringValue());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // on the X server
      if (auto x = findWindow(title, 2)) windowPicture(*x, "shown_" + picture);
      for (const auto& c : w->controls())
        if (auto* b = dynamic_cast<tk::Button*>(c.get()); b && b->title() == press) b->performClick();
    });
    run();
    probe->invalidate();
    return values;
  }
};

std::string times(const std::string& piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// The values that drew otherwise than they read, as they were seen.
struct Refused {
  const char* name;
  std::string values;
};

TEST_F(ShownSealed, ValuesThatDrawOtherwiseThanTheyReadAreRefusedBeforeAnyWindow) {
  const Refused cases[] = {
      {"hebrew_reorders", "\u05D0 0040 1111 2222"},
      {"hebrew_amounts", "\u05D0 1,000 / 9,000"},
      {"wide_ligatures", times("\uFDFD", 10) + " 999"},
      {"cuneiform", "\U00012219 999"},
      {"hangul_filler", "\u3164\u3164\u3164"},
      {"braille_blank", "1\u28000"},
      {"choseong_filler", "1\u115F0"},
      {"jungseong_filler", "1\u11600"},
      {"grapheme_joiner", "1\u034F0"},
      {"variation_selector", "1\uFE0F0"},
      {"variation_selector_supplement", "1\U000E01000"},
      {"halfwidth_filler", "1\uFFA00"},
      {"khmer_vowel_aq", "1\u17B40"},
      {"khmer_vowel_aa", "1\u17B50"},
      {"mongolian_selector", "1\u180B0"},
      {"musical_beam", "1\U0001D1730"},
      {"shorthand_overlap", "1\U0001BCA00"},
      {"arabic_indic_digits", "\u0664\u0660\u0660"},
      {"bengali_digit", "\u09EA"},
      {"empty_fields", "&1000&&0040111122223333"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    cardContext.TAC.set("EARLIER");
    const auto shown = look(c.name, "請確認", "確認", [&] {
      EXPECT_EQ(page(card_DoApplyTAC("", "金額", c.values.c_str(), "")), kStatusBadApplyValues);
    });
    EXPECT_TRUE(shown.empty()) << "a window opened";
    EXPECT_EQ(cardContext.TAC, "EARLIER");
  }
}

// One value of the most columns a field takes from each range of shown
// characters: its first, last and widest characters.
std::vector<std::string> fullValues(const ShownRange& r) {
  std::vector<char32_t> picks = {r.first, r.last, r.first + (r.last - r.first) / 2};
  if (r.columns == 1) picks = {U'@', U'W', U'M', U'%', U'~', U' ', U'm', U'0'};
  std::vector<std::string> values;
  for (char32_t pick : picks) {
    std::string one;
    // UTF-8 of one code point.
    if (pick < 0x80) {
      one = static_cast<char>(pick);
    } else if (pick < 0x800) {
      one = {static_cast<char>(0xC0 | pick >> 6), static_cast<char>(0x80 | (pick & 0x3F))};
    } else if (pick < 0x10000) {
      one = {static_cast<char>(0xE0 | pick >> 12), static_cast<char>(0x80 | (pick >> 6 & 0x3F)),
             static_cast<char>(0x80 | (pick & 0x3F))};
    } else {
      one = {static_cast<char>(0xF0 | pick >> 18), static_cast<char>(0x80 | (pick >> 12 & 0x3F)),
             static_cast<char>(0x80 | (pick >> 6 & 0x3F)), static_cast<char>(0x80 | (pick & 0x3F))};
    }
    values.push_back(times(one, static_cast<int>(apply::kShownPieceColumns / r.columns)));
  }
  return values;
}

// Each value drawn at its field's own size (a value the renderer had to
// shrink did not fit), within the columns it is counted as.
void expectWithinColumns(const std::vector<DrawnValue>& shown);

TEST_F(ShownSealed, EveryShownCharacterDrawsWithinItsColumnsAtTheFieldsOwnSize) {
  for (std::size_t i = 0; i < kShownRangeCount; ++i) {
    const ShownRange& r = kShownRanges[i];
    const std::vector<std::string> values = fullValues(r);
    SCOPED_TRACE(r.name);
    // Three values a window.
    for (std::size_t first = 0; first < values.size(); first += 3) {
      std::string text;
      std::size_t count = 0;
      for (std::size_t k = first; k < values.size() && k < first + 3; ++k, ++count)
        text += (text.empty() ? "" : "&") + values[k];
      const std::string picture = "range_" + std::to_string(i) + "_" + std::to_string(first / 3);
      const auto shown = look(picture, "請確認", "確認", [&] {
        EXPECT_EQ(page(card_DoApplyTAC("", "一&&二&&三", text.c_str(), "")), 0) << cardContext.strError.c_str();
      });
      ASSERT_EQ(shown.size(), count);
      expectWithinColumns(shown);
    }
  }
  // Left to right: the first character of a value is drawn at its field's left.
  const auto digits = look("left_to_right", "請確認", "確認", [&] {
    EXPECT_EQ(page(card_DoApplyTAC("", "金額", "1,000 / 9,000", "")), 0);
  });
  ASSERT_EQ(digits.size(), 1u);
  EXPECT_LE(digits[0].drawn.x - digits[0].frame.x, 6) << "drawn from the right: right to left";
}

void expectWithinColumns(const std::vector<DrawnValue>& shown) {
    for (const DrawnValue& v : shown) {
      const std::string where = "\"" + v.text + "\" drawn " + std::to_string(v.drawn.width) + " px wide";
      EXPECT_EQ(v.fontSize, kFieldFontSize) << where << ": shrunk, so it did not fit";
      EXPECT_LE(v.drawn.width, text::columns(v.text) * kColumnPixels + kInkBeyondAdvance) << where;
      EXPECT_GE(v.drawn.x, v.frame.x) << where;
      EXPECT_LE(v.drawn.x + v.drawn.width, v.frame.x + v.frame.width) << where;
    }
}

// Whatever a value field is handed, past the module's checks, it draws left
// to right: from its left edge, where a right-to-left text would begin at
// its right.
TEST_F(ShownSealed, AValueFieldDrawsLeftToRightWhateverItHolds) {
  for (const char* held : {"\u05D0 1", "\u0664\u0660\u0660", "\u202E12", "1,000 / 9,000"}) {
    SCOPED_TRACE(held);
    tk::Window window("DoApplyTACDlg", {100, 100, 300, 100});
    window.setTitle("left to right");
    window.addLabelField({10, 40, 100, 20}, "金額");
    tk::TextField* field = window.addValueField({120, 40, 170, 20}, held);
    std::optional<tk::DrawnText> drawn;
    auto probe = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
      if (!backend->lastShowLatency()) return;
      t.invalidate();
      if (auto texts = backend->drawnTexts(window, 5))
        for (const tk::DrawnText& d : *texts)
          if (window.controlAt(d.control) == field) drawn = d;
      tk::stopModal();
    });
    tk::runModalForWindow(window);
    window.orderOut();
    ASSERT_TRUE(drawn);
    EXPECT_LE(drawn->text.x - 120, 6) << "drawn from " << drawn->text.x << ": from the right";
  }
}

// Shown, not sealed: never refused, the characters outside the shown ones
// as their bytes.
TEST_F(ShownSealed, TextsShownButNotSealedShowOtherCharactersAsTheirBytes) {
  const std::string feeName = "\u202E00001 帳戶\n";
  std::vector<std::string> labels;
  look("labels", "請確認", "確認", [&] {
    const std::string labelText = feeName + "&&\u05D0 0040&&\u3164\u3164";
    EXPECT_EQ(page(card_DoApplyTAC("", labelText.c_str(), "1&2&3", "")), 0);
  }, &labels);
  const std::vector<std::string> expected = {"\\xE2\\x80\\xAE00001 帳戶\\x0A", "\\xD7\\x90 0040",
                                             "\\xE3\\x85\\xA4\\xE3\\x85\\xA4"};
  for (const std::string& e : expected)
    EXPECT_NE(std::find(labels.begin(), labels.end(), e), labels.end()) << e;

  // FeeName beside the sealed values, as the payment's window shows it.
  transferdlg window;
  window.settitleMsg("轉出資料確認");
  window.setFieldMsg(3, "繳款類別");
  window.setFieldMsg(4, text::visible(feeName));
  auto card = test_support::cardForWindows();  // the payment's window opens only with a card
  window.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  const auto shown = look("feename", "轉出資料確認", "取消", [&] { window.runModal(); });
  bool seen = false;
  for (const DrawnValue& v : shown) seen = seen || v.text == expected[0];
  EXPECT_TRUE(seen) << "FeeName drawn as its bytes";
}

}  // namespace
