// A headless toolkit on a virtual clock, a fresh PC/SC double with the
// default virtual card in reader 0, and a PC/SC context for the dialogs'
// presence query.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "card_access.h"
#include "card_context.h"
#include "pcsc_double.h"
#include "tk_headless.h"
#include "toolkit.h"
#include "card_profiles.h"
#include "virtual_card.h"
#include "page_status.h"

using test_support::page;

inline vcard::CardProfile defaultProfile() { return test_support::profileNamed("default"); }

// Shared base of the dialog tests. A test schedules card moves and key presses on the virtual
// clock, then runs a dialog, which uses them up as its wait advances that clock, and afterwards
// reads the result from the window record.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The card context and the PC/SC double outlive a single test, so both start afresh here.
    cardContext.reset();
    pcsc_double::reset();
    card = std::make_unique<vcard::VirtualCard>(defaultProfile());
    ui = &tk::headless::install();
    ui->setTimeLimit(120);
    int64_t status = page(card_ConnectDriver());
    // A failure here ends SetUp before the reader name is set.
    ASSERT_EQ(status, 0);
    cardContext.ReaderName.set(pcsc_double::kReader0);
  }
  void TearDown() override {
    tk::headless::uninstall();
    pcsc_double::reset();
  }

  // The double gets a bare pointer while the fixture keeps ownership, so TearDown resets the
  // double before the card member is destroyed.
  void insert() { pcsc_double::insertCard(pcsc_double::kReader0, card.get()); }
  void remove() { pcsc_double::removeCard(pcsc_double::kReader0); }
  // The time is absolute on the virtual clock, not a delay from now.
  void insertAt(double t) {
    ui->at(t, [this] { insert(); });
  }
  void removeAt(double t) {
    ui->at(t, [this] { remove(); });
  }
  const tk::headless::WindowRecord& window() const { return ui->lastWindow(); }
  double now() const { return clocks::currentClock().now(); }

  std::unique_ptr<vcard::VirtualCard> card;
  tk::headless::HeadlessBackend* ui = nullptr;
};
