// MainFun called directly, on the PC/SC double and a virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "card_context.h"
#include "clock.h"
#include "expected_names.h"
#include "main_fun.h"
#include "method_table.h"
#include "pcsc_double.h"
#include "property_table.h"
#include "virtual_card.h"

namespace {

// Fills the output buffer before a call. An empty answer begins with a zero byte, so this value
// tells "answered with nothing" from "did not answer".
constexpr char kUntouched = '\x7f';

// One recorded wait. connectsBefore places it among the connection attempts: 0 means before the
// first, 1 between the first and the second.
struct Sleep {
  unsigned seconds;
  int connectsBefore;
};
std::vector<Sleep> g_sleeps;
// The one clock, recording each wait with the connections made before it.
class RecordingClock final : public clocks::Clock {
 public:
  double now() override { return now_; }
  // Returns at once and only moves the virtual time on. The cast drops fractions, so a wait of 1.5
  // would be recorded as 1.
  void sleepFor(double seconds) override {
    now_ += seconds;
    g_sleeps.push_back({static_cast<unsigned>(seconds), pcsc_double::calls(pcsc_double::Call::Connect)});
  }

 private:
  double now_ = 0;
};
// A global, so the pointer given to useClock stays valid through each test. Its time is not set
// back between tests; only the list of waits is cleared.
RecordingClock g_clock;

class MainFunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cardContext.reset();
    pcsc_double::reset();
    g_sleeps.clear();
    clocks::useClock(&g_clock);
  }
  void TearDown() override {
    clocks::useClock(nullptr);
    pcsc_double::reset();
  }

  // Runs one vector (the closing entry added) and returns the output buffer as
  // text, or "<nothing>" when MainFun did not write into it.
  std::string run(std::vector<std::string> words) {
    // The added empty entry is counted in argc: {"get", "ReaderType"} reaches MainFun as 3
    // entries.
    words.emplace_back();
    std::vector<char*> argv;
    // The pointers are taken after the last word was added, because growing the vector could move
    // the strings.
    for (auto& w : words) argv.push_back(w.data());
    std::memset(out, kUntouched, sizeof out);
    // MainFun must return 0 even when it does not know the name; the outcome is found only in the
    // buffer.
    EXPECT_EQ(MainFun(argv.data(), static_cast<int>(argv.size()), out), 0);
    for (std::size_t i = kMainFunOutputSize; i < sizeof out; ++i) EXPECT_EQ(out[i], kUntouched) << "past 1024";
    if (out[0] == kUntouched) return "<nothing>";
    // The bounded length keeps an answer without a terminator from being read into the guard
    // bytes.
    return std::string(out, strnlen(out, kMainFunOutputSize));
  }

  // The 64 bytes beyond the allowed size are a guard area that run() checks after each call.
  char out[kMainFunOutputSize + 64];
};

TEST_F(MainFunTest, Answers) {
  struct Case {
    std::vector<std::string> vector;
    const char* answer;
  };
  const Case cases[] = {
      {{"mth", "GetComVersion"}, "1,0,0,2"},
      {{"get", "ReaderType"}, "1"},
      {{"mth", "SetReaderType", "3"}, "0"},
      {{"get", "ReaderType"}, "3"},
      {{"mth", "SetReaderType", "5"}, "5042"},
      {{"get", "ErrorInfo"}, "ReaderType is not valid. (5042)"},
      {{"set", "Amount", "1500"}, "0"},
      {{"get", "ErrorInfo"}, "ReaderType is not valid. (5042)"},  // a set converts nothing
      {{"set", "ID", "A123456789"}, "0"},
      {{"get", "ID"}, "A123456789      "},
      {{"set", "custId", "X"}, "0"},
      {{"get", "custId"}, "<nothing>"},
      {{"get", "ID"}, "A123456789      "},
      {{"mth", "DoNBTransferTAC", "1234"}, "<nothing>"},
      {{"mth", "getcomversion"}, "<nothing>"},
      {{"run", "GetComVersion"}, "<nothing>"},
      {{"set", "NoSuchName", "1"}, "0"},
      {{"get", "AccountNo0"}, "0000000000000000"},
      {{"get", "AuthInBankNo7"}, "00000000"},
      {{"get", "ReaderInsert"}, "N"},
      {{"get", "shSW12"}, ""},
      {{"set", "ApplyType", "-4"}, "0"},
      {{"get", "ApplyType"}, "0"},
      {{"set", "ReaderType", "7"}, "0"},
      {{"get", "ReaderType"}, "7"},
      {{"set", "ReaderType", "2x"}, "0"},
      {{"set", "ReaderType", ""}, "0"},
      {{"set", "ReaderType", "99999999999"}, "0"},
      {{"get", "ReaderType"}, "7"},
      {{"set", "ReaderType"}, "0"},
      {{"get", "ReaderType"}, "7"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.vector) shown += w + " ";
    EXPECT_EQ(run(c.vector), c.answer) << shown;
  }
  EXPECT_EQ(cardContext.ApplyType, -4);
  EXPECT_EQ(cardContext.Amount.view(), "00000000150000");
}

TEST_F(MainFunTest, KnowsExactlyItsOwnNames) {
  std::set<std::pair<std::string, uint32_t>> listedMethods, tabledMethods;
  for (const auto& m : expected::kVectorMethods) {
    listedMethods.insert({m.name, m.args});
    // One argument short is refused, which also shows that the name is known.
    if (m.args == 0) continue;
    std::vector<std::string> shortBy1{"mth", m.name};
    // Leaves the vector one argument short: ChangePIN takes 2, so 1 + 2 = 3 words remain, "mth",
    // the name and a single "1".
    shortBy1.resize(1 + m.args, "1");
    EXPECT_EQ(run(shortBy1), std::to_string(static_cast<int32_t>(0x80100004))) << m.name;
  }
  for (const auto& row : kMethods)
    if (row.vector) tabledMethods.insert({row.vector, row.argCount});
  EXPECT_EQ(tabledMethods, listedMethods);

  std::set<std::string> listedGets, tabledGets, listedSets, tabledSets;
  for (const char* name : expected::kVectorGets) {
    listedGets.insert(name);
    EXPECT_NE(run({"get", name}), "<nothing>") << name;
  }
  for (const char* name : expected::kVectorSets) {
    listedSets.insert(name);
    // An unknown name would answer "0" too, so this proves only that no listed name fails; the
    // comparison of tabledSets below proves that the names are known.
    EXPECT_EQ(run({"set", name, "1"}), "0") << name;
  }
  for (const auto& row : kProperties) {
    if (row.vector & kRead) tabledGets.insert(row.vector_name());
    if (row.vector & kWrite) tabledSets.insert(row.vector_name());
  }
  EXPECT_EQ(tabledGets, listedGets);
  EXPECT_EQ(tabledSets, listedSets);
  // custId belongs to the page only, EncTAC2 is in none of the lists, and the others can be set
  // but must not be readable.
  for (const char* name : {"custId", "PCode", "Amount", "SessionKey", "nono", "DispTitle", "aPIN", "EncTAC2"})
    EXPECT_EQ(run({"get", name}), "<nothing>") << name;
  // Methods of the page only. Four arguments satisfy even DoApplyTAC, so the silence cannot come
  // from a short vector.
  for (const char* name : {"DoNBTransferTAC", "SetCardActive", "SetPinActive", "SetCardData", "DoApplyTAC"})
    EXPECT_EQ(run({"mth", name, "1", "2", "3", "4"}), "<nothing>") << name;
}

TEST_F(MainFunTest, EveryNameReachesItsOperation) {
  // No name answers "not supported" for want of its operation.
  for (const auto& row : kMethods) {
    if (!row.vector || row.answer != MethodAnswer::Status) continue;
    std::vector<std::string> vector{"mth", row.vector};
    // Here the vector is complete: "mth", the name and argCount arguments, each "1234". The
    // operation may still fail, for instance for lack of a card, but not with this code.
    vector.resize(2 + row.argCount, "1234");
    EXPECT_NE(run(vector), std::to_string(static_cast<int32_t>(0x8010001F))) << row.vector;
  }
}

TEST_F(MainFunTest, SetsTheFieldsThatHaveNoProperty) {
  run({"set", "DispTitle", "Title"});
  run({"set", "TransactionType", "01"});
  run({"set", "ApplyKind", std::string(200, 'k')});
  run({"set", "AccountNo", "0123456789012345"});
  EXPECT_EQ(cardContext.DispTitle.view(), "Title");
  EXPECT_EQ(cardContext.TransactionType.view(), "01");
  // A text of 200 characters is too long for the field and is dropped whole, not cut to fit.
  EXPECT_TRUE(cardContext.ApplyKind.empty());
  // The name AccountNo fills TxnAccountNo.
  EXPECT_EQ(cardContext.TxnAccountNo.view(), "0123456789012345");
  // EncTAC can be read but not set through MainFun, so the test writes the field directly.
  cardContext.EncTAC.set("ABCD");
  EXPECT_EQ(run({"get", "EncTAC"}), "ABCD");
}

// A set of the key index without a value, or with no index, wipes the key held before.
TEST_F(MainFunTest, EverySetOfTheKeyIndexReplacesTheMasterKey) {
  for (const auto& v : {std::vector<std::string>{"set", "nono"}, {"set", "nono", "12"}}) {
    cardContext.ATM_MasterKey.set("0123456789ABCDEF");
    run(v);
    EXPECT_TRUE(cardContext.ATM_MasterKey.empty()) << v.size();
  }
}

TEST_F(MainFunTest, ShortVectorRunsNothing) {
  // Given 0 of 1, 1 of 2 and 2 of 3 arguments.
  for (const auto& v : {std::vector<std::string>{"mth", "SetReaderType"}, {"mth", "ChangePIN", "1234"},
                        {"mth", "GetAtmCode", "a", "b"}}) {
    cardContext.strError.set("before");
    EXPECT_EQ(run(v), std::to_string(static_cast<int32_t>(0x80100004))) << v[1];
  }
  // Still the value of a fresh context, so the refused SetReaderType changed nothing.
  EXPECT_EQ(cardContext.ReaderType, 1);
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Transmit), 0);

  // Too short to carry a name: nothing at all.
  char* none[] = {nullptr};
  std::memset(out, kUntouched, sizeof out);
  MainFun(none, 0, out);
  char verbOnly0[] = "mth";
  char* verbOnly[] = {verbOnly0};
  MainFun(verbOnly, 1, out);
  // The null vector comes with a count that would otherwise be enough, so the pointer itself has
  // to be checked. The buffer is filled once and must survive all three calls.
  MainFun(nullptr, 3, out);
  EXPECT_EQ(out[0], kUntouched);
}

TEST_F(MainFunTest, ConnectCardWithoutCardTriesTwiceASecondApartAfterASecond) {
  EXPECT_EQ(run({"mth", "ConnectDriver"}), "0");
  run({"set", "ReaderName", pcsc_double::kReader0});
  const std::string answer = run({"mth", "ConnectCard"});
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Connect), 2);
  ASSERT_EQ(g_sleeps.size(), 2u);
  EXPECT_EQ(g_sleeps[0].seconds, 1u);
  // The order is wait, connect, wait, connect: no attempt precedes the first wait and one precedes
  // the second.
  EXPECT_EQ(g_sleeps[0].connectsBefore, 0);
  EXPECT_EQ(g_sleeps[1].seconds, 1u);
  EXPECT_EQ(g_sleeps[1].connectsBefore, 1);
  EXPECT_EQ(answer, "5013") << cardContext.strError.c_str();
}

TEST_F(MainFunTest, ConnectCardWithCardConnectsOnceAfterDisconnecting) {
  std::string error;
  auto profile = vcard::loadProfile(std::string(VCARD_PROFILE_DIR) + "/default.conf", &error);
  ASSERT_TRUE(profile) << error;
  vcard::VirtualCard card(*profile);
  pcsc_double::insertCard(pcsc_double::kReader0, &card);
  run({"mth", "ConnectDriver"});
  run({"set", "ReaderName", pcsc_double::kReader0});
  EXPECT_EQ(run({"mth", "ConnectCard"}), "0");
  EXPECT_EQ(run({"mth", "ConnectCard"}), "0") << "the second call first lets go of the first connection";
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Disconnect), 1);
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Connect), 2);
  // One wait for each ConnectCard call, as the first attempt succeeds both times.
  EXPECT_EQ(g_sleeps.size(), 2u);
  EXPECT_EQ(run({"mth", "ReadBasicData"}), "0");
  EXPECT_EQ(run({"get", "CardNo"}).size(), 32u);
  // The card is a local and is gone by the time TearDown runs, so the connection is ended while
  // the card still exists.
  run({"mth", "DisconnectCard"});
}

TEST_F(MainFunTest, LongestAnswerFitsTheBuffer) {
  // 1023 characters and the terminator fill the 1024 bytes exactly.
  cardContext.SessionTAC.set(std::string(1023, 'A'));
  EXPECT_EQ(run({"get", "SessionTAC"}), std::string(1023, 'A'));
  EXPECT_EQ(out[1023], '\0');
}

}  // namespace
