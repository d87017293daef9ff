// The countdown and the card re-insertion watch of the confirmation dialogs,
// run on the virtual clock against the PC/SC double.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CheckCardEvent.h"
#include "DoApplyTACDlg.h"
#include "dialog_fixture.h"
#include "transferaccdlg.h"
#include "transferdlg.h"
#include "card_presence.h"

namespace {

// What the shared tests need to know of one dialog class; an empty countLabels means the class
// shows no count, and the label checks are then skipped.
struct WatchingClass {
  const char* name;
  // A factory and not an object, so that each test opens a dialog with no state from another.
  std::function<std::unique_ptr<dlg::ConfirmationDialog>()> make;
  std::string confirmTitle;
  std::string cancelTitle;
  std::vector<int> countLabels;  // control indices
};

template <class D>
std::unique_ptr<dlg::ConfirmationDialog> make() {
  return std::make_unique<D>();
}

const WatchingClass kWatching[] = {
    {"transferdlg", make<transferdlg>, "確認", "取消", {12}},
    {"CheckCardEvent", make<CheckCardEvent>, "確認 OK", "取消 Cancel", {6, 9}},
    {"transferaccdlg", make<transferaccdlg>, "確認", "取消", {}},
};

// Builds the texts a count label goes through: the opening 25, then from down to to without the
// skipped ones. counts(29, 20, {24, 21}) gives 25, 29, 28, 27, 26, 25, 23, 22, 20.
std::vector<std::string> counts(int from, int to, std::vector<int> skipped = {}) {
  std::vector<std::string> out{"25"};
  for (int n = from; n >= to; --n)
    if (std::find(skipped.begin(), skipped.end(), n) == skipped.end()) out.push_back(std::to_string(n));
  return out;
}

class Watching : public DialogTest, public ::testing::WithParamInterface<WatchingClass> {
 protected:
  std::unique_ptr<dlg::ConfirmationDialog> open() {
    auto dialog = GetParam().make();
    dialog->settitleMsg("轉出資料確認");
    dialog->setCardPresence(test_support::presenceIn(cardContext.ReaderName.c_str()));
    return dialog;
  }
  bool confirmEnabled() const { return window().button(GetParam().confirmTitle).enabled; }
  void expectCounts(const std::vector<std::string>& expected) const {
    for (int index : GetParam().countLabels)
      EXPECT_EQ(window().controls.at(index).textHistory, expected) << "count label " << index;
  }
};

TEST_P(Watching, CardLeftInCountsDownAndEndsWith3AtThe30thTick) {
  insert();
  auto dialog = open();
  std::string seenAtFirstSight;
  ui->at(0.5, [&] {
    if (!GetParam().countLabels.empty()) seenAtFirstSight = window().controls.at(GetParam().countLabels[0]).text;
  });
  EXPECT_EQ(dialog->runModal(), dlg::Result::TimedOut);
  EXPECT_DOUBLE_EQ(now(), 29.0);
  EXPECT_DOUBLE_EQ(window().firstShownAt, 0.0);
  EXPECT_FALSE(confirmEnabled());
  EXPECT_FALSE(window().visible);
  if (!GetParam().countLabels.empty()) {
    EXPECT_EQ(seenAtFirstSight, "29");
  }
  expectCounts(counts(29, 0));
}

TEST_P(Watching, CardOutAt5AndBackAt8EnablesConfirmAtTheTickThatSeesItBack) {
  insert();
  auto dialog = open();
  removeAt(5);
  insertAt(8);
  bool enabledBefore = true, enabledAfter = false;
  ui->at(7.9, [&] { enabledBefore = confirmEnabled(); });
  ui->at(8.0, [&] {});  // scripted actions come before the tick at the same time
  ui->at(8.1, [&] { enabledAfter = confirmEnabled(); });
  ui->pressButton(9.5, GetParam().confirmTitle);
  EXPECT_EQ(dialog->runModal(), dlg::Result::Confirmed);
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledAfter);
  EXPECT_DOUBLE_EQ(now(), 9.5);
  // The ticks at 5 and 8 saw a change and left the label as it was.
  expectCounts(counts(29, 20, {24, 21}));
}

TEST_P(Watching, CancelEndsWith2WhateverTheCardDid) {
  for (double t : {0.0, 6.5, 28.9}) {
    SCOPED_TRACE(t);
    insert();
    auto dialog = open();
    removeAt(5);
    ui->pressButton(t, GetParam().cancelTitle);
    EXPECT_EQ(dialog->runModal(), dlg::Result::Cancelled);
    EXPECT_DOUBLE_EQ(now(), t);
    ui->setTimeLimit(now() + 120);
  }
}

TEST_P(Watching, NoCardAtOpeningReturns4AtOnceWithoutShowingTheWindow) {
  auto dialog = open();
  EXPECT_EQ(dialog->runModal(), dlg::Result::NoCard);
  EXPECT_DOUBLE_EQ(now(), 0.0);
  EXPECT_EQ(window().timesShown, 0);
  // The same object runs again afresh once the card is in.
  insert();
  ui->pressButton(1, GetParam().cancelTitle);
  EXPECT_EQ(dialog->runModal(), dlg::Result::Cancelled);
  EXPECT_EQ(ui->windows().size(), 2u);
}

TEST_P(Watching, ManyChangesStayInsideTheHistoryAndConfirmStaysEnabled) {
  insert();
  auto dialog = open();
  for (int k = 0; k < 7; ++k) (k % 2 == 0 ? removeAt(3 + 2 * k) : insertAt(3 + 2 * k));  // out 3, in 5, ... out 15
  std::vector<bool> enabled;
  for (double t : {5.5, 9.5, 13.5, 15.5}) ui->at(t, [&] { enabled.push_back(confirmEnabled()); });
  ui->pressButton(16.5, GetParam().confirmTitle);
  EXPECT_EQ(dialog->runModal(), dlg::Result::Confirmed);
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(dialog->watch().lastIndex(), dlg::CardWatch::kHistorySize - 1);
  EXPECT_EQ(dialog->watch().history().back(), dlg::kCardAbsent);  // the latest state
}

TEST_P(Watching, AFailedQueryKeepsThePreviousReading) {
  insert();
  auto dialog = open();
  ui->at(4.5, [] { pcsc_double::failNext(pcsc_double::Call::GetStatusChange, SCARD_E_NO_SERVICE); });
  ui->pressButton(6.5, GetParam().cancelTitle);
  EXPECT_EQ(dialog->runModal(), dlg::Result::Cancelled);
  EXPECT_EQ(dialog->watch().lastIndex(), 0);
  expectCounts(counts(29, 23));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Watching, ::testing::ValuesIn(kWatching),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The first query of a dialog reads a failure as no card.
TEST_F(DialogTest, AFailedFirstQueryReadsAsNoCard) {
  insert();
  pcsc_double::failNext(pcsc_double::Call::GetStatusChange, SCARD_E_NO_SERVICE);
  transferdlg dialog;
  dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  EXPECT_EQ(dialog.runModal(), dlg::Result::NoCard);
}

TEST_F(DialogTest, PresenceQueryAsksTheWatchedReaderWithTheDialogsContext) {
  transferdlg dialog;
  dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader1));
  insert();  // reader 0
  EXPECT_EQ(dialog.CheckCardInsert(), dlg::kCardAbsent);
  pcsc_double::insertCard(pcsc_double::kReader1, card.get());
  EXPECT_EQ(dialog.CheckCardInsert(), dlg::kCardPresent);
  // Not a context: the last reading stands.
  dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader1, cardContext.hContext1 + 1));
  pcsc_double::removeCard(pcsc_double::kReader1);
  cardContext.strError.set("the page's last message");
  EXPECT_EQ(dialog.CheckCardInsert(), dlg::kCardPresent);
  EXPECT_STREQ(cardContext.strError.c_str(), "the page's last message");  // the watch reports nothing
}

TEST_F(DialogTest, DoApplyTACDlgCountsDownTo0WithoutAnyCard) {
  DoApplyTACDlg dialog;
  dialog.settitleMsg("請確認");
  EXPECT_EQ(dialog.runModal(), dlg::Result::TimedOut);
  EXPECT_DOUBLE_EQ(now(), 29.0);
  EXPECT_EQ(window().controls.at(7).textHistory, counts(29, 0));
}

TEST_F(DialogTest, DoApplyTACDlgConfirmsAtOnce) {
  DoApplyTACDlg dialog;
  ui->pressButton(0.0, "確認");
  EXPECT_EQ(dialog.runModal(), dlg::Result::Confirmed);
  EXPECT_DOUBLE_EQ(now(), 0.0);
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::GetStatusChange), 0);
}

}  // namespace
