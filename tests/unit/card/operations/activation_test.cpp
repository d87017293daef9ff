// Card activation and setup against the virtual card: the commands in order,
// checked and raw results, the refused key, the unblocking path, the records
// written from their fields, and the read-back.
#include <PCSC/pcsclite.h>

#include <functional>

#include "setup_fixture.h"
#include "page_status.h"

using test_support::page;

namespace {

using test_support::hexOf;

// Sixteen uppercase hex digits, so eight bytes, which is the 08 that ends both authentication
// headers below. Lowercase digits, or one digit more or less, are refused before the card is
// reached.
constexpr const char* kKey = "0123456789ABCDEF";
// PIN 5678 filled up with F to sixteen digits. The tests read it back from the card's profile as
// plain "5678".
constexpr const char* kNewPinBlock = "5678FFFFFFFFFFFF";

// The first n bytes of a text, zero bytes after its end, as hex.
std::string fieldHex(const std::string& text, std::size_t n) {
  // Starting from zeros gives the fill for short texts, and the two loop bounds cut long ones.
  // fieldHex("123", 16) is 313233 followed by 26 zero digits.
  std::vector<uint8_t> bytes(n, 0);
  for (std::size_t i = 0; i < n && i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return hexOf(bytes);
}

// Gives a record number as the one-byte P1 of a command: 10 becomes "0A". The buffer holds two
// digits and the terminator, so n has to stay within 0 to 255.
std::string twoDigits(int n) {
  char p[3];
  std::snprintf(p, sizeof p, "%02X", n);
  return p;
}

// Pairs an operation with the name shown in a failure trace. Tests point at the three constants
// below and compare those addresses, so use the constants themselves and not copies.
struct Operation {
  const char* name;
  std::function<CardOutcome()> run;
};
const Operation kSetCardActive{"SetCardActive", card_SetCardActive};
const Operation kSetPinActive{"SetPinActive", card_SetPinActive};
const Operation kSetCardData{"SetCardData", card_SetCardData};

class Activation : public SetupTest {
 protected:
  // The base set-up runs first, then a valid key and PIN block are put in place. A test therefore
  // changes only the field it is about.
  void SetUp() override {
    SetupTest::SetUp();
    cardContext.Key.set(kKey);
    cardContext.aPIN.set(kNewPinBlock);
  }
  int64_t run(const Operation& op) {
    int64_t status = page(op.run());
    return status;
  }
  // The commands writing the own accounts and the pairs from the current fields.
  static std::vector<std::string> accountAndPairWrites() {
    // Reads the fields at the moment of the call, so set them first. The result is 18 commands: a
    // select and eight records for each of the two files.
    std::vector<std::string> out{"00A40200021001"};
    // Own accounts start at record 3, so aAccountNo[0] goes to record 3 and aAccountNo[7] to
    // record 10, each 16 bytes (hex 10).
    for (int n = 3; n <= 10; ++n)
      out.push_back("00D2" + twoDigits(n) + "0410" + fieldHex(cardContext.aAccountNo[n - 3].c_str(), 16));
    out.push_back("00A40200021002");
    // Pairs start at record 1 and take 24 bytes (hex 18) each.
    for (int n = 1; n <= 8; ++n)
      out.push_back("00D2" + twoDigits(n) + "0418" + fieldHex(cardContext.aAuthInAccountNo[n - 1].c_str(), 24));
    return out;
  }
  // Card activation authenticates with 20 as its fourth byte, the other two operations with 18.
  // The tests rely on this difference to tell which path ran.
  const std::string authActivation = std::string("0082002008") + kKey;
  const std::string authPinAndData = std::string("0082001808") + kKey;
  // Record 1, eight bytes. The same write is expected whether 0002 or 00C2 was selected before it.
  const std::string writePin = std::string("00D2010408") + kNewPinBlock;
};

TEST_F(Activation, ChallengeGivesTheCardsRandomNumber) {
  const vcard::CardProfile profile = profileNamed("default");
  vcard::VirtualCard twin(profile);  // same seed, same challenges
  connectWith(profile);
  // The twin must answer exactly one challenge per round, or it falls out of step with the card
  // under test.
  for (int round = 0; round < 2; ++round) {
    int64_t status = page(card_DoActiveTAC());
    EXPECT_EQ(status, 0);
    const auto answer = twin.process({0x00, 0x86, 0x00, 0x00, 0x08});
    // The answer ends with two status bytes, so only the first eight belong to the random number.
    EXPECT_EQ(cardContext.RandomNo, hexOf(std::vector<uint8_t>(answer.begin(), answer.begin() + 8)));
  }
  EXPECT_EQ(sent(), (std::vector<std::string>{"0086000008", "0086000008"}));
}

TEST_F(Activation, AChallengeWithoutEightBytesIsAFailure) {
  // Set once outside the loop: no failing case may overwrite the earlier number, not even with a
  // partial one.
  cardContext.RandomNo.set("EARLIER");
  // A success word with no data or only seven bytes becomes a communication error, while the
  // card's own error word comes back unchanged. The int32_t cast makes the PC/SC codes negative,
  // as the 64-bit status carries them.
  struct Case {
    std::string answer;
    int64_t status;
    const char* message;
  } cases[] = {
      {"9000", static_cast<int32_t>(SCARD_F_COMM_ERROR), "An internal communications error has been detected. (80100013)"},
      {"01020304050607 9000", static_cast<int32_t>(SCARD_F_COMM_ERROR), "An internal communications error has been detected. (80100013)"},
      {"6A86", 0x6A86, "Other Error! (6a86)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    vcard::CardProfile profile = profileNamed("default");
    // The forced answers are keyed by instruction byte, and 86 is the challenge.
    profile.forcedAnswers[0x86] = test_support::bytesOf(c.answer);
    connectWith(profile);
    int64_t status = page(card_DoActiveTAC());
    EXPECT_EQ(status, c.status);
    EXPECT_STREQ(cardContext.strError.c_str(), c.message);
    EXPECT_EQ(cardContext.RandomNo, "EARLIER");
  }
}

TEST_F(Activation, ActivationWritesThePinAndOnlyWithYTheAccountsAndPairs) {
  // Only the exact text "Y" adds the account and pair writes. Lowercase, empty and longer texts
  // still activate the card and write the PIN, without an error.
  for (const char* setData : {"Y", "y", "", "YES"}) {
    SCOPED_TRACE(setData);
    connectWith(profileNamed("default"));
    cardContext.aSetData.set(setData);
    // A known text beforehand proves that success writes its own message too.
    cardContext.strError.set("before");
    EXPECT_EQ(run(kSetCardActive), 0);
    EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
    std::vector<std::string> expected{authActivation, "00A40200020002", writePin};
    if (std::string(setData) == "Y")
      for (const auto& write : accountAndPairWrites()) expected.push_back(write);
    EXPECT_EQ(sent(), expected);  // 0002 first; 00C2 only to unblock
    EXPECT_EQ(card->profile().pin, "5678");
  }
}

TEST_F(Activation, RecordsAreTheFirstBytesOfTheirFieldsWithZeroFill) {
  connectWith(profileNamed("default"));
  cardContext.aSetData.set("Y");
  cardContext.aAccountNo[0].set("123");
  cardContext.aAccountNo[7].set("00501234567890123456789");  // longer: the first 16 bytes
  cardContext.aAuthInAccountNo[0].set("0040111122223333");    // 16 characters: 8 zero bytes follow
  cardContext.aAuthInAccountNo[1].set("008000000080444455556666XYZ");
  ASSERT_EQ(run(kSetCardActive), 0);
  const auto log = sent();
  // Three commands for key, select and PIN, then the 18 account and pair writes. The indexes below
  // follow from that: 3 selects 1001, 4 to 11 are records 3 to 10, 12 selects 1002, and 13 is pair
  // record 1.
  ASSERT_EQ(log.size(), 21u);
  EXPECT_EQ(log[4], "00D2030410" + fieldHex("123", 16));
  // Skips ten header digits and the six digits of "123". The 13 bytes left of the 16 are 26 zeros.
  EXPECT_EQ(log[4].substr(16), std::string(26, '0'));
  EXPECT_EQ(log[11], "00D20A0410" + fieldHex("0050123456789012", 16));
  EXPECT_EQ(log[13], "00D2010418" + fieldHex("0040111122223333", 16) + "0000000000000000");
  EXPECT_EQ(log[14], "00D2020418" + fieldHex("008000000080444455556666", 24));
  const auto profile = card->profile();
  // The profile's lists count from zero and records from one, so record 1 is at index 0 and record
  // 3 at index 2. Cutting ten digits drops the five header bytes and leaves the data sent.
  EXPECT_EQ(profile.records1002[0], vcard::makeRecord(1, test_support::bytesOf(log[13].substr(10))));
  EXPECT_EQ(profile.records1001[2], vcard::makeRecord(3, test_support::bytesOf(log[4].substr(10))));
}

// Everything hangs on the first command: when the card refuses the key, nothing further is sent.
// Comparing the profile with its earlier copy shows that PIN and both record files kept their
// contents.
TEST_F(Activation, ARefusedKeyEndsEverySetupWith5058AndNoWrite) {
  for (const Operation* op : {&kSetCardActive, &kSetPinActive, &kSetCardData}) {
    SCOPED_TRACE(op->name);
    connectWith(profileNamed("auth-refused"));  // answers 66 02
    const auto before = card->profile();
    // With "Y" card activation would go on to write accounts, so a refusal that did not stop it
    // would show.
    cardContext.aSetData.set("Y");
    EXPECT_EQ(run(*op), kStatusKeyAuthError);
    EXPECT_STREQ(cardContext.strError.c_str(), " C4 Key Auth Error (5058)");
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], op == &kSetCardActive ? authActivation : authPinAndData);
    EXPECT_EQ(card->profile().pin, before.pin);
    EXPECT_EQ(card->profile().records1001, before.records1001);
    EXPECT_EQ(card->profile().records1002, before.records1002);
  }
}

// Both operations send the 2C command and then select 00C2 again before writing the PIN. They
// differ in the first select: card activation starts at 0002 and reaches 00C2 only on this path,
// while SetPinActive begins there.
TEST_F(Activation, ABlockedPinIsUnblockedThroughThePinFile) {
  struct Case {
    const Operation* op;
    std::vector<std::string> expected;
  } cases[] = {
      {&kSetPinActive, {authPinAndData, "00A402000200C2", "002C00000200C2", "00A402000200C2", writePin}},
      {&kSetCardActive, {authActivation, "00A40200020002", "002C00000200C2", "00A402000200C2", writePin}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op->name);
    connectWith(profileNamed("locked"));
    // Keeps the account and pair writes out, so the expected lists end with the PIN write.
    cardContext.aSetData.set("N");
    EXPECT_EQ(run(*c.op), 0) << cardContext.strError.c_str();
    EXPECT_EQ(sent(), c.expected);
    EXPECT_EQ(card->profile().retriesLeft, 3);
    EXPECT_EQ(card->profile().pin, "5678");
  }
}

// Without a block, the 2C command and the second select drop out, leaving three commands.
TEST_F(Activation, SetPinActiveOnAnUnblockedCardWritesThePinFile) {
  connectWith(profileNamed("default"));
  EXPECT_EQ(run(kSetPinActive), 0);
  EXPECT_EQ(sent(), (std::vector<std::string>{authPinAndData, "00A402000200C2", writePin}));
  EXPECT_EQ(card->profile().pin, "5678");
}

TEST_F(Activation, SetCardDataWritesThenReadsTheNewDataBack) {
  connectWith(profileNamed("default"));
  cardContext.aAccountNo[0].set("0050111111111111");
  cardContext.aAccountNo[4].set("0050555555555555");
  // Sixteen '0' would be written with 8 zero bytes, which reads back as an
  // account (mixed fillers): empty pairs are 24 '0'.
  for (auto& pair : cardContext.aAuthInAccountNo) pair.set(std::string(24, '0'));
  // The 24 characters come back in two parts: the first 8, 00900000, as the bank number and the
  // other 16, 0090111122223333, as the account.
  cardContext.aAuthInAccountNo[0].set("009000000090111122223333");
  EXPECT_EQ(run(kSetCardData), 0);
  const auto log = sent();
  // The key command and 18 writes make 19; the read-back commands follow, hence "at least". The
  // check must stop the test, because the slice below would otherwise run past the end of the log.
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 19),
            [&] {
              std::vector<std::string> v{authPinAndData};
              for (const auto& w : accountAndPairWrites()) v.push_back(w);
              return v;
            }());
  EXPECT_EQ(cardContext.AccountNo[0], "0050111111111111");
  EXPECT_EQ(cardContext.AccountNo[4], "0050555555555555");
  EXPECT_EQ(cardContext.AccountNo[1], "0000000000000000");
  // Only slots 0 and 4 were given accounts. Slots of sixteen '0' read back as empty and are not
  // counted.
  EXPECT_EQ(cardContext.AccountCount, 2);
  EXPECT_EQ(cardContext.AuthInBankNo[0], "00900000");
  EXPECT_EQ(cardContext.AuthInAccountNo[0], "0090111122223333");
  EXPECT_EQ(cardContext.AuthInAccountNo[1], "0000000000000000");
  EXPECT_EQ(cardContext.AuthInCount, 1);
  EXPECT_EQ(card->profile().pin, "1234");  // no PIN here
}

// The failure hits the first transmit, the key command. Card activation turns it into 5035 with
// its own message; the other two return the PC/SC code and leave strError as it was, so a caller
// cannot rely on the message there.
TEST_F(Activation, RawStepsKeepAPcscFailureAsItCameCheckedStepsConvertIt) {
  struct Case {
    const Operation* op;
    int64_t status;
    const char* message;
  } cases[] = {
      {&kSetCardActive, kStatusCardChanged, "Card is Changed or Remove. (5035)"},
      {&kSetPinActive, static_cast<int32_t>(SCARD_W_REMOVED_CARD), "before"},
      {&kSetCardData, static_cast<int32_t>(SCARD_W_REMOVED_CARD), "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op->name);
    connectWith(profileNamed("default"));
    cardContext.strError.set("before");
    pcsc_double::failNext(pcsc_double::Call::Transmit, SCARD_W_REMOVED_CARD);
    EXPECT_EQ(run(*c.op), c.status);
    EXPECT_STREQ(cardContext.strError.c_str(), c.message);
    EXPECT_TRUE(sent().empty());
  }
}

// The key cases are empty, lowercase, 15 digits and 17 digits; the PIN cases are too short and a
// last character outside hex. Each names the operations that must refuse it, and SetCardData is
// absent from the PIN cases.
TEST_F(Activation, AKeyOrPinBlockThatIsNotSixteenHexDigitsIsRefusedBeforeTheCard) {
  struct Case {
    const char* key;
    const char* pin;
    std::vector<const Operation*> refused;
  } cases[] = {
      {"", kNewPinBlock, {&kSetCardActive, &kSetPinActive, &kSetCardData}},
      {"0123456789abcdef", kNewPinBlock, {&kSetCardActive, &kSetPinActive, &kSetCardData}},
      {"0123456789ABCDE", kNewPinBlock, {&kSetCardActive, &kSetPinActive, &kSetCardData}},
      {"0123456789ABCDEF0", kNewPinBlock, {&kSetCardActive, &kSetPinActive, &kSetCardData}},
      {kKey, "5678", {&kSetCardActive, &kSetPinActive}},
      {kKey, "5678FFFFFFFFFFFG", {&kSetCardActive, &kSetPinActive}},
  };
  for (const auto& c : cases) {
    for (const Operation* op : c.refused) {
      SCOPED_TRACE(std::string(op->name) + " key " + c.key + " pin " + c.pin);
      connectWith(profileNamed("default"));
      cardContext.Key.set(c.key);
      cardContext.aPIN.set(c.pin);
      EXPECT_EQ(run(*op), static_cast<int32_t>(SCARD_E_INVALID_PARAMETER));
      EXPECT_STREQ(cardContext.strError.c_str(),
                   "One or more of the supplied parameters could not be properly interpreted. (80100004)");
      EXPECT_TRUE(sent().empty());
    }
  }
  // SetCardData writes no PIN, so it does not look at aPIN.
  connectWith(profileNamed("default"));
  // The last case left the valid kKey in place, so the short PIN block is the only malformed field
  // here.
  cardContext.aPIN.set("5678");
  EXPECT_EQ(run(kSetCardData), 0);
}

}  // namespace
