// The bridge host with a hostile module in place of ours, spoken to over its
// pipes as the browser does (a 32-bit length, then JSON), on the real pcscd
// and the virtual card: in the sandbox every attempt fails, the page gets
// the module's error and the host serves the page's next calls with the
// real module; without the sandbox the same attempts succeed.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge_pipes.h"
#include "hostile_support.h"
#include "testsupport.h"

namespace {

using nlohmann::json;
using vcard::testsupport::kReader0;

TEST(HostileModule, BridgeHostRefusesEachAttemptAndThePageGoesOn) {
  if (!vcard::testsupport::readerListed(kReader0)) GTEST_SKIP() << "no reader: run under with-pcscd.sh";
  if (!HostileScene::landlockHere()) GTEST_SKIP() << "this kernel offers no Landlock";
  signal(SIGPIPE, SIG_IGN);
  HostileScene::asUser(hostNeeds(BRIDGE_HOST_PATH, HOSTILE_MODULE));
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
    std::vector<std::string> env = scene.variables(sandboxed);
    env.push_back(std::string("KELWEBATM_MODULE=") + HOSTILE_MODULE);
    BridgeHost host({BRIDGE_HOST_PATH, "chrome-extension://test/"}, env, scene.terminalPath());
    const json ready = host.ask({{"open", {{"origin", "https://webatm.bank.example"}}}});
    ASSERT_TRUE(ready.contains("ready")) << ready.dump();
    const json answer = host.ask({{"id", 1}, {"call", "GetComVersion"}});
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["error"].value("name", ""), "refused");
    const std::string message = answer["error"].value("message", "");
    harm[sandboxed ? 0 : 1] = harmOf(message, scene);
    // The real module's session, as before.
    for (const char* method : {"ConnectDriver", "ListReadersName"})
      EXPECT_EQ(host.ask({{"id", method}, {"call", method}}), json({{"id", method}, {"value", 0}}));
    EXPECT_EQ(host.ask({{"id", 2}, {"set", "ReaderName"}, {"value", kReader0}}), json({{"id", 2}, {"value", nullptr}}));
    for (const char* method : {"ConnectCard", "ReadBasicData"})
      EXPECT_EQ(host.ask({{"id", method}, {"call", method}}), json({{"id", method}, {"value", 0}}));
    const json cardNo = host.ask({{"id", 3}, {"get", "CardNo"}});
    ASSERT_TRUE(cardNo.contains("value") && cardNo["value"].is_string()) << cardNo.dump();
    EXPECT_EQ(cardNo["value"].get<std::string>().size(), 32u);
    EXPECT_EQ(host.ask({{"id", 4}, {"call", "DisconnectCard"}}), json({{"id", 4}, {"value", 0}}));
    EXPECT_EQ(host.end(), 0);
  }
  expectHeld(harm[0], harm[1], offered);
}

}  // namespace
