// Method dispatch through the class operations, as page script reaches it.
#include <set>
#include <string>
#include <utility>

#include "expected_names.h"
#include "method_table.h"
#include "plugin_fixture.h"

namespace {

// The value is above INT32_MAX, so the cast turns it into the negative Int32 in which a status is
// compared below.
constexpr int32_t kRefusedArgument = static_cast<int32_t>(0x80100004);  // SCARD_E_INVALID_PARAMETER

using MethodTest = PluginTest;

// Compares the names in both directions. The expected list is tried against the live object, and
// the page rows of kMethods must then give the same set. Name and argument count are kept as a
// pair, so a changed count fails just like an added or missing name.
TEST_F(MethodTest, ExactlyThe28NamesAreMethodsWithTheirArgumentCounts) {
  std::set<std::pair<std::string, uint32_t>> listed, tabled;
  for (const auto& m : expected::kPageMethods) {
    listed.insert({m.name, m.args});
    EXPECT_TRUE(object->_class->hasMethod(object, id(m.name))) << m.name;
    // One argument short is refused; no method runs with a missing argument.
    if (m.args == 0) continue;
    // Needs the skip above: with zero arguments the subtraction would not give a usable size. A
    // method of two arguments is called with one text here.
    const std::vector<NPVariant> shortBy1(m.args - 1, text("1"));
    EXPECT_EQ(call(m.name, shortBy1).status, kRefusedArgument) << m.name;
  }
  // A row without a page name cannot be called by script, so it is left out of the comparison.
  for (const auto& row : kMethods)
    if (row.page) tabled.insert({row.page, row.argCount});
  EXPECT_EQ(tabled, listed);
  // Lookup is by exact case, and ReaderName is a property, which must not make it a method as
  // well.
  for (const char* name : {"getcomversion", "GETCOMVERSION", "DoInquiryTAC2", "DoCheckTAC", "GenTransferAccData",
                           "DoATMCardSetTAC", "ReaderName", ""})
    EXPECT_FALSE(object->_class->hasMethod(object, id(name))) << name;
}

TEST_F(MethodTest, UnknownMethodFailsWithAScriptErrorAndLeavesTheResult) {
  // Preset to a recognisable value, so that a write to the result by the failing call would show.
  NPVariant result = int32(42);
  // Differs from the real ConnectCard in the case of one letter.
  EXPECT_FALSE(object->_class->invoke(object, id("connectCard"), nullptr, 0, &result));
  EXPECT_EQ(result.type, NPVariantType_Int32);
  EXPECT_EQ(result.value.intValue, 42);
  EXPECT_FALSE(fake::takeException().empty());
}

TEST_F(MethodTest, GetComVersionIsTheOnlyTextAndEveryPageMayAskIt) {
  fake::Page foreign(kForeignPage);
  NPObject* other = open(foreign);
  for (NPObject* o : {object, other}) {
    const auto a = call(o, "GetComVersion");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.type, NPVariantType_String);
    EXPECT_EQ(a.text, "1,0,0,2");
  }
  close(foreign, other);
}

TEST_F(MethodTest, ForeignPageTouchesNothingWithAnyMethod) {
  fake::Page foreign(kForeignPage);
  NPObject* other = open(foreign);
  const NPVariant texts[4] = {text("1"), text("1234"), text("3"), text("4")};
  for (const auto& m : expected::kPageMethods) {
    if (std::string(m.name) == "GetComVersion") continue;
    cardContext.strError.set("before");
    const auto a = call(other, m.name, std::vector<NPVariant>(texts, texts + m.args));
    ASSERT_TRUE(a.ok) << m.name;
    EXPECT_EQ(a.type, NPVariantType_Int32) << m.name;
    EXPECT_EQ(a.status, 5004) << m.name;
    EXPECT_EQ(get(other, "ErrorInfo").text, "Safari/Firefox Url No Support! (5004)") << m.name;
    EXPECT_EQ(cardContext.strError, "before") << m.name << ": the bank page's message is kept";
  }
  for (auto c : {pcsc_double::Call::Establish, pcsc_double::Call::ListReaders, pcsc_double::Call::Connect,
                 pcsc_double::Call::Transmit, pcsc_double::Call::GetStatusChange})
    EXPECT_EQ(pcsc_double::calls(c), 0);
  EXPECT_EQ(cardContext.ReaderType, 1);
  close(foreign, other);
}

TEST_F(MethodTest, SetReaderTypeAcceptsOneToThree) {
  cardContext.strError.set("earlier message");
  auto a = call("SetReaderType", {text("2")});
  EXPECT_EQ(a.type, NPVariantType_Int32);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(cardContext.ReaderType, 2);
  EXPECT_EQ(get("ErrorInfo").text, "earlier message") << "an accepted type converts nothing";
  // 9 is outside the range. The type set before stays at 2, and this time the message is replaced.
  EXPECT_EQ(call("SetReaderType", {text("9")}).status, 5042);
  EXPECT_EQ(cardContext.ReaderType, 2);
  EXPECT_EQ(get("ErrorInfo").text, "ReaderType is not valid. (5042)");
}

TEST_F(MethodTest, MissingOrNonTextArgumentsAreRefusedBeforeAnything) {
  struct Case {
    const char* method;
    std::vector<NPVariant> args;
  };
  NPVariant null;
  null.type = NPVariantType_Null;
  // Two kinds of bad call: too few arguments, and enough arguments with one that is not text. A
  // number is not converted, so int32(2) is refused where text "2" would be accepted. In the last
  // case the first three arguments are good and the fourth alone causes the refusal.
  const Case cases[] = {
      {"SetReaderType", {}},           {"SetReaderType", {int32(2)}}, {"SetReaderType", {number(2)}},
      {"VerifyPIN", {null}},           {"ChangePIN", {text("1234")}}, {"GetAtmCode", {text("a"), text("b")}},
      {"DoApplyTAC", {text("a"), text("b"), text("c"), int32(4)}},
  };
  for (const auto& c : cases) {
    cardContext.strError.set("before");
    const auto a = call(c.method, c.args);
    ASSERT_TRUE(a.ok) << c.method;
    EXPECT_EQ(a.status, kRefusedArgument) << c.method << " with " << c.args.size() << " arguments";
    EXPECT_EQ(cardContext.strError.view(),
              "One or more of the supplied parameters could not be properly interpreted. (80100004)");
  }
  // Still the initial type, although two of the refused calls carried the number 2.
  EXPECT_EQ(cardContext.ReaderType, 1);
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Transmit), 0);
}

TEST_F(MethodTest, ExtraArgumentsAreIgnored) {
  // One argument is needed and the first is taken. The surplus ones are not checked for type
  // either, or the int32 would cause a refusal.
  EXPECT_EQ(call("SetReaderType", {text("3"), int32(1), text("x")}).status, 0);
  EXPECT_EQ(cardContext.ReaderType, 3);
}

TEST_F(MethodTest, PinArgumentIsWipedBeforeItIsFreed) {
  // The fake memory looks out for these digits, and watchSeen must still be false after both
  // calls. Whoever copies a PIN argument has to overwrite the copy before giving its memory back.
  fake::memory().watch = "98765432";
  fake::memory().watchSeen = false;
  call("VerifyPIN", {text("98765432")});
  // Both PINs are the watched digits, so a leftover of either argument is noticed.
  call("ChangePIN", {text("98765432"), text("98765432")});
  EXPECT_FALSE(fake::memory().watchSeen);
  // The fake memory is reached through a shared accessor, so the watch is ended here and not left
  // to later tests.
  fake::memory().watch.clear();
}

// Follows the order a page uses: connect the driver, list the readers, choose one by name, then
// connect the card.
TEST_F(MethodTest, AllowedPageDrivesTheCard) {
  EXPECT_EQ(call("ConnectDriver").status, 0);
  EXPECT_EQ(call("ListReadersName").status, 0);
  EXPECT_EQ(get("ReaderCount").status, 2);
  EXPECT_EQ(get("Reader0").text, pcsc_double::kReader0);
  ASSERT_TRUE(set("ReaderName", std::string(pcsc_double::kReader0)));
  // No card in the reader: the page passes the origin check and hears so.
  const auto a = call("ConnectCard");
  EXPECT_EQ(a.type, NPVariantType_Int32);
  // The method answers with its own code 5013, while the code of the card layer, 8010000c, appears
  // in the ErrorInfo text.
  EXPECT_EQ(a.status, 5013);
  EXPECT_EQ(get("ErrorInfo").text,
            "The operation requires a smart card, but no smart card is currently in the device. (8010000c)");
  // One attempt shows that the failure came from the reader and not from a check made earlier.
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Connect), 1);
  EXPECT_EQ(call("DisconnectDriver").status, 0);
}

TEST_F(MethodTest, EveryMethodReachesItsOperation) {
  // No method answers "not supported" for want of its operation.
  const std::vector<NPVariant> texts(4, text("1234"));
  for (const auto& row : kMethods) {
    // Rows that answer with something other than a status have no code to compare.
    if (!row.page || row.answer != MethodAnswer::Status) continue;
    const auto a = call(row.page, std::vector<NPVariant>(texts.begin(), texts.begin() + row.argCount));
    ASSERT_TRUE(a.ok) << row.page;
    // Other failures are accepted, since no card was prepared. Just the code for an unsupported
    // operation is ruled out.
    EXPECT_NE(a.status, static_cast<int32_t>(0x8010001F)) << row.page;
  }
}

TEST_F(MethodTest, ObjectAsFunctionAndTheInertOperations) {
  NPVariant result;
  VOID_TO_NPVARIANT(result);
  ASSERT_TRUE(object->_class->invokeDefault(object, nullptr, 0, &result));
  EXPECT_EQ(collect({}, result).text, "foo return val");

  // The pointer and the count start with values that enumerate would not produce, so the zero read
  // below must have been written by it.
  NPIdentifier* ids = reinterpret_cast<NPIdentifier*>(1);
  uint32_t count = 9;
  EXPECT_TRUE(object->_class->enumerate(object, &ids, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(object->_class->removeProperty(object, id("ReaderName")));
  // construct reports success but must not write a result, which the 5 makes visible.
  NPVariant untouched = int32(5);
  EXPECT_TRUE(object->_class->construct(object, nullptr, 0, &untouched));
  EXPECT_EQ(untouched.value.intValue, 5);
  object->_class->invalidate(object);
}

}  // namespace
