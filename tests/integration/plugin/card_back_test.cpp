// The customer pulls the card during a session and puts it back; the page
// calls only ConnectCard, as the reference tells it to: 5013 while the card
// is out, 0 once it is back, and a live connection still answers 5014. The
// page's own ConnectCard (the method table's row), and MainFun's, which lets
// go of the connection before it connects.
#include "page_session.h"

namespace page_test {
namespace {

// ConnectCard as the plug-in's page calls it: its row of the method table.
std::string connectCardOfThePage() {
  for (const auto& row : kMethods)
    if (row.page && std::string(row.page) == "ConnectCard") return std::to_string(np::runMethod(row.run, nullptr));
  return "<no ConnectCard row>";
}

using CardBack = PageSession;

TEST_F(CardBack, PageConnectCardAnswersNoCardWhileOutAndConnectsOnceBack) {
  EXPECT_EQ(connectCardOfThePage(), "5014") << "a live connection stays locked";
  ASSERT_TRUE(card->remove());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(connectCardOfThePage(), "5013") << get("ErrorInfo");
  ASSERT_TRUE(card->insert());
  EXPECT_EQ(connectCardOfThePage(), "0") << get("ErrorInfo");
  EXPECT_EQ(page({"mth", "ReadBasicData"}), "0") << get("ErrorInfo");
  EXPECT_EQ(connectCardOfThePage(), "5014");
}

TEST_F(CardBack, PutBackBeforeTheNextConnectCard) {
  ASSERT_TRUE(card->remove());
  ASSERT_TRUE(card->insert());
  EXPECT_EQ(connectCardOfThePage(), "0") << get("ErrorInfo");
  EXPECT_EQ(page({"mth", "ReadBasicData"}), "0") << get("ErrorInfo");
}

TEST_F(CardBack, CommandVectorConnectCardAsBefore) {
  EXPECT_EQ(page({"mth", "ConnectCard"}), "0") << "it lets go of the first connection";
  ASSERT_TRUE(card->remove());
  EXPECT_EQ(page({"mth", "ConnectCard"}), "5013");
  ASSERT_TRUE(card->insert());
  EXPECT_EQ(page({"mth", "ConnectCard"}), "0") << get("ErrorInfo");
}

}  // namespace
}  // namespace page_test
