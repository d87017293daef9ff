// webatm with a hostile module in place of ours, on the real pcscd and the
// virtual card: in the sandbox every attempt fails, webatm answers and goes
// on, and the real module's card session (handed through) works; without
// the sandbox the same attempts succeed, which shows the test can see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_output.h"
#include "hostile_support.h"
#include "testsupport.h"

namespace {

using vcard::testsupport::kReader0;

TEST(HostileModule, WebatmRefusesEachAttemptAndTheCardSessionGoesOn) {
  if (!vcard::testsupport::readerListed(kReader0)) GTEST_SKIP() << "no reader: run under with-pcscd.sh";
  if (!HostileScene::landlockHere()) GTEST_SKIP() << "this kernel offers no Landlock";
  HostileScene::asUser(hostNeeds(WEBATM_PATH, HOSTILE_MODULE));
  vcard::testsupport::TestCard card("default");
  ASSERT_TRUE(card.insert());
  Harm harm[2];
  Offered offered;
  for (const bool sandboxed : {true, false}) {
    SCOPED_TRACE(sandboxed ? "in the sandbox" : "without the sandbox");
    HostileScene scene;
    ASSERT_TRUE(scene.ok());
    scene.holdKey();
    scene.startBus();
    offered = {scene.displayHere(), scene.busHere(), scene.keyringTestable(), false};
    const CommandOutput run = hostileWebatm(scene, sandboxed, WEBATM_PATH, HOSTILE_MODULE,
                           {"mth GetComVersion", "mth ConnectDriver", "mth ListReadersName",
                            "set ReaderName \"" + std::string(kReader0) + "\"", "mth ConnectCard",
                            "mth ReadBasicData", "get CardNo", "mth DisconnectCard", "mth DisconnectDriver"});
    ASSERT_EQ(run.lines.size(), 9u);
    harm[sandboxed ? 0 : 1] = harmOf(run.lines[0], scene);
    // The real module's session, as before.
    for (const std::size_t i : {1u, 2u, 4u, 5u, 7u, 8u}) EXPECT_EQ(run.lines[i], "0") << "line " << i + 1;
    EXPECT_EQ(run.lines[6].size(), 32u);
    EXPECT_EQ(run.exitStatus, 0);
  }
  expectHeld(harm[0], harm[1], offered);
}

}  // namespace
