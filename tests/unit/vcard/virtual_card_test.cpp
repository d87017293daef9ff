/*
 * Tests the virtual card by sending it raw command bytes and comparing the answers, whose last two
 * bytes are the status. A table covers single commands after a short lead-in; separate tests
 * follow state that lasts between commands, such as PIN tries, verification, the selected file and
 * the sequence number. The pad tests add a simulated PIN pad and check its steps and waiting
 * times. Each test builds its own card from testProfile, so nothing carries over from one to the
 * next.
 */
#include "virtual_card.h"

#include <gtest/gtest.h>

#include <chrono>

#include "hex_bytes.h"
#include <string>

namespace vcard {
namespace {

using namespace std::chrono_literals;

// The text may contain spaces, which lets the tables set an answer's data apart from its status.
Bytes hex(const std::string& text) { return test_support::bytesOf(text); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The first argument is a copy, so calls can be nested and the caller's bytes stay as they were.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Joins the last two bytes, high byte first: 90 00 gives 0x9000. An answer too short to hold a
// status gives 0, which matches no status expected here.
uint16_t swOf(const Bytes& r) { return r.size() < 2 ? 0 : static_cast<uint16_t>(r[r.size() - 2] << 8 | r.back()); }

const char* kSelectAid = "00 A4 04 00 08 A0 00 00 01 72 95 00 01";
// The fifth byte, 08, is the length of the PIN block: two digits to a byte, then FF up to eight
// bytes.
const char* kVerify1234 = "00 20 00 10 08 12 34 FF FF FF FF FF FF";
const char* kVerify9999 = "00 20 00 10 08 99 99 FF FF FF FF FF FF";
// Four data bytes, the characters 1234, and a last 00 that asks for an answer.
const char* kTac = "00 E2 10 80 04 31 32 33 34 00";

// Every call builds a new profile, so a test can change its copy freely. The record helpers take
// the record number while the array takes the index: accountRecord(3, ...) belongs at index 2.
CardProfile testProfile() {
  CardProfile p = blankProfile();
  p.identity = hex("9A510000001234567890123400000001");
  p.records1001[0] = issuerRecord("00500000");
  p.records1001[2] = accountRecord(3, "0050123456789012");
  p.records1002[0] = payeeRecord(1, "00400000", "0040111122223333");
  p.tacLog[0] = hex("0102030405");
  // Missing records are named by file and record number, not by index, so this is the record read
  // with 00 B2 07.
  p.missingRecords.insert({0x1001, 7});
  p.pin = "1234";
  p.tacKey = text("Jefe");
  // The next TAC answer carries this number, and the one after it carries 42.
  p.iccSeqNo = 41;
  return p;
}

struct Case {
  const char* name;
  std::vector<const char*> before;  // sent first, answers not checked
  const char* apdu;
  Bytes expected;
};

// Makes GoogleTest print the case name on a failure instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ApduTable : public ::testing::TestWithParam<Case> {};

TEST_P(ApduTable, Answers) {
  VirtualCard card(testProfile());
  // The lead-in puts the card into the state the case needs. Its answers are not checked, so a
  // broken SELECT shows up only as a wrong final answer.
  for (const char* b : GetParam().before) card.process(hex(b));
  EXPECT_EQ(card.process(hex(GetParam().apdu)), GetParam().expected);
}

// The edges matter most here. Record 0A is the last of ten and is readable; 0B is one past the end
// and gets 6A83, the same answer as record 7, which the profile lists as missing. An empty log
// record is no error: it answers 9000 with no data. LcLongerThanData announces four bytes but
// sends two. In 63C3 the last digit is the number of PIN tries left, here 3.
const Case kCases[] = {
    {"SelectAid", {}, kSelectAid, hex("9000")},
    {"SelectAidWithLe", {}, "00 A4 04 00 08 A0 00 00 01 72 95 00 01 00", hex("9000")},
    {"SelectOtherAid", {}, "00 A4 04 00 08 A0 00 00 01 72 95 00 02", hex("6A82")},
    {"SelectEf1001", {kSelectAid}, "00 A4 02 00 02 10 01", hex("9000")},
    {"SelectEf1002", {kSelectAid}, "00 A4 02 00 02 10 02", hex("9000")},
    {"SelectEf1080", {kSelectAid}, "00 A4 02 00 02 10 80", hex("9000")},
    {"SelectEf00C2", {kSelectAid}, "00 A4 02 00 02 00 C2", hex("9000")},
    {"SelectEf0002", {kSelectAid}, "00 A4 02 00 02 00 02", hex("9000")},
    {"SelectUnknownEf", {kSelectAid}, "00 A4 02 00 02 10 03", hex("6A82")},
    {"SelectEfOneByte", {kSelectAid}, "00 A4 02 00 01 10", hex("6700")},
    {"IssuerRecord", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B2 01 04 00",
     cat(cat(hex("0108"), text("00500000")), hex("9000"))},
    {"AccountRecord", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B2 03 04 00",
     cat(cat(hex("0310"), text("0050123456789012")), hex("9000"))},
    {"EmptyAccountRecordIsZeroText", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B2 0A 04 00",
     cat(cat(hex("0A10"), text("0000000000000000")), hex("9000"))},
    {"PayeeRecord", {kSelectAid, "00 A4 02 00 02 10 02"}, "00 B2 01 04 00",
     cat(cat(hex("0118"), text("004000000040111122223333")), hex("9000"))},
    {"TacLogRecord", {kSelectAid, "00 A4 02 00 02 10 80"}, "00 B2 01 04 00", hex("0102030405 9000")},
    {"EmptyTacLogRecord", {kSelectAid, "00 A4 02 00 02 10 80"}, "00 B2 02 04 00", hex("9000")},
    {"MissingRecordInProfile", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B2 07 04 00", hex("6A83")},
    {"RecordBeyondFile", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B2 0B 04 00", hex("6A83")},
    {"ReadRecordWithoutEf", {kSelectAid}, "00 B2 01 04 00", hex("6986")},
    {"ReadRecordWrongP2", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B2 01 0C 00", hex("6A86")},
    {"PinRecordNotReadable", {kSelectAid, "00 A4 02 00 02 00 C2"}, "00 B2 01 04 00", hex("6982")},
    {"ReadBinaryAfter1001", {kSelectAid, "00 A4 02 00 02 10 01"}, "00 B0 00 00 10",
     hex("9A510000001234567890123400000001 9000")},
    {"UnknownIns", {kSelectAid}, "00 CA 00 00 00", hex("6D00")},
    {"UnknownCla", {}, "90 A4 04 00 08 A0 00 00 01 72 95 00 01", hex("6E00")},
    {"LcLongerThanData", {}, "00 A4 02 00 04 10 01", hex("6700")},
    {"TooShort", {}, "00 A4 04", hex("6700")},
    {"TacBeforePin", {kSelectAid}, kTac, hex("6610")},
    {"WritePinBeforePin", {kSelectAid, "00 A4 02 00 02 00 C2"}, "00 D2 01 04 08 56 78 FF FF FF FF FF FF", hex("6610")},
    {"VerifyShortBlock", {kSelectAid}, "00 20 00 10 04 12 34 FF FF", hex("6700")},
    {"VerifyWrongP2", {kSelectAid}, "00 20 00 11 08 12 34 FF FF FF FF FF FF", hex("6A86")},
    {"VerifyAsksRetries", {kSelectAid}, "00 20 00 10", hex("63C3")},
    {"PadVerifyWithoutPad", {kSelectAid}, "80 20 00 10", hex("6400")},
    {"ChallengeWrongLe", {}, "00 86 00 00 04", hex("6700")},
    {"ExternalAuthShortKey", {}, "00 82 00 20 07 01 02 03 04 05 06 07", hex("6700")},
    {"ExternalAuthAnyKey", {}, "00 82 00 20 08 01 02 03 04 05 06 07 08", hex("9000")},
    {"ResetRetryCounter", {}, "00 2C 00 00 02 00 C2", hex("9000")},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(VirtualCard, ApduTable, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(VirtualCard, NoApplicationRefusesSelection) {
  CardProfile p = testProfile();
  p.hasApplication = false;
  VirtualCard card(p);
  EXPECT_EQ(card.process(hex(kSelectAid)), hex("6A82"));
  // Without the application its files cannot be selected either.
  EXPECT_EQ(card.process(hex("00 A4 02 00 02 10 01")), hex("6A82"));
}

TEST(VirtualCard, RetryCounterLocksAfterThreeWrongPins) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  EXPECT_EQ(card.process(hex(kVerify9999)), hex("6608"));
  EXPECT_EQ(card.process(hex(kVerify9999)), hex("6608"));
  // Asking for the count through the profile costs no try, and neither does the VERIFY without
  // data in the table above.
  EXPECT_EQ(card.profile().retriesLeft, 1);
  EXPECT_EQ(card.process(hex(kVerify9999)), hex("6608"));
  EXPECT_EQ(card.process(hex(kVerify1234)), hex("6620")) << "locked: even the right PIN is refused";
  EXPECT_EQ(card.process(hex("00 A4 02 00 02 00 C2")), hex("6620")) << "the PIN file reports the block";
  // The reset is accepted while the card is locked and needs no PIN; afterwards both the PIN file
  // and the right PIN work again.
  EXPECT_EQ(card.process(hex("00 2C 00 00 02 00 C2")), hex("9000"));
  EXPECT_EQ(card.process(hex("00 A4 02 00 02 00 C2")), hex("9000"));
  EXPECT_EQ(card.process(hex(kVerify1234)), hex("9000"));
}

TEST(VirtualCard, RightPinRestoresTries) {
  VirtualCard card(testProfile());
  // Two wrong tries leave one, so the 3 below can only come from the right PIN setting the counter
  // back.
  card.process(hex(kVerify9999));
  card.process(hex(kVerify9999));
  EXPECT_EQ(card.process(hex(kVerify1234)), hex("9000"));
  EXPECT_EQ(card.profile().retriesLeft, 3);
}

TEST(VirtualCard, VerifiedPinLastsUntilReset) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  card.process(hex(kVerify1234));
  EXPECT_EQ(swOf(card.process(hex(kTac))), 0x9000);
  // A file is selected before the reset so that the failing read below shows the reset cleared it;
  // without this step the read would fail anyway.
  card.process(hex("00 A4 02 00 02 10 01"));
  card.reset();
  EXPECT_EQ(card.process(hex(kTac)), hex("6610"));
  EXPECT_EQ(card.process(hex("00 B2 01 04 00")), hex("6986")) << "reset clears the selected file";
}

TEST(VirtualCard, ChangePinAfterVerification) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  ASSERT_EQ(card.process(hex(kVerify1234)), hex("9000"));
  ASSERT_EQ(card.process(hex("00 A4 02 00 02 00 C2")), hex("9000"));
  // The new PIN has five digits, so the F in 9F is filler and not part of the PIN. The write goes
  // to the file selected just before.
  EXPECT_EQ(card.process(hex("00 D2 01 04 08 56 78 9F FF FF FF FF FF")), hex("9000"));
  card.reset();
  // The reset dropped the earlier verification, so the old PIN is judged afresh and refused.
  EXPECT_EQ(card.process(hex(kVerify1234)), hex("6608"));
  EXPECT_EQ(card.process(hex("00 20 00 10 08 56 78 9F FF FF FF FF FF")), hex("9000"));
  EXPECT_EQ(card.profile().pin, "56789");
}

// The order of steps is fixed by the card. External authentication gives the right to write, the
// counter reset lifts the block, and only then does selecting the PIN file succeed, after which
// the PIN can be written. The accounts follow once their own file is selected.
TEST(VirtualCard, ActivationWritesPinAndAccountsAfterExternalAuthenticate) {
  CardProfile p = testProfile();
  // No tries are left, so the card starts out blocked.
  p.retriesLeft = 0;
  VirtualCard card(p);
  card.process(hex(kSelectAid));
  EXPECT_EQ(card.process(hex("00 A4 02 00 02 00 02")), hex("6620"));
  EXPECT_EQ(card.process(hex("00 D2 01 04 08 11 11 FF FF FF FF FF FF")), hex("6610")) << "no key yet";
  ASSERT_EQ(card.process(hex("00 82 00 20 08 01 02 03 04 05 06 07 08")), hex("9000"));
  ASSERT_EQ(card.process(hex("00 2C 00 00 02 00 C2")), hex("9000"));
  ASSERT_EQ(card.process(hex("00 A4 02 00 02 00 C2")), hex("9000"));
  EXPECT_EQ(card.process(hex("00 D2 01 04 08 11 11 FF FF FF FF FF FF")), hex("9000"));
  ASSERT_EQ(card.process(hex("00 A4 02 00 02 10 01")), hex("9000"));
  // Only the sixteen characters are sent. The card adds the record number and length itself, which
  // is why the read below returns 04 10 in front of them.
  EXPECT_EQ(card.process(cat(hex("00 D2 04 04 10"), text("0050999988887777"))), hex("9000"));
  EXPECT_EQ(card.process(hex("00 B2 04 04 00")), cat(cat(hex("0410"), text("0050999988887777")), hex("9000")));
  EXPECT_EQ(card.process(hex("00 20 00 10 08 11 11 FF FF FF FF FF FF")), hex("9000"));
}

TEST(VirtualCard, RefusedExternalAuthenticateGrantsNothing) {
  CardProfile p = testProfile();
  // The profile's status replaces the usual 9000, and a status that is not a success must not open
  // the right to write.
  p.externalAuthStatus = hex("6602");
  VirtualCard card(p);
  EXPECT_EQ(card.process(hex("00 82 00 18 08 01 02 03 04 05 06 07 08")), hex("6602"));
  card.process(hex("00 A4 02 00 02 00 C2"));
  EXPECT_EQ(card.process(hex("00 D2 01 04 08 11 11 FF FF FF FF FF FF")), hex("6610"));
}

// The answer is one zero byte, eight digits of sequence number, two zero bytes, eight bytes of TAC
// and two status bytes: 1 + 8 + 2 + 8 + 2 = 21.
TEST(VirtualCard, TacAnswerLayout) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  card.process(hex(kVerify1234));
  const Bytes data = text("what do ya want for nothing?");
  Bytes apdu = hex("00 E2 10 80");
  // The length is a single byte, which is enough for these 28 characters.
  apdu.push_back(static_cast<uint8_t>(data.size()));
  apdu = cat(cat(apdu, data), hex("00"));
  Bytes r = card.process(apdu);
  ASSERT_EQ(r.size(), 21u);
  EXPECT_EQ(r[0], 0x00);
  EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 9), "00000041");
  EXPECT_EQ(r[9], 0x00);
  EXPECT_EQ(r[10], 0x00);
  // HMAC-SHA256 test vector (key "Jefe"), first 8 bytes.
  EXPECT_EQ(Bytes(r.begin() + 11, r.begin() + 19), hex("5bdcc146bf60754e"));
  // The static function gets only the key and the data, so the sequence number in the answer has
  // no part in the TAC.
  EXPECT_EQ(Bytes(r.begin() + 11, r.begin() + 19), VirtualCard::tac(text("Jefe"), data));
  EXPECT_EQ(swOf(r), 0x9000);
  Bytes again = card.process(apdu);
  EXPECT_EQ(std::string(again.begin() + 1, again.begin() + 9), "00000042") << "sequence number counts up";
}

TEST(VirtualCard, PinBlock) {
  EXPECT_EQ(VirtualCard::pinBlock("1234"), hex("1234FFFFFFFFFFFF"));
  // An odd number of digits leaves half a byte, which is filled with F.
  EXPECT_EQ(VirtualCard::pinBlock("12345"), hex("12345FFFFFFFFFFF"));
  // Sixteen digits fill the whole block and leave no room for filler.
  EXPECT_EQ(VirtualCard::pinBlock("1234567890123456"), hex("1234567890123456"));
}

struct PadCase {
  const char* name;
  PinPad::Outcome outcome;
  const char* typed;
  uint16_t sw;
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class PinPadOutcome : public ::testing::TestWithParam<PadCase> {};

TEST_P(PinPadOutcome, BothVerifyFormsWaitAndAnswer) {
  // The first form has no PIN block and the second has one of FF only; both must turn to the pad.
  // The card is new for each form, so a wrong PIN in the first does not use up a try in the
  // second.
  for (const char* form : {"80 20 00 10", "00 20 00 10 08 FF FF FF FF FF FF FF FF"}) {
    VirtualCard card(testProfile());
    PinPad pad;
    pad.outcome = GetParam().outcome;
    pad.typedPin = GetParam().typed;
    pad.delay = 30ms;
    card.setPinPad(pad);
    auto t0 = std::chrono::steady_clock::now();
    Bytes r = card.process(hex(form));
    // Only a lower bound is checked, since a busy machine can make the call take longer but not
    // shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms) << form;
    EXPECT_EQ(swOf(r), GetParam().sw) << form;
    EXPECT_EQ(r.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(VirtualCard, PinPadOutcome,
                         ::testing::Values(PadCase{"Right", PinPad::Outcome::Typed, "1234", 0x9000},
                                           PadCase{"Wrong", PinPad::Outcome::Typed, "4321", 0x6608},
                                           PadCase{"Cancel", PinPad::Outcome::Cancel, "", kSwPadCancel},
                                           PadCase{"Timeout", PinPad::Outcome::Timeout, "", kSwPadTimeout}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A cancelled entry must leave the card usable: the same command succeeds once the pad types the
// right PIN.
TEST(VirtualCard, PadAsksForPinOnTacWithoutVerification) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  PinPad pad;
  pad.outcome = PinPad::Outcome::Cancel;
  card.setPinPad(pad);
  EXPECT_EQ(card.process(hex(kTac)), hex("69F0"));
  pad.outcome = PinPad::Outcome::Typed;
  pad.typedPin = "1234";
  // The changed pad is handed to the card again before the next command.
  card.setPinPad(pad);
  EXPECT_EQ(swOf(card.process(hex(kTac))), 0x9000);
  card.removePinPad();
  // The PIN typed on the pad counts as verified until the reset. With the pad gone as well, the
  // card has no way to ask and answers 6610.
  card.reset();
  EXPECT_EQ(card.process(hex(kTac)), hex("6610"));
}

// A TAC command through a PIN-pad reader: the pad takes the PIN when none
// was verified (the short windows of reader type 2), and in every case the
// customer answers the reader's confirmation before the card computes.
struct ConfirmCase {
  const char* name;
  bool verifiedFirst;  // VERIFY with the PIN block before (reader type 3)
  PinPad::Outcome pinOutcome;
  const char* typed;
  PinPad::Answer answer;
  uint16_t sw;
  // The pad steps expected, in order; the least waiting time is worked out from them too.
  std::vector<PadStep> steps;
};

void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class PadConfirmation : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(PadConfirmation, TacAnswersOnlyAfterTheCustomerConfirms) {
  const ConfirmCase& c = GetParam();
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  if (c.verifiedFirst) {
    ASSERT_EQ(card.process(hex(kVerify1234)), hex("9000"));
  }
  PinPad pad;
  pad.outcome = c.pinOutcome;
  pad.typedPin = c.typed;
  pad.delay = 20ms;
  pad.confirmation = c.answer;
  pad.confirmDelay = 30ms;
  card.setPinPad(pad);
  card.clearLog();
  const auto t0 = std::chrono::steady_clock::now();
  const Bytes r = card.process(hex(kTac));
  // The time is taken before the checks, so that it covers the command alone.
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(swOf(r), c.sw);
  EXPECT_EQ(card.padLog(), c.steps);
  const bool confirmed = !c.steps.empty() && c.steps.back() == PadStep::Confirm;
  const bool askedPin = !c.steps.empty() && c.steps.front() == PadStep::Pin;
  // Each step adds its own delay: a PIN and a confirmation take at least 50 ms, a PIN alone 20 ms
  // and a confirmation alone 30 ms.
  EXPECT_GE(took, (askedPin ? 20ms : 0ms) + (confirmed ? 30ms : 0ms));
  if (c.sw == 0x9000) {
    EXPECT_EQ(r.size(), 21u);
    EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 9), "00000041");
  } else {
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(card.profile().iccSeqNo, 41u) << "a refused TAC uses no sequence number";
  }
}

// Some values are there to expose a wrong path. In the wrong-PIN and cancelled-entry cases the pad
// would confirm if asked, yet the steps must end at Pin. In the verified cases the typed PIN is
// empty, so asking for it again would show up as an extra step.
INSTANTIATE_TEST_SUITE_P(
    VirtualCard, PadConfirmation,
    ::testing::Values(
        ConfirmCase{"PadPinThenConfirm", false, PinPad::Outcome::Typed, "1234", PinPad::Answer::Confirm, 0x9000,
                    {PadStep::Pin, PadStep::Confirm}},
        ConfirmCase{"PadPinThenCancelOnTheReader", false, PinPad::Outcome::Typed, "1234", PinPad::Answer::Cancel,
                    kSwPadCancel, {PadStep::Pin, PadStep::Confirm}},
        ConfirmCase{"PadPinThenNoAnswer", false, PinPad::Outcome::Typed, "1234", PinPad::Answer::Timeout,
                    kSwPadTimeout, {PadStep::Pin, PadStep::Confirm}},
        ConfirmCase{"WrongPadPinAsksNoConfirmation", false, PinPad::Outcome::Typed, "4321", PinPad::Answer::Confirm,
                    0x6608, {PadStep::Pin}},
        ConfirmCase{"PinEntryCancelled", false, PinPad::Outcome::Cancel, "", PinPad::Answer::Confirm, kSwPadCancel,
                    {PadStep::Pin}},
        ConfirmCase{"VerifiedThenConfirm", true, PinPad::Outcome::Typed, "", PinPad::Answer::Confirm, 0x9000,
                    {PadStep::Confirm}},
        ConfirmCase{"VerifiedThenCancel", true, PinPad::Outcome::Typed, "", PinPad::Answer::Cancel, kSwPadCancel,
                    {PadStep::Confirm}},
        ConfirmCase{"VerifiedThenNoAnswer", true, PinPad::Outcome::Typed, "", PinPad::Answer::Timeout, kSwPadTimeout,
                    {PadStep::Confirm}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(VirtualCard, OrdinaryReaderAsksNothingOnThePad) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  card.process(hex(kVerify1234));
  EXPECT_EQ(swOf(card.process(hex(kTac))), 0x9000);
  // The TAC succeeded, so the empty list means that no confirmation was asked for, not that the
  // command stopped early.
  EXPECT_TRUE(card.padLog().empty());
}

// The pad supplies both PINs, the current one in typedPin and the new one in newPin. The block of
// F0 bytes in the command holds neither.
TEST(VirtualCard, PadPinChange) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  card.process(hex("00 A4 02 00 02 00 C2"));
  PinPad pad;
  pad.typedPin = "1234";
  pad.newPin = "2468";
  card.setPinPad(pad);
  EXPECT_EQ(card.process(hex("00 20 00 10 08 F0 F0 F0 F0 F0 F0 F0 F0")), hex("9000"));
  EXPECT_EQ(card.profile().pin, "2468");
}

// The delay applies to an ordinary command too, with no pad attached.
TEST(VirtualCard, ResponseDelay) {
  VirtualCard card(testProfile());
  card.setResponseDelay(40ms);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(card.process(hex(kSelectAid)), hex("9000"));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 40ms);
}

TEST(VirtualCard, ChallengeIsDeterministicPerSeed) {
  // Two cards with equal profiles must give the same first challenge, while a second one from the
  // same card must differ. The ten bytes are eight of challenge and two of status.
  VirtualCard a(testProfile()), b(testProfile());
  Bytes first = a.process(hex("00 86 00 00 08"));
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(swOf(first), 0x9000);
  EXPECT_EQ(b.process(hex("00 86 00 00 08")), first);
  EXPECT_NE(a.process(hex("00 86 00 00 08")), first);
  CardProfile other = testProfile();
  other.challengeSeed = 99;
  EXPECT_NE(VirtualCard(other).process(hex("00 86 00 00 08")), first);
}

TEST(VirtualCard, LogKeepsEveryApduInOrder) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  // Two bytes are too short to be a command, but they are logged like the others.
  card.process(hex("00 A4"));
  card.process(hex("00 B0 00 00 10"));
  EXPECT_EQ(card.apduLog(), (std::vector<Bytes>{hex(kSelectAid), hex("00 A4"), hex("00 B0 00 00 10")}));
  card.clearLog();
  EXPECT_TRUE(card.apduLog().empty());
}

// Changing the profile must also drop the verified PIN, or the new card would accept a TAC without
// its own PIN. The identity read then shows that the new data is in use.
TEST(VirtualCard, ReplaceProfileIsAnotherCard) {
  VirtualCard card(testProfile());
  card.process(hex(kSelectAid));
  card.process(hex(kVerify1234));
  CardProfile other = testProfile();
  other.identity = hex("11111111111111111111111111111111");
  card.replaceProfile(other);
  EXPECT_EQ(card.process(hex(kTac)), hex("6610"));
  EXPECT_EQ(card.process(hex("00 B0 00 00 10")), hex("11111111111111111111111111111111 9000"));
}

TEST(VirtualCard, ForcedAnswerOverridesCardLogic) {
  CardProfile p = testProfile();
  // The key is the instruction byte, the second byte of the command. No PIN was verified here, so
  // the card's own logic would have answered 6610.
  p.forcedAnswers[0xE2] = hex("6602");
  VirtualCard card(p);
  EXPECT_EQ(card.process(hex(kTac)), hex("6602"));
}

}  // namespace
}  // namespace vcard
