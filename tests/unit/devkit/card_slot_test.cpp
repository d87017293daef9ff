// The virtual reader's slot against the virtual card's link, over a real unix
// socket and no pcscd: insertion, power and ATR, a command's answer, removal
// noticed both while idle and by a command, and the socket's mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "card_profile.h"
#include "card_slot.h"
#include "temp_folder.h"
#include "virtual_card.h"
#include "vpcd_link.h"

namespace {

bool presentWithin(ifdvcard::CardSlot& slot, bool want) {
  for (int i = 0; i < 200; ++i) {
    if (slot.present() == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(CardSlot, TheCardGoesInAnswersAndLeaves) {
  const TempFolder folder("card-slot");
  ASSERT_TRUE(folder.ok());
  const std::string path = (folder.path() / "reader0.sock").string();
  ifdvcard::CardSlot slot;
  ASSERT_TRUE(slot.open(path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(slot.present());

  auto profile = vcard::loadProfile(std::string(VCARD_PROFILE_DIR) + "/default.conf");
  ASSERT_TRUE(profile);
  vcard::VirtualCard card(*profile);
  vcard::VpcdLink link(card, vcard::UnixSocket{path});
  std::string error;
  // The card is in once the reader has asked it something: here, the power.
  auto inserted = std::async(std::launch::async, [&] { return link.insert(&error); });
  ASSERT_TRUE(presentWithin(slot, true));

  std::vector<uint8_t> atr;
  ASSERT_TRUE(slot.power(ifdvcard::kPowerOn, &atr));
  ASSERT_TRUE(inserted.get()) << error;
  EXPECT_EQ(atr, card.atr());
  EXPECT_EQ(slot.atr(), card.atr());

  // SELECT of the master file: the card's own answer comes back whole.
  const std::vector<uint8_t> select = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  vcard::VirtualCard oracle(*profile);
  const auto expected = oracle.process(select);
  uint8_t answer[258];
  size_t got = 0;
  ASSERT_TRUE(slot.exchange(select.data(), select.size(), answer, sizeof answer, &got));
  EXPECT_EQ(std::vector<uint8_t>(answer, answer + got), expected);
  // An answer bigger than the caller's buffer is refused, not cut.
  EXPECT_FALSE(slot.exchange(select.data(), select.size(), answer, 1, &got));
  EXPECT_EQ(got, 0u);

  link.remove();
  EXPECT_TRUE(presentWithin(slot, false));
  EXPECT_TRUE(slot.atr().empty());
  EXPECT_FALSE(slot.exchange(select.data(), select.size(), answer, sizeof answer, &got));

  // Back in, then pulled out with a command on its way.
  inserted = std::async(std::launch::async, [&] { return link.insert(&error); });
  ASSERT_TRUE(presentWithin(slot, true));
  ASSERT_TRUE(slot.power(ifdvcard::kPowerOn, &atr));
  ASSERT_TRUE(inserted.get()) << error;
  link.remove();
  EXPECT_FALSE(slot.exchange(select.data(), select.size(), answer, sizeof answer, &got));
  EXPECT_FALSE(slot.present());

  slot.close();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CardSlot, RefusesAPathThatIsNoPlaceForASocket) {
  const TempFolder folder("card-slot");
  ASSERT_TRUE(folder.ok());
  ifdvcard::CardSlot slot;
  EXPECT_FALSE(slot.open((folder.path() / std::string(120, 'x')).string()));
  EXPECT_FALSE(slot.open((folder.path() / "missing" / "reader0.sock").string()));
  EXPECT_FALSE(slot.open(""));
}

}  // namespace
