// What every dialog class gives a screen reader: each value field tied to
// the label before it on its line, the countdowns announced, the keypad's
// image keys named. Nothing else is tied or announced.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "dialog_fixture.h"
#include "dialogs.h"
#include "card_presence.h"

namespace {

// What one dialog class is expected to expose. Numbers are positions in the window's control list,
// and a control missing from a map or set is expected to have no label, no announcement or no
// name.
struct ReaderCase {
  const char* name;
  // A factory rather than a dialog, because the table is built before main, when SetUp has not yet
  // installed the headless toolkit.
  std::function<std::unique_ptr<dlg::ModalDialog>()> make;
  std::map<int, int> labelledBy;  // value control -> its label
  std::set<int> announced;
  std::map<int, std::string> named;  // controls with a name of their own
};

// Makes a dialog that watches the card, with its title and fields 1 to 8 filled in and its
// presence query aimed at reader 0, where the test inserts the card.
template <class D>
std::unique_ptr<dlg::ModalDialog> watching() {
  auto d = std::make_unique<D>();
  d->settitleMsg("t");
  for (int n = 1; n <= 8; ++n) d->setFieldMsg(n, "x" + std::to_string(n));
  d->setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  return d;
}

// The PIN-pad dialogs keep their default texts, since the ties between controls are expected
// without any text from the caller.
template <class D>
std::unique_ptr<dlg::ModalDialog> pinPad() {
  auto d = std::make_unique<D>();
  return d;
}

// Label and value alternate, so each value's label is the control just before it: 1 belongs to 0,
// 3 to 2.
const std::map<int, int> kFourDetails = {{1, 0}, {3, 2}, {5, 4}, {7, 6}};

std::map<int, std::string> keypadNames() {
  std::map<int, std::string> names;
  // Digits start at control 2, after the label and the value, so 0 is control 2 and 9 is control
  // 11.
  for (int digit = 0; digit <= 9; ++digit) names[2 + digit] = std::to_string(digit);
  names[12] = DoInputDlg::kClearName;
  return names;
}

const ReaderCase kCases[] = {
    {"transferdlg", watching<transferdlg>, kFourDetails, {12}, {}},
    {"transferaccdlg", watching<transferaccdlg>, kFourDetails, {}, {}},
    {"CheckCardEvent", watching<CheckCardEvent>, {}, {6, 9}, {}},
    {"DoApplyTACDlg", [] {
       auto d = std::make_unique<DoApplyTACDlg>();
       // Three pairs of label and value, so six fields are filled instead of eight.
       for (int n = 1; n <= 6; ++n) d->setFieldMsg(n, "x");
       return std::unique_ptr<dlg::ModalDialog>(std::move(d));
     },
     {{1, 0}, {3, 2}, {5, 4}}, {7}, {}},
    {"TwoReaderShowN", pinPad<TwoReaderShowN>, kFourDetails, {}, {}},
    {"TwoReaderShow", pinPad<TwoReaderShow>, {}, {}, {}},
    {"TwoReaderShow1", pinPad<TwoReaderShow1>, {}, {}, {}},
    {"TwoReaderShow5", pinPad<TwoReaderShow5>, {}, {}, {}},
    {"TwoReaderShow_Doinquiry2", pinPad<TwoReaderShow_Doinquiry2>, {}, {}, {}},
    {"TwoReaderShow_DoTransfer2", pinPad<TwoReaderShow_DoTransfer2>, {}, {}, {}},
    {"DoInputDlg", [] { return std::unique_ptr<dlg::ModalDialog>(std::make_unique<DoInputDlg>()); }, {{1, 0}}, {},
     keypadNames()},
};

class ScreenReader : public DialogTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ScreenReader, ValuesAreTiedToTheirLabelsAndCountdownsAnnounced) {
  const ReaderCase& c = GetParam();
  // The card is in before the dialog is made, so a dialog that watches for it doesn't start with
  // an empty reader.
  insert();
  auto dialog = c.make();
  ui->at(0.5, [] { tk::stopModal(); });  // whatever the class, it ends here
  dialog->runModal();
  const auto& controls = window().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const int index = static_cast<int>(i);
    // The first text a control had identifies it in a failure message even when a countdown has
    // since changed it.
    SCOPED_TRACE(std::string(c.name) + " control " + std::to_string(i) + " \"" + controls[i].textHistory.front() + "\"");
    const auto label = c.labelledBy.find(index);
    // A control with no label reports -1, so this also fails for a tie the table doesn't list.
    EXPECT_EQ(controls[i].labelledBy, label == c.labelledBy.end() ? -1 : label->second);
    if (label != c.labelledBy.end()) {
      EXPECT_EQ(controls[i].kind, tk::ControlKind::ValueField);
      EXPECT_EQ(controls.at(static_cast<size_t>(label->second)).kind, tk::ControlKind::LabelField);
    }
    // The check the other way round: a value field missing from the table fails, so a new one has
    // to be given a label and an entry.
    if (controls[i].kind == tk::ControlKind::ValueField) {
      EXPECT_NE(label, c.labelledBy.end()) << "a value with no label";
    }
    EXPECT_EQ(controls[i].announcesChanges, c.announced.count(index) == 1);
    const auto name = c.named.find(index);
    EXPECT_EQ(controls[i].accessibleName, name == c.named.end() ? "" : name->second);
    if (controls[i].kind == tk::ControlKind::Button) {
      // Keys drawn as images have no text, so for them the accessible name is what a screen reader
      // has to go on.
      EXPECT_FALSE(controls[i].text.empty() && controls[i].accessibleName.empty()) << "a button with no name";
    }
  }
}

// The class name becomes part of the test name, so each must be unique and made of letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Dialogs, ScreenReader, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
