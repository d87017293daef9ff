// After login, in the browser: the TAC log once the PIN was verified, and a
// number typed on the keypad window, whose real keys are clicked here with
// xdotool as a customer would.
#include <atomic>
#include <chrono>
#include <thread>

#include "browser_fixture.h"
#include "hex_bytes.h"
#include "card_facts.h"
#include "x_tools.h"

namespace {

using namespace browser_tier;

using test_support::hexOf;

// The keypad's content is 300 x 350 with its origin at the bottom left.
constexpr int kKeypadHeight = 350;
struct Point {
  int x, y;
};
Point keyCentre(int digit) { return {75 + 55 * (digit % 3) + 22, kKeypadHeight - (220 - 40 * (digit / 3)) - 15}; }
constexpr Point kConfirm{85 + 30, kKeypadHeight - 40 - 20};

TEST_F(BrowserCardTier, TacLogAfterVerifyPinAndDigitsClickedOnTheKeypad) {
  const int indexes[16] = {7, 998, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const bank_side::Session s = bank_side::makeSession(indexes, kHead, "BROWSER-INPT1");
  const vcard::CardProfile profile = card_->card().profile();
  const CardFacts f = cardFacts(profile);
  std::string login = f.cardNo;
  for (const std::string& a : f.accounts) login += a;
  login += s.sessionKey;
  const std::string typed = "4071";

  std::atomic<bool> windowSeen{false};
  std::thread customer([&] {
    const auto window = findWindow("輸入資料", 40);
    if (!window) return;
    windowSeen = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (char c : typed) {
      const Point p = keyCentre(c - '0');
      clickAt(window->x + p.x, window->y + p.y);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    clickAt(window->x + kConfirm.x, window->y + kConfirm.y);
  });
  const HostRun r = open({"https://webatm.bank.example/taclog-input.html" +
                          query({{"nono", s.nono},
                                 {"SessionKey", s.encryptedKey},
                                 {"tac", bank_side::mac(s.sessionKey, login)},
                                 {"pin", profile.pin},
                                 {"log0", hexOf(profile.tacLog[0])},
                                 {"log1", hexOf(profile.tacLog[1])},
                                 {"log2", hexOf(profile.tacLog[2])},
                                 {"typed", typed},
                                 {"valueTac", bank_side::mac(s.sessionKey, typed)}})},
                         60);
  customer.join();
  EXPECT_TRUE(windowSeen) << "no keypad window";
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
