// Every dialog class with the longest texts its callers give: each text, as
// the renderer drew it, stays inside its control's frame and the window, and
// no two texts overlap. A picture of each is kept in the build tree
// (texts_<case>.png).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "card_access.h"
#include "card_context.h"
#include "card_fixture.h"
#include "dialogs.h"
#include "pcsc_double.h"
#include "screen.h"
#include "virtual_card.h"
#include "page_status.h"
#include "card_presence.h"

using test_support::page;

namespace {

constexpr double kDesignFontSize = 13;   // the system font of the frames
constexpr double kReadableFontSize = 9;  // what a shrunk text may not go below

// The widest values the transactions show.
constexpr const char* kAccount = "123/9999999999999999";   // bank head, "/", 16 digits
constexpr const char* kDate = "2024/01/31 23:59:59";
constexpr const char* kAmount = "99,999,999,999";
constexpr const char* kMerchantId = "MERCHANT0123456789ABCDEFGHIJKL";  // 30 characters
constexpr const char* kInstructionA = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";
constexpr const char* kInstructionB = "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機  上";

using Labels = std::vector<std::string>;  // field1Msg, field2Msg, ... in order

template <class D>
void fields(D& d, const Labels& texts) {
  for (size_t i = 0; i < texts.size(); ++i) d.setFieldMsg(static_cast<int>(i) + 1, texts[i]);
}

template <class D>
std::unique_ptr<dlg::ModalDialog> watched(const char* title, const Labels& texts) {
  auto d = std::make_unique<D>();
  d->settitleMsg(title);
  fields(*d, texts);
  d->setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  return d;
}

// Lines the caller does not set show their defaults.
template <class D>
std::unique_ptr<D> pinPad(const char* title) {
  auto d = std::make_unique<D>();
  d->settitleMsg(title);
  return d;
}

std::unique_ptr<dlg::ModalDialog> withInstruction(std::unique_ptr<TwoReaderShow1> d, const char* instruction) {
  d->setFieldMsg(4, instruction);
  return d;
}

std::unique_ptr<dlg::ModalDialog> detailed(const Labels& details) {
  auto d = pinPad<TwoReaderShowN>("轉出資料確認");
  fields(*d, details);
  d->setTfieldMsg(4, kInstructionA);
  return d;
}

const Labels kTransfer = {"轉出帳號", kAccount, "轉入帳號", kAccount, "交易日期", kDate, "金    額", kAmount};

struct TextCase {
  const char* name;
  std::string title;
  std::function<std::unique_ptr<dlg::ModalDialog>()> make;
  bool atDesignSize;  // every text fits its frame in the design's size
  double smallest = kReadableFontSize;
  // What the customer does once the window is on screen, before the look.
  std::function<void(const tk::Window&)> meanwhile = nullptr;
};

// Digit key presses on the keypad: the typed text grows in a window on screen.
void typeDigits(const tk::Window& w, int count) {
  for (int i = 0; i < count; ++i)
    for (const auto& c : w.controls())
      if (auto* key = dynamic_cast<tk::Button*>(c.get()); key && key->tag() == i % 10 && key->title().empty())
        key->performClick();
}

// PrintTo keeps the test names readable.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const TextCase kCases[] = {
    {"transferdlg_transfer", "轉出資料確認", [] { return watched<transferdlg>("轉出資料確認", kTransfer); }, true},
    {"transferdlg_fee", "轉出資料確認",
     [] {
       return watched<transferdlg>("轉出資料確認", {"轉出帳號", kAccount, "繳款類別", "臺北市路邊停車費", "銷帳編號",
                                                    "9999999999999999", "金    額", "2,147,483,647"});
     },
     true},
    {"transferdlg_cardsetup", "轉出資料確認",
     [] {
       return watched<transferdlg>("轉出資料確認", {"轉出帳號", kAccount, "交易類別", "約定轉入帳號設定", "交易日期",
                                                    kDate, "申辦業務", "網路銀行約定轉入帳號新增與變更"});
     },
     false},
    {"CheckCardEvent", "交易確認 Transaction confirmation",
     [] { return watched<CheckCardEvent>("交易確認 Transaction confirmation", {}); }, true},
    {"transferaccdlg", "轉出資料確認", [] { return watched<transferaccdlg>("轉出資料確認", kTransfer); }, true},
    {"DoApplyTACDlg", "請確認",
     [] {
       auto d = std::make_unique<DoApplyTACDlg>();
       d->settitleMsg("請確認");
       fields(*d, {"申請項目", "網路銀行約定轉入帳號", "身分證字號", "A123456789", "聯絡地址", "臺北市信義區市府路1號"});
       return std::unique_ptr<dlg::ModalDialog>(std::move(d));
     },
     true},
    {"TwoReaderShow", "密碼變更", [] { return pinPad<TwoReaderShow>("密碼變更"); }, false},
    {"TwoReaderShow1_A", "轉出資料確認",
     [] { return withInstruction(pinPad<TwoReaderShow1>("轉出資料確認"), kInstructionA); }, false},
    {"TwoReaderShow1_B", "資訊查詢", [] { return withInstruction(pinPad<TwoReaderShow1>("資訊查詢"), kInstructionB); },
     false},
    {"TwoReaderShowN_transfer", "轉出資料確認",
     [] { return detailed({"轉出帳號", kAccount, "轉入帳號", kAccount, "交易日期", kDate, "交易金額", kAmount}); },
     false},
    // 30 characters in a value field 150 wide: no readable size holds them.
    {"TwoReaderShowN_purchase", "轉出資料確認",
     [] { return detailed({"轉出帳號", kAccount, "特約商店", kMerchantId, "交易日期", kDate, "交易金額", kAmount}); },
     false, 7},
    {"TwoReaderShow5", "轉出資料確認", [] { return pinPad<TwoReaderShow5>("轉出資料確認"); }, false},
    {"TwoReaderShow_Doinquiry2", "資訊查詢", [] { return pinPad<TwoReaderShow_Doinquiry2>("資訊查詢"); }, true},
    {"TwoReaderShow_DoTransfer2", "轉出資料確認", [] { return pinPad<TwoReaderShow_DoTransfer2>("轉出資料確認"); },
     true},
    {"DoInputDlg", "輸入資料", [] { return std::make_unique<DoInputDlg>(); }, true},
    {"DoInputDlg_typed", "輸入資料", [] { return std::make_unique<DoInputDlg>(); }, false, kReadableFontSize,
     [](const tk::Window& w) { typeDigits(w, 24); }},
};

// The text a control shows, from the toolkit's side.
std::string textOf(const tk::Control& c) {
  if (auto* field = dynamic_cast<const tk::TextField*>(&c)) return field->stringValue();
  if (auto* button = dynamic_cast<const tk::Button*>(&c)) return button->title();
  return {};
}

bool inside(const tk::Rect& inner, const tk::Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

bool overlap(const tk::Rect& a, const tk::Rect& b) {
  return std::max(a.x, b.x) < std::min(a.x + a.width, b.x + b.width) &&
         std::max(a.y, b.y) < std::min(a.y + a.height, b.y + b.height);
}

std::string describe(const tk::Rect& r) {
  std::ostringstream out;
  out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
  return out.str();
}

// What the probe saw of the window while its modal loop ran.
struct Seen {
  tk::Rect content;
  struct Text {
    std::string text;
    tk::Rect frame, drawn;
    double designSize = 0, drawnSize = 0;
  };
  std::vector<Text> texts;
  size_t controlsWithText = 0;
  bool pictured = false;
};

class DialogTexts : public OnScreen, public ::testing::WithParamInterface<TextCase> {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    if (IsSkipped()) return;
    card = test_support::cardForWindows();  // the watching classes open only with a card
  }
  void TearDown() override {
    OnScreen::TearDown();
    pcsc_double::reset();
  }

  std::unique_ptr<vcard::VirtualCard> card;

  // Runs the dialog; once its window is on screen, takes what the renderer
  // drew and a picture, then cancels it.
  std::optional<Seen> look(dlg::ModalDialog& dialog, const TextCase& c) {
    std::optional<Seen> seen;
    auto probe = tk::scheduledTimer(0.05, [&](tk::Timer& t) {
      const tk::Window* w = backend->modalWindow();
      if (!w || !backend->lastShowLatency()) return;  // not on screen yet
      t.invalidate();
      if (c.meanwhile) c.meanwhile(*w);
      auto drawn = backend->drawnTexts(*w, 5);
      if (drawn) {
        Seen s;
        s.content = w->contentRect();
        for (const auto& control : w->controls())
          if (!textOf(*control).empty()) ++s.controlsWithText;
        for (const tk::DrawnText& d : *drawn) {
          const tk::Control* control = w->controlAt(d.control);
          if (!control) continue;
          const double size = control->font().size > 0 ? control->font().size : kDesignFontSize;
          s.texts.push_back({textOf(*control), control->frame(), d.text, size, d.fontSize});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // on the X server
        if (auto x = findWindow(c.title, 2)) s.pictured = windowPicture(*x, std::string("texts_") + c.name);
        seen = std::move(s);
      }
      dialog.btn_nook();
    });
    dialog.runModal();
    return seen;
  }
};

TEST_P(DialogTexts, EveryTextKeepsToItsFrameAndNoneOverlaps) {
  const TextCase& c = GetParam();
  auto dialog = c.make();
  auto seen = look(*dialog, c);
  ASSERT_TRUE(seen) << "the renderer did not tell what it drew";
  EXPECT_TRUE(seen->pictured);
  EXPECT_EQ(seen->texts.size(), seen->controlsWithText) << "every text shown is measured";
  const tk::Rect window{0, 0, seen->content.width, seen->content.height};
  for (size_t i = 0; i < seen->texts.size(); ++i) {
    const Seen::Text& t = seen->texts[i];
    const std::string where = "\"" + t.text + "\" drawn at " + describe(t.drawn) + " in frame " + describe(t.frame);
    EXPECT_TRUE(inside(t.drawn, t.frame)) << where;
    EXPECT_TRUE(inside(t.drawn, window)) << where << ", outside the window";
    EXPECT_LE(t.drawnSize, t.designSize) << where;
    EXPECT_GE(t.drawnSize, c.smallest) << where;
    if (t.drawnSize < t.designSize) std::printf("[shrunk] \"%s\" %g px\n", t.text.c_str(), t.drawnSize);
    if (c.atDesignSize) {
      EXPECT_EQ(t.drawnSize, t.designSize) << where << ": fits without shrinking";
    }
    for (size_t j = i + 1; j < seen->texts.size(); ++j)
      EXPECT_FALSE(overlap(t.drawn, seen->texts[j].drawn))
          << where << " overlaps \"" << seen->texts[j].text << "\" drawn at " << describe(seen->texts[j].drawn);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTexts, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
