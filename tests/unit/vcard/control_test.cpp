/*
 * Sends text commands to the controller and checks both its reply and the effect on the card. The
 * first test is one long session: pad settings, log, profile and leave-at commands change the same
 * card, so each step builds on those before it. The second feeds bad input, which must give an
 * error and leave the quit flag alone.
 */
#include "control.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vcard {
namespace {

using namespace std::chrono_literals;

TEST(Controller, CommandsReachTheCard) {
  VirtualCard card(blankProfile());
  VpcdLink link(card, 1);  // never inserted here
  Controller ctl(card, link);
  bool quit = false;
  // This form carries no PIN, so the result depends on what the pad is set to do.
  const Bytes padVerify = {0x80, 0x20, 0x00, 0x10};

  // The optional last number is a delay in milliseconds, measured below around the card's answer.
  EXPECT_EQ(ctl.run("pinpad 1234 20", &quit), "pinpad set\n");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(card.process(padVerify), (Bytes{0x90, 0x00}));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 20ms);
  EXPECT_EQ(ctl.run("pinpad-cancel", &quit), "pinpad set\n");
  EXPECT_EQ(card.process(padVerify), (Bytes{0x69, 0xF0}));
  EXPECT_EQ(ctl.run("pinpad-timeout", &quit), "pinpad set\n");
  EXPECT_EQ(card.process(padVerify), (Bytes{0x64, 0x00}));

  // Here the PIN travels in the command, two digits to a byte and filled up with FF to eight
  // bytes.
  const Bytes verify = {0x00, 0x20, 0x00, 0x10, 0x08, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes tac = {0x00, 0xE2, 0x10, 0x80, 0x01, 0x31, 0x00};
  // A new pad replaces the one that timed out; pinpad-confirm then changes only its answer to the
  // confirmation.
  EXPECT_EQ(ctl.run("pinpad 1234", &quit), "pinpad set\n");
  EXPECT_EQ(ctl.run("pinpad-confirm cancel 20", &quit), "pinpad confirm cancel\n");
  card.process(verify);
  // The clock is read again after VERIFY, so only the wait for the confirmation is measured.
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(card.process(tac), (Bytes{0x69, 0xF0}));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 20ms);
  EXPECT_EQ(ctl.run("pinpad-confirm timeout", &quit), "pinpad confirm timeout\n");
  EXPECT_EQ(card.process(tac), (Bytes{0x64, 0x00}));
  EXPECT_EQ(ctl.run("pinpad-confirm yes", &quit), "pinpad confirm yes\n");
  // The full answer is 19 bytes of data and two status bytes; a refusal is the status alone.
  EXPECT_EQ(card.process(tac).size(), 21u);
  EXPECT_EQ(ctl.run("pinpad-off", &quit), "pinpad off\n");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(ctl.run("pinpad-confirm yes", &quit).rfind("error: ", 0), 0u) << "no pad to confirm on";
  // Clears the earlier commands so that the log shows exactly one.
  card.clearLog();
  card.process(padVerify);

  EXPECT_EQ(ctl.run("log", &quit), "80 20 00 10\nend of log\n");
  EXPECT_EQ(ctl.run("clear-log", &quit), "log cleared\n");
  EXPECT_EQ(ctl.run("log", &quit), "end of log\n");

  // The path is joined by the compiler, so VCARD_PROFILE_DIR has to be a string literal.
  EXPECT_EQ(ctl.run("profile " VCARD_PROFILE_DIR "/other.conf", &quit),
            "profile " VCARD_PROFILE_DIR "/other.conf loaded\n");
  EXPECT_EQ(card.profile().pin, "5678");
  EXPECT_EQ(ctl.run("status", &quit), "removed, PIN tries left 3\n");

  // The reader asks before each command; the card goes at the second, once.
  EXPECT_EQ(ctl.run("leave-at 2", &quit), "leaves at command 2\n");
  EXPECT_FALSE(card.leavesNow());
  EXPECT_TRUE(card.leavesNow());
  EXPECT_FALSE(card.leavesNow());
  EXPECT_EQ(ctl.run("leave-at 1", &quit), "leaves at command 1\n");
  // Zero cancels the pending departure; otherwise the next question would be answered with true.
  EXPECT_EQ(ctl.run("leave-at 0", &quit), "stays in\n");
  EXPECT_FALSE(card.leavesNow());
  EXPECT_FALSE(quit);
}

TEST(Controller, RefusesBadInput) {
  VirtualCard card(blankProfile());
  VpcdLink link(card, 1);
  Controller ctl(card, link);
  bool quit = false;
  // A pad is set first so that the pinpad-confirm lines fail for their arguments and not for want
  // of a pad.
  ctl.run("pinpad 1234", &quit);
  for (const char* line : {"slow", "slow -5", "pinpad", "pinpad 1234 soon", "profile /nonexistent.conf",
                           "frobnicate", "insert", "pinpad-confirm", "pinpad-confirm maybe", "pinpad-confirm yes soon",
                           "leave-at", "leave-at -1", "leave-at soon"}) {
    EXPECT_EQ(ctl.run(line, &quit).rfind("error: ", 0), 0u) << line;
  }
  // An empty line is no error: it gets an empty reply.
  EXPECT_EQ(ctl.run("", &quit), "");
  EXPECT_FALSE(quit);
  ctl.run("quit", &quit);
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace vcard
