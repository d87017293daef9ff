// The virtual card through the real pcscd and vpcd, with raw SCard* calls.
// Run under devkit/services/with-pcscd.sh.
#include <gtest/gtest.h>
#include <winscard.h>

#include <chrono>

#include "hex_bytes.h"

#include "testsupport.h"

namespace vcard::testsupport {
namespace {

using namespace std::chrono_literals;

Bytes hex(const std::string& text) { return test_support::bytesOf(text); }

// The fifth byte counts the data after it: 08 for the eight bytes of the application identifier.
const Bytes kSelectAid = hex("00 A4 04 00 08 A0 00 00 01 72 95 00 01");
const Bytes kSelect1001 = hex("00 A4 02 00 02 10 01");
// The last byte asks for 10 hex, 16 bytes, so a good answer is 18 bytes long with its status word.
const Bytes kReadBinary = hex("00 B0 00 00 10");
// The PIN goes two digits to a byte, 12 34, and FF fills the field up to its eight bytes.
const Bytes kVerify1234 = hex("00 20 00 10 08 12 34 FF FF FF FF FF FF");
const Bytes kTac = hex("00 E2 10 80 04 31 32 33 34 00");

class VpcdCard : public ::testing::Test {
 protected:
  // A skip here leaves ctx_ and handle_ at zero. The test body does not run, but TearDown still
  // does and finds nothing to release.
  void SetUp() override {
    if (!readerListed(kReader0))
      GTEST_SKIP() << "no reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx_), SCARD_S_SUCCESS);
  }
  void TearDown() override {
    // The handle goes before the context it was opened in. SCARD_LEAVE_CARD means that closing
    // does not reset the card.
    if (handle_) SCardDisconnect(handle_, SCARD_LEAVE_CARD);
    if (ctx_) SCardReleaseContext(ctx_);
  }

  // T1 is the only protocol offered, so a card that cannot speak it fails here. The handle is kept
  // in handle_, where transmit() and TearDown find it.
  LONG connect(const std::string& reader) {
    DWORD proto = 0;
    LONG rv = SCardConnect(ctx_, reader.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, &handle_, &proto);
    protocol_ = proto;
    return rv;
  }

  // The response, or the PC/SC code in *rv.
  Bytes transmit(const Bytes& apdu, LONG* rv = nullptr) {
    // Room for the longest short answer: 256 data bytes and the two status bytes.
    uint8_t buf[258];
    DWORD len = sizeof buf;
    LONG r = SCardTransmit(handle_, SCARD_PCI_T1, apdu.data(), apdu.size(), nullptr, buf, &len);
    if (rv) *rv = r;
    // Empty means that the exchange itself failed. A refusal by the card, such as 6A82, is a
    // successful exchange and comes back as its two bytes.
    if (r != SCARD_S_SUCCESS) return {};
    return Bytes(buf, buf + len);
  }

  SCARDCONTEXT ctx_ = 0;
  SCARDHANDLE handle_ = 0;
  DWORD protocol_ = 0;
};

TEST_F(VpcdCard, BothReadersListed) {
  EXPECT_TRUE(readerListed(kReader0));
  EXPECT_TRUE(readerListed(kReader1));
}

TEST_F(VpcdCard, InsertAndRemoveAreSeenInEitherReader) {
  for (uint16_t port : {kVpcdPort0, kVpcdPort1}) {
    TestCard card("default", port);
    ASSERT_TRUE(card.insert()) << card.readerName();
    EXPECT_TRUE(card.link().inserted());
    EXPECT_TRUE(card.remove()) << card.readerName();
    EXPECT_FALSE(waitForCard(card.readerName(), true, 0ms)) << "absent right after the removal was seen";
  }
}

TEST_F(VpcdCard, ConnectsT1ExclusiveAndExchanges) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  EXPECT_EQ(protocol_, static_cast<DWORD>(SCARD_PROTOCOL_T1));

  uint8_t atr[MAX_ATR_SIZE];
  DWORD atrLen = sizeof atr;
  DWORD state = 0, proto = 0;
  ASSERT_EQ(SCardStatus(handle_, nullptr, nullptr, &state, &proto, atr, &atrLen), SCARD_S_SUCCESS);
  // The ATR as pcscd reports it must be, byte for byte, the one the virtual card holds.
  EXPECT_EQ(Bytes(atr, atr + atrLen), card.card().atr());

  SCARDHANDLE second = 0;
  DWORD p2 = 0;
  // The second connection asks only to share, and still fails because the first is exclusive. No
  // handle is opened, so there is none to close.
  EXPECT_EQ(SCardConnect(ctx_, kReader0, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &second, &p2), SCARD_E_SHARING_VIOLATION)
      << "exclusive means exclusive";

  EXPECT_EQ(transmit(kSelectAid), hex("9000"));
  EXPECT_EQ(transmit(kSelect1001), hex("9000"));
  // The expected answer is the profile's identity followed by the status word 90 00.
  Bytes id = card.card().profile().identity;
  id.push_back(0x90);
  id.push_back(0x00);
  EXPECT_EQ(transmit(kReadBinary), id);
}

TEST_F(VpcdCard, ExchangesAreFast) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  constexpr int kRounds = 50;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) ASSERT_EQ(transmit(kReadBinary).size(), 18u);
  // This is the mean: 50 rounds must stay under 500 ms in total, where 40 ms each would take 2 s.
  auto each = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / kRounds;
  RecordProperty("exchange_us", static_cast<int>(each.count()));
  // A delayed ACK on the vpcd socket would cost ~40 ms per exchange.
  EXPECT_LT(each, 10ms) << each.count() << " us per exchange";
}

TEST_F(VpcdCard, PulledCardMidSessionIsReportedRemoved) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  ASSERT_EQ(transmit(kSelectAid), hex("9000"));
  ASSERT_TRUE(card.remove());
  LONG rv = 0;
  // The code is fetched through rv because the empty answer alone does not tell a removed card
  // from another failure.
  transmit(kReadBinary, &rv);
  EXPECT_EQ(rv, SCARD_W_REMOVED_CARD);
  // A new card in the same reader needs a new connection.
  ASSERT_TRUE(card.insert());
  // connect() writes over handle_, so the old handle is closed first. Zeroing it keeps TearDown
  // from closing it a second time if a later step fails.
  SCardDisconnect(handle_, SCARD_LEAVE_CARD);
  handle_ = 0;
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  EXPECT_EQ(transmit(kSelectAid), hex("9000"));
}

TEST_F(VpcdCard, LogShowsTheApdusInOrder) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  // Cleared after connecting, so the log is compared from the first command below. The answers are
  // ignored: a command the card refuses must be logged too.
  card.card().clearLog();
  const std::vector<Bytes> sent = {kSelectAid, kSelect1001, hex("00 B2 01 04 00"), kReadBinary, hex("00 CA 00 00 00")};
  for (const auto& apdu : sent) transmit(apdu);
  EXPECT_EQ(card.card().apduLog(), sent);
}

TEST_F(VpcdCard, ResetClearsTheVerifiedPin) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  transmit(kSelectAid);
  ASSERT_EQ(transmit(kVerify1234), hex("9000"));
  // 21 bytes are 19 of data and the status word: with the PIN verified the card does the work.
  EXPECT_EQ(transmit(kTac).size(), 21u);
  DWORD proto = 0;
  // The card is reset but handle_ stays in use. The application is then selected again, so that
  // what the last command lacks is the PIN and not the selection.
  ASSERT_EQ(SCardReconnect(handle_, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, SCARD_RESET_CARD, &proto), SCARD_S_SUCCESS);
  transmit(kSelectAid);
  EXPECT_EQ(transmit(kTac), hex("6610"));
}

TEST_F(VpcdCard, StalledCardAnswersLate) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  card.link().stall(300ms);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(transmit(kSelectAid), hex("9000"));
  // The bound leaves 50 ms of slack under the 300 ms stall, since the clock starts only after
  // stall() has returned.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
}

TEST_F(VpcdCard, PinPadDelayHoldsTheExchange) {
  TestCard card("default");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  transmit(kSelectAid);
  PinPad pad;
  pad.typedPin = "1234";
  pad.delay = 200ms;
  card.card().setPinPad(pad);
  auto t0 = std::chrono::steady_clock::now();
  // The command is four header bytes with no PIN in it: the digits come from the pad's typedPin,
  // set before the exchange.
  EXPECT_EQ(transmit(hex("80 20 00 10")), hex("9000"));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 200ms);
}

TEST_F(VpcdCard, NoApplicationCard) {
  TestCard card("noapp");
  ASSERT_TRUE(card.insert());
  ASSERT_EQ(connect(kReader0), SCARD_S_SUCCESS);
  // The connection and the exchange succeed without the application. The refusal is the card's own
  // status word, 6A82, file not found.
  EXPECT_EQ(transmit(kSelectAid), hex("6A82"));
}

}  // namespace
}  // namespace vcard::testsupport
