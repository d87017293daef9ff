/*
 * Reads the basic data and the payee pairs of virtual cards into the shared cardContext and checks
 * the fields, the account count and the account comparison that rest on them. The tests that need
 * a card go through readBasic, which puts the card of a named profile in the reader, connects and
 * reads. Several of them read two or three cards in a row, because cardContext outlives each card
 * and the point is what a later read replaces, clears or leaves alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "card_fixture.h"
#include "card_operations.h"
#include "page_status.h"

using test_support::page;

namespace {

class CardData : public CardTest {
 protected:
  // Connects a card of the named profile and reads its basic data.
  int64_t readBasic(const std::string& profile) {
    other = std::make_unique<vcard::VirtualCard>(profileNamed(profile));
    pcsc_double::removeCard(pcsc_double::kReader0);
    insert(other.get());
    int64_t status = -1;
    // A second call in one test finds hContext1 set and reuses it. The disconnect comes before
    // every connect, so the new card is not read through the old card's connection; its status is
    // dropped, since on a first call nothing is connected yet.
    if (cardContext.hContext1 == 0) status = page(card_ConnectDriver());
    status = page(card_DisconnectCard());
    cardContext.ReaderName.set(pcsc_double::kReader0);
    status = page(card_ConnectCard());
    // A function that returns a value cannot use ASSERT_EQ, so a failed connection is only
    // recorded here and the read still runs.
    EXPECT_EQ(status, 0) << cardContext.strError.c_str();
    status = page(card_ReadBasicData());
    return status;
  }
  // insert gets a bare pointer, so the card is kept here for as long as the test talks to it.
  std::unique_ptr<vcard::VirtualCard> other;
};

TEST_F(CardData, ReadsIssuerRemarkAccountsAndCardNumber) {
  ASSERT_EQ(readBasic("default"), 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
  EXPECT_EQ(cardContext.IssuerBankNo, "00500000");
  EXPECT_EQ(cardContext.CardRemark.size(), 60u);
  EXPECT_EQ(cardContext.CardRemark.view().substr(0, 12), "564552203031");
  EXPECT_EQ(cardContext.AccountNo[0], "0050123456789012");
  EXPECT_EQ(cardContext.MasterAccountNo, "0050123456789012");
  EXPECT_EQ(cardContext.AccountNo[2], "0050987654321005");
  // A slot of sixteen '0' characters holds no account, so it adds nothing to the count of 3.
  EXPECT_EQ(cardContext.AccountNo[3], "0000000000000000");
  EXPECT_EQ(cardContext.AccountCount, 3);
  EXPECT_EQ(cardContext.CardNo, "9A510000001234567890123400000001");
}

TEST_F(CardData, SlotsArePositionalAndMasterFollowsTheFirstOnly) {
  // A marker no card holds: it survives every read whose slot 0 has no account.
  cardContext.MasterAccountNo.set("earlier");
  ASSERT_EQ(readBasic("empty-accounts"), 0);
  EXPECT_EQ(cardContext.AccountCount, 0);
  EXPECT_EQ(cardContext.MasterAccountNo, "earlier");

  // The count is not an index: the only account is in slot 2 while AccountCount is 1, so a loop
  // that stops at the count would miss it.
  ASSERT_EQ(readBasic("account5-only"), 0);
  EXPECT_EQ(cardContext.AccountCount, 1);
  EXPECT_EQ(cardContext.AccountNo[0], "0000000000000000");
  EXPECT_EQ(cardContext.AccountNo[1], "0000000000000000");
  EXPECT_NE(cardContext.AccountNo[2], "0000000000000000");
  EXPECT_EQ(cardContext.MasterAccountNo, "earlier");

  // Slot 1 holds an account here, yet the master account is not taken from it.
  ASSERT_EQ(readBasic("record3-empty"), 0);
  EXPECT_EQ(cardContext.MasterAccountNo, "earlier");
  EXPECT_NE(cardContext.AccountNo[1], "0000000000000000");
}

// A field is empty when it is one filler throughout; eight spaces followed by eight zeros is
// neither filler, so it counts.
TEST_F(CardData, MixedFillersCountAsAnAccount) {
  ASSERT_EQ(readBasic("spaces-zeros"), 0);
  EXPECT_EQ(cardContext.AccountNo[0], "        00000000");
  EXPECT_EQ(cardContext.AccountCount, 1);
  struct {
    const char* field;
    bool account;
  } cases[] = {
      {"                ", false}, {"0000000000000000", false}, {"        00000000", true},
      {"0000000000000001", true},  {"1               ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(accounts::holdsAccount(c.field), c.account) << '"' << c.field << '"';
  // Sixteen zero bytes, not sixteen '0' characters, are a third empty form.
  const char zeros[16] = {};
  EXPECT_FALSE(accounts::holdsAccount(zeros));
}

TEST_F(CardData, AMissingRecordEndsTheReadWithItsStatusWord) {
  // The first card leaves a count of 3, so the 0 after the failed read shows a reset and not a
  // starting value.
  ASSERT_EQ(readBasic("default"), 0);
  ASSERT_EQ(cardContext.AccountCount, 3);
  const int64_t status = readBasic("missing-record");
  EXPECT_EQ(status, 0x6A83);
  EXPECT_STREQ(cardContext.strError.c_str(), "Other Error! (6a83)");
  // The earlier card's accounts are gone, and so is its count.
  EXPECT_EQ(cardContext.AccountCount, 0);
  EXPECT_FALSE(accounts::isCardsOwn("0050123456789029"));
}

TEST_F(CardData, AccountCheckComparesWholeStringsAgainstThisCardOnly) {
  ASSERT_EQ(readBasic("default"), 0);
  EXPECT_TRUE(accounts::isCardsOwn("0050987654321005"));
  // The same account without its last digit: a matching beginning is not enough.
  EXPECT_FALSE(accounts::isCardsOwn("005098765432100"));
  EXPECT_FALSE(accounts::isCardsOwn(""));
  ASSERT_EQ(readBasic("other"), 0);
  EXPECT_FALSE(accounts::isCardsOwn("0050987654321005")) << "an earlier card's account passed";

  // With this profile the comparison does not apply, and even an empty text passes.
  ASSERT_EQ(readBasic("issuer-951"), 0);
  EXPECT_TRUE(accounts::isCardsOwn(""));
  EXPECT_TRUE(accounts::isCardsOwn("anything"));
}

TEST_F(CardData, PayeePairs) {
  ASSERT_EQ(readBasic("default"), 0);
  int64_t status = page(card_ReadAuthInAcctNo());
  ASSERT_EQ(status, 0) << cardContext.strError.c_str();
  EXPECT_EQ(cardContext.AuthInCount, 2);
  EXPECT_EQ(cardContext.AuthInBankNo[0], "00400000");
  EXPECT_EQ(cardContext.AuthInAccountNo[0], "0040111122223333");
  EXPECT_EQ(cardContext.AuthInBankNo[1], "00800000");
  // Slots past the two pairs hold zeros, 8 for a bank and 16 for an account.
  EXPECT_EQ(cardContext.AuthInBankNo[2], "00000000");
  EXPECT_EQ(cardContext.AuthInAccountNo[7], "0000000000000000");
}

TEST_F(CardData, WithoutConnectionTheReadFails) {
  int64_t status = page(card_ReadBasicData());
  // The status is a sign-extended 32-bit code: 0x80100003 arrives as -2146435069, so the constant
  // is narrowed before the comparison.
  EXPECT_EQ(status, static_cast<int32_t>(SCARD_E_INVALID_HANDLE));
  EXPECT_STREQ(cardContext.strError.c_str(), "The supplied handle was invalid. (80100003)");
}

}  // namespace
