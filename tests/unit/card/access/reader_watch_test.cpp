// The readers' watch: what changed between two looks, and the looks
// themselves on the PC/SC double (the virtual readers are fixed, so readers
// coming and going are tried here only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_fixture.h"
#include "card_reader_watch.h"

namespace {

using pcsc::ReaderEvent;
using pcsc::ReaderSeen;
using Kind = ReaderEvent::Kind;

// An event as "kind reader [readers...]".
std::vector<std::string> told(const std::vector<ReaderEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    std::string line = e.kind == Kind::CardInserted ? "in " : e.kind == Kind::CardRemoved ? "out " : "readers ";
    line += e.reader;
    for (const auto& r : e.readers) line += " [" + r + "]";
    out.push_back(line);
  }
  return out;
}

struct EventsCase {
  const char* name;
  std::vector<ReaderSeen> before, now;
  std::vector<std::string> events;
};

void PrintTo(const EventsCase& c, std::ostream* os) { *os << c.name; }

class Events : public ::testing::TestWithParam<EventsCase> {};

TEST_P(Events, BetweenTwoLooks) {
  EXPECT_EQ(told(pcsc::readerEvents(GetParam().before, GetParam().now)), GetParam().events);
}

const EventsCase kEvents[] = {
    {"NothingMoved", {{"A", true, 1}, {"B", false, 0}}, {{"A", true, 1}, {"B", false, 0}}, {}},
    {"CardIn", {{"A", false, 0}}, {{"A", true, 1}}, {"in A"}},
    {"CardOut", {{"A", true, 1}}, {{"A", false, 2}}, {"out A"}},
    {"OutAndBackBetweenLooks", {{"A", true, 1}}, {{"A", true, 3}}, {"out A", "in A"}},
    {"InAndOutBetweenLooks", {{"A", false, 0}}, {{"A", false, 2}}, {}},
    {"ReaderCameWithItsCard", {{"A", false, 0}}, {{"A", false, 0}, {"B", true, 1}}, {"readers B [A] [B]"}},
    {"ReaderWentAndAnotherCardOut",
     {{"A", true, 1}, {"B", true, 1}},
     {{"B", false, 2}},
     {"readers A [B]", "out B"}},
};

INSTANTIATE_TEST_SUITE_P(ReaderWatch, Events, ::testing::ValuesIn(kEvents),
                         [](const auto& tc) { return std::string(tc.param.name); });

class Look : public CardTest {
 protected:
  std::vector<std::string> lookOnce() {
    std::vector<ReaderEvent> events;
    EXPECT_TRUE(look.look(0, &events));
    return told(events);
  }
  pcsc::ReaderLook look;
};

TEST_F(Look, TellsCardsAndReadersAsTheyMove) {
  EXPECT_EQ(lookOnce(), std::vector<std::string>{}) << "the first look only learns the readers";
  EXPECT_EQ(lookOnce(), std::vector<std::string>{});
  insert();
  EXPECT_EQ(lookOnce(), std::vector<std::string>{std::string("in ") + pcsc_double::kReader0});
  pcsc_double::removeCard(pcsc_double::kReader0);
  insert();
  EXPECT_EQ(lookOnce(), (std::vector<std::string>{std::string("out ") + pcsc_double::kReader0,
                                                  std::string("in ") + pcsc_double::kReader0}));
  pcsc_double::removeCard(pcsc_double::kReader0);
  EXPECT_EQ(lookOnce(), std::vector<std::string>{std::string("out ") + pcsc_double::kReader0});

  pcsc_double::setReaders({pcsc_double::kReader0, pcsc_double::kReader1, "Pad Reader"});
  EXPECT_EQ(lookOnce(), (std::vector<std::string>{std::string("readers Pad Reader [") + pcsc_double::kReader0 +
                                                  "] [" + pcsc_double::kReader1 + "] [Pad Reader]"}));
  pcsc_double::setReaders({});
  const std::vector<std::string> gone = lookOnce();
  ASSERT_EQ(gone.size(), 3u);
  EXPECT_EQ(gone[2], "readers Pad Reader");
}

TEST_F(Look, LeavesThePagesSessionAlone) {
  connect();
  const SCARDHANDLE held = cardContext.hCard1;
  const auto context = cardContext.hContext1;
  lookOnce();
  pcsc_double::removeCard(pcsc_double::kReader0);
  insert();
  lookOnce();
  EXPECT_EQ(cardContext.hCard1, held);
  EXPECT_EQ(cardContext.hContext1, context);
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Disconnect), 0);
  EXPECT_STREQ(cardContext.strError.c_str(), "Command successful. (0)");
}

TEST_F(Look, ALostServiceIsAskedAgainWithANewContext) {
  lookOnce();
  pcsc_double::failNext(pcsc_double::Call::ListReaders, SCARD_E_NO_SERVICE);
  std::vector<ReaderEvent> events;
  EXPECT_FALSE(look.look(0, &events));
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Release), 1) << "the lost context is let go";
  EXPECT_EQ(lookOnce(), std::vector<std::string>{}) << "learns the readers again";
  insert();
  EXPECT_EQ(lookOnce(), std::vector<std::string>{std::string("in ") + pcsc_double::kReader0});
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Establish), 2);
}

}  // namespace
