// A fresh card context and PC/SC double for every test, with the default
// virtual card at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "card_access.h"
#include "card_context.h"
#include "card_profiles.h"
#include "pcsc_double.h"
#include "virtual_card.h"
#include "page_status.h"

using test_support::page;

using test_support::profileNamed;

namespace test_support {

// What a window run on its own needs behind it: a fresh card context and
// PC/SC double, the default card in reader 0 and the driver connected.
inline std::unique_ptr<vcard::VirtualCard> cardForWindows() {
  cardContext.reset();
  pcsc_double::reset();
  auto card = std::make_unique<vcard::VirtualCard>(profileNamed("default"));
  pcsc_double::insertCard(pcsc_double::kReader0, card.get());
  EXPECT_EQ(page(card_ConnectDriver()), 0);
  return card;
}

}  // namespace test_support

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cardContext.reset();
    pcsc_double::reset();
    card = std::make_unique<vcard::VirtualCard>(profileNamed("default"));
  }
  void TearDown() override { pcsc_double::reset(); }

  void insert(vcard::VirtualCard* c = nullptr) { pcsc_double::insertCard(pcsc_double::kReader0, c ? c : card.get()); }
  // Context established and the default card connected in reader 0.
  void connect() {
    insert();
    int64_t status = page(card_ConnectDriver());
    ASSERT_EQ(status, 0);
    cardContext.ReaderName.set(pcsc_double::kReader0);
    status = page(card_ConnectCard());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  }

  std::unique_ptr<vcard::VirtualCard> card;
};
