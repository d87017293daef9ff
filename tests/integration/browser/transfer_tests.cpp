// The road of one transfer in the browser: the page hands over the session
// and the transfer's data, calls DoTransferTAC, and checks the card's and the
// seals' values against this test's bank side. The customer is played here:
// on a PIN-pad reader the virtual card's pad types the PIN and confirms; on
// an ordinary reader the card is pulled out and put back, and the window's
// real confirm button is clicked with xdotool.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "browser_fixture.h"
#include "hex_bytes.h"
#include "virtual_card.h"
#include "x_tools.h"

namespace {

using namespace browser_tier;

const char* const kWindowTitle = "轉出資料確認";

using test_support::hexOf;

class BrowserTransfer : public BrowserCardTier {
 protected:
  // The page's query: the session, the transfer's data, and the values the
  // bank expects back from this card.
  std::string transferUrl(const std::string& readerType, const std::string& pcode, const std::string& pin) {
    const int indexes[16] = {3, 998, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
    const bank_side::Session s = bank_side::makeSession(indexes, kHead, "BROWSER-XFER1");
    const std::string amount = "1500", amount14 = "00000000150000";
    const std::string fdId = "12345678", fdChk = "87654321", when = "20240501093000";
    const std::string inBank = "00800000", inAccount = "0080444455556666", account = "0050123456789012";
    const std::string data = pcode + amount14 + fdId + fdChk + when + inAccount + account;
    const vcard::CardProfile profile = card_->card().profile();
    const std::string tac = hexOf(vcard::VirtualCard::tac(profile.tacKey, vcard::Bytes(data.begin(), data.end())));
    char seq[9];
    std::snprintf(seq, sizeof seq, "%08u", profile.iccSeqNo);
    return "https://webatm.bank.example/transfer.html" +
           query({{"readerType", readerType}, {"pin", pin}, {"nono", s.nono}, {"SessionKey", s.encryptedKey},
                  {"PCode", pcode}, {"Amount", amount}, {"FdId", fdId}, {"FdChkCode", fdChk},
                  {"ServerDateTime", when}, {"InBankNo", inBank}, {"InAccountNo", inAccount},
                  {"AccountNo", account}, {"tac", tac}, {"seq", seq},
                  {"encAccount", bank_side::mac(s.sessionKey, account)},
                  {"sessionTac", bank_side::mac(s.sessionKey, s.sessionKey)}});
  }
};

TEST_F(BrowserTransfer, PinPadReaderTakesThePinAndTheConfirmationOnItsOwnKeys) {
  vcard::PinPad pad;
  pad.typedPin = card_->card().profile().pin;
  pad.delay = std::chrono::milliseconds(300);
  pad.confirmDelay = std::chrono::milliseconds(300);
  card_->card().setPinPad(pad);
  card_->card().clearLog();
  // A code outside the short-window codes: the window with the transfer's details.
  const HostRun r = open({transferUrl("2", "2500", "")}, 40);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(card_->card().padLog(), (std::vector<vcard::PadStep>{vcard::PadStep::Pin, vcard::PadStep::Confirm}));
}

// The reader gives up waiting (64 00), for the PIN or for the confirmation:
// the customer's timeout, 5037, and nothing sealed.
struct PadTimeoutCase {
  const char* name;
  const char* readerType;
  const char* pcode;
  vcard::PinPad::Outcome pin;
  vcard::PinPad::Answer confirmation;
};

class BrowserPadTimeout : public BrowserTransfer, public ::testing::WithParamInterface<PadTimeoutCase> {};

TEST_P(BrowserPadTimeout, AnswersTheCustomersTimeout) {
  const PadTimeoutCase& c = GetParam();
  vcard::PinPad pad;
  pad.outcome = c.pin;
  pad.typedPin = card_->card().profile().pin;
  pad.delay = std::chrono::milliseconds(300);
  pad.confirmation = c.confirmation;
  pad.confirmDelay = std::chrono::milliseconds(300);
  card_->card().setPinPad(pad);
  const std::string pin = std::string(c.readerType) == "3" ? card_->card().profile().pin : "";
  const HostRun r = open({transferUrl(c.readerType, c.pcode, pin) +
                          query({{"status", "5037"}, {"message", "User confirm time out (2nd gen reader input pin). (5037)"}})
                              .replace(0, 1, "&")},
                         40);
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, BrowserPadTimeout,
    ::testing::Values(
        PadTimeoutCase{"NoPinOnTheDetailedWindow", "2", "2500", vcard::PinPad::Outcome::Timeout,
                       vcard::PinPad::Answer::Confirm},
        PadTimeoutCase{"NoConfirmationOnTheShortWindow", "2", "2521", vcard::PinPad::Outcome::Typed,
                       vcard::PinPad::Answer::Timeout},
        PadTimeoutCase{"SecondKindNoConfirmation", "3", "2500", vcard::PinPad::Outcome::Typed,
                       vcard::PinPad::Answer::Timeout}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(BrowserTransfer, OrdinaryReaderConfirmedInTheWindowAfterTheCardWasPulledAndPutBack) {
  std::atomic<bool> windowSeen{false}, cardMoved{false}, windowClosed{false};
  std::thread customer([&] {
    const auto window = findWindow(kWindowTitle, 30);
    if (!window) return;
    windowSeen = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Out for longer than one of the window's one-second ticks, so that the
    // window sees it go, as it sees a person's hand.
    if (!card_->remove()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!card_->insert()) return;
    cardMoved = true;
    // The confirm button (90, 95, 50, 30 in the 300 x 250 content) is enabled
    // by the next tick; a click before that does nothing.
    const int x = window->x + 90 + 25, y = window->y + 250 - 95 - 15;
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      clickAt(x, y);
      if (!findWindow(kWindowTitle, 0.3)) {
        windowClosed = true;
        return;
      }
    }
  });
  const HostRun r = open({transferUrl("1", "2500", card_->card().profile().pin)}, 60);
  customer.join();
  EXPECT_TRUE(windowSeen) << "no window titled " << kWindowTitle;
  EXPECT_TRUE(cardMoved);
  EXPECT_TRUE(windowClosed) << "the confirm button did not close the window";
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
