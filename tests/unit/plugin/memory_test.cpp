// Many calls through the class operations leave the browser's memory as it was:
// every text the module hands over is freed by the browser side, and every
// work copy the module takes it gives back.
#include "plugin_fixture.h"

namespace {

using MemoryTest = PluginTest;

TEST_F(MemoryTest, HundredThousandCallsAndReadsLeaveMemoryFlat) {
  const auto baselineLive = fake::memory().live.size();
  fake::resetCounters();
  for (int i = 0; i < 100000; ++i) {
    switch (i % 8) {
      case 0: ASSERT_EQ(call("GetComVersion").text, "1,0,0,2"); break;
      case 1: ASSERT_EQ(call("SetReaderType", {text(i % 16 == 1 ? "2" : "9")}).type, NPVariantType_Int32); break;
      case 2: ASSERT_TRUE(call("VerifyPIN", {text("1234")}).ok); break;
      case 3: ASSERT_FALSE(get("ErrorInfo").text.empty()); break;
      case 4: ASSERT_EQ(get("AccountNo0").text, "0000000000000000"); break;
      case 5: ASSERT_TRUE(get("ReaderType").ok); break;
      case 6: ASSERT_TRUE(set("Amount", std::string("1500"))); break;
      case 7: ASSERT_TRUE(set("ReaderName", std::string("Virtual PCD 00 00"))); break;
    }
  }
  EXPECT_EQ(fake::memory().live.size(), baselineLive);
  EXPECT_EQ(fake::memory().allocations, fake::memory().releases);
  EXPECT_GE(fake::memory().allocations, 100000 * 7 / 8) << "the texts must come from the browser's allocator";
}

}  // namespace
