// Property reads and writes through the class operations.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "expected_names.h"
#include "plugin_fixture.h"
#include "bank_side.h"
#include "property_table.h"

namespace {

using PropertyTest = PluginTest;

// Each expected name is read and then written, and each access must succeed exactly when its
// direction bit is set. The final comparison of sets works both ways: it fails for a page row the
// expected list lacks and for an expected name that has no page row.
TEST_F(PropertyTest, ExactlyThe103NamesAreProperties) {
  std::set<std::string> listed, tabled;
  for (const auto& p : expected::kPageProperties) {
    listed.insert(p.name);
    EXPECT_TRUE(object->_class->hasProperty(object, id(p.name))) << p.name;
    const auto read = get(p.name);
    EXPECT_EQ(read.ok, (p.direction & expected::kR) != 0) << p.name;
    if (read.ok) {
      EXPECT_EQ(read.type, p.type == expected::kInt ? NPVariantType_Int32 : NPVariantType_String) << p.name;
    }
    const NPVariant value = p.type == expected::kInt ? int32(1) : text("1");
    EXPECT_EQ(set(p.name, value), (p.direction & expected::kW) != 0) << p.name;
    // A refused read or write leaves a script exception behind. It is taken here so that it does
    // not carry over to the next name.
    fake::takeException();
  }
  // The set folds duplicates, so this counts distinct names and a name listed twice would not make
  // up for one left out.
  EXPECT_EQ(listed.size(), 103u);
  for (const auto& row : kProperties)
    if (row.page) tabled.insert(row.name);
  EXPECT_EQ(tabled, listed);
  // Near misses: "readername" differs from ReaderName only in case, so the lookup has to be
  // case-sensitive, and ConnectCard is called as a method elsewhere in these tests.
  for (const char* name : {"readername", "ID", "EncTAC", "DispTitle", "TransactionType", "ApplyKind", "ConnectCard",
                           "AccountNo8", "Reader10"})
    EXPECT_FALSE(object->_class->hasProperty(object, id(name))) << name;
}

TEST_F(PropertyTest, TextWritesAndWhatIsReadBack) {
  // The two lengths sit on either side of the limit: 199 characters are the longest text kept, 200
  // the shortest dropped.
  const std::string s199(199, 'x'), s200(200, 'y');
  struct Case {
    const char* property;
    std::string value;
    const char* readAs;  // property to read back, or nullptr for the field below
    std::string expected;
  };
  // custId and CTelNo have fixed widths of 16 and 10. Shorter text is filled up with blanks on the
  // right ("A123456789" gains six) and longer text is cut ("0212345678999" loses its last three
  // digits). The other fields return the text as written, except ReaderInsert, which reads "N"
  // even after "Y" was accepted.
  const Case cases[] = {
      {"custId", "A123456789", "custId", "A123456789      "},
      {"custId", "ABCDEFGHIJKLMNOPQRS", "custId", "ABCDEFGHIJKLMNOP"},
      {"CTelNo", "0212345678999", "CTelNo", "0212345678"},
      {"CTelNo", "02", "CTelNo", "02        "},
      {"ReaderName", s199, "ReaderName", s199},
      {"aAccountNo4", s199, "aAccountNo4", s199},
      {"aAuthInAccountNo7", "1234", "aAuthInAccountNo7", "1234"},
      {"aSetData", "", "aSetData", ""},
      {"ReaderInsert", "Y", "ReaderInsert", "N"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(set(c.property, c.value)) << c.property;
    const auto a = get(c.readAs);
    ASSERT_TRUE(a.ok) << c.readAs;
    EXPECT_EQ(a.type, NPVariantType_String);
    EXPECT_EQ(a.text, c.expected) << c.property << " = " << c.value;
  }
  // 200 characters or more leave the previous value, silently.
  for (const char* p : {"ReaderName", "aAccountNo4", "custId", "CTelNo"}) {
    // The cases above left text in all four properties, so a write that cleared the field would
    // show. custId also shows that the limit comes before the cut: 19 characters were shortened to
    // 16, while 200 change nothing.
    const std::string before = get(p).text;
    EXPECT_TRUE(set(p, s200)) << p;
    EXPECT_EQ(get(p).text, before) << p;
  }
}

// These properties cannot be read back by the page, so the test looks into cardContext directly.
// The page's AccountNo lands in TxnAccountNo, and the InBankNo write succeeds although its 200
// characters are dropped.
TEST_F(PropertyTest, WriteOnlyInputsReachTheirFields) {
  ASSERT_TRUE(set("AccountNo", std::string("0123456789012345")));
  ASSERT_TRUE(set("PCode", std::string("2500")));
  ASSERT_TRUE(set("InBankNo", std::string(200, '9')));
  EXPECT_EQ(cardContext.TxnAccountNo.view(), "0123456789012345");
  EXPECT_EQ(cardContext.AccountNo[0].view(), "0000000000000000") << "the card's own slots are apart";
  EXPECT_EQ(cardContext.PCode.view(), "2500");
  EXPECT_TRUE(cardContext.InBankNo.empty());
}

TEST_F(PropertyTest, AmountIsReshaped) {
  struct Case {
    const char* text;
    const char* amount;
  };
  // The text is filled with zeros on the left to 12 characters, then "00" is appended: "1500"
  // becomes "000000001500" and then "00000000150000". Nothing is parsed, so letters, blanks and a
  // minus sign stay where the padding puts them. Text of 14 characters gets no padding and ends up
  // 16 long.
  const Case cases[] = {{"1500", "00000000150000"},         {"abc", "000000000abc00"},
                        {"-12", "000000000-1200"},          {" 7x", "000000000 7x00"},
                        {"123456789012", "12345678901200"}, {"12345678901234", "1234567890123400"},
                        {"", "00000000000000"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(set("Amount", std::string(c.text)));
    EXPECT_EQ(cardContext.Amount.view(), c.amount) << c.text;
    EXPECT_EQ(cardContext.AmountText.view(), c.text);
  }
  // The last case left an empty amount, so a recognisable value is written first. The ignored
  // write must leave both the reshaped and the original text alone.
  ASSERT_TRUE(set("Amount", std::string("1500")));
  EXPECT_TRUE(set("Amount", std::string("123456789012345")));  // 15 characters: ignored
  EXPECT_EQ(cardContext.Amount.view(), "00000000150000");
  EXPECT_EQ(cardContext.AmountText.view(), "1500");
}

TEST_F(PropertyTest, IntegerPropertiesTakeScriptNumbers) {
  EXPECT_EQ(get("ReaderType").type, NPVariantType_Int32);
  EXPECT_EQ(get("ReaderType").status, 1);
  EXPECT_TRUE(set("ReaderType", int32(7)));  // no range check here, unlike SetReaderType
  EXPECT_EQ(get("ReaderType").status, 7);
  EXPECT_TRUE(set("ReaderType", number(2.0)));  // how script engines hand over 2
  EXPECT_EQ(cardContext.ReaderType, 2);
  // Other values are ignored: fractions, out of range, text, booleans.
  NPVariant yes;
  yes.type = NPVariantType_Bool;
  yes.value.boolValue = true;
  for (NPVariant v : {number(2.5), number(1e12), number(0.0 / 0.0), text("3"), yes}) {
    EXPECT_TRUE(set("ReaderType", v));
    EXPECT_EQ(cardContext.ReaderType, 2);
  }
  // A write and a read do not mirror each other here: the field takes -5, yet the property still
  // reads 0.
  EXPECT_TRUE(set("ApplyType", number(-5)));
  EXPECT_EQ(cardContext.ApplyType, -5);
  EXPECT_EQ(get("ApplyType").status, 0);
}

TEST_F(PropertyTest, NonTextValueForATextPropertyIsIgnored) {
  ASSERT_TRUE(set("ReaderName", std::string("Reader A")));
  NPVariant null;
  null.type = NPVariantType_Null;
  for (NPVariant v : {int32(5), number(1.5), null}) {
    EXPECT_TRUE(set("ReaderName", v));
    EXPECT_TRUE(set("Amount", v));
  }
  EXPECT_EQ(cardContext.ReaderName.view(), "Reader A");
  // Ignored is not the same as empty: an empty text would have produced fourteen zeros here.
  EXPECT_TRUE(cardContext.Amount.empty());
}

// Every write of the key index replaces the master key: a well-formed index
// sets it, and anything else, of another type or with a NUL inside, wipes it.
TEST_F(PropertyTest, EveryKeyIndexWriteReplacesTheMasterKey) {
  // Kept so that the settings found at the start can be put back at the end, after the pool is
  // gone.
  const conf::Settings* suiteSettings = &conf::current();
  auto pool = std::make_unique<bank_side::Settings>();
  const std::vector<int> indexes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::string nono = bank_side::nonoOf(indexes);
  // A well-formed index followed by a NUL and more text. Code that stopped at the NUL would see
  // only the valid part and set a key.
  const std::string withNul = nono + std::string(1, '\0') + "anything";
  NPVariant null, yes, cut;
  null.type = NPVariantType_Null;
  yes.type = NPVariantType_Bool;
  yes.value.boolValue = true;
  // The macro stores the pointer and the length without copying, so withNul must outlive the
  // variant. The explicit length carries the text past its NUL.
  STRINGN_TO_NPVARIANT(withNul.data(), static_cast<uint32_t>(withNul.size()), cut);
  for (NPVariant v : {int32(5), number(1.5), null, yes, cut, text("123")}) {
    // A valid key is set afresh in each round, so an empty key afterwards can only come from the
    // write under test.
    ASSERT_TRUE(set("nono", nono));
    ASSERT_EQ(cardContext.ATM_MasterKey.size(), 16u);
    EXPECT_TRUE(set("nono", v));
    EXPECT_TRUE(cardContext.ATM_MasterKey.empty()) << "variant type " << v.type;
  }
  pool.reset();
  conf::useSettings(suiteSettings);
}

TEST_F(PropertyTest, InitialCardSlotsAndCounts) {
  EXPECT_EQ(get("AccountNo3").text, "0000000000000000");
  EXPECT_EQ(get("AuthInBankNo0").text, "00000000");
  EXPECT_EQ(get("AuthInAccountNo7").text, "0000000000000000");
  EXPECT_EQ(get("aAccountNo0").text, "0000000000000000");
  EXPECT_EQ(get("shSW12").text, "");
  EXPECT_EQ(get("CardChange").text, "N");
  // The property is a 32-bit integer, so only the low half of the 64-bit count is read: 2^32 + 3
  // gives 3.
  cardContext.AccountCount = (int64_t{1} << 32) + 3;
  EXPECT_EQ(get("AccountCount").status, 3);
  // The 200-character limit on writes does not apply to reads: all 1023 characters come back.
  cardContext.SessionTAC.set(std::string(1023, 'F'));
  EXPECT_EQ(get("SessionTAC").text.size(), 1023u);
}

TEST_F(PropertyTest, WrongDirectionFailsWithAScriptError) {
  // A refused read must leave the caller's result alone, so the 9 stored here has to survive all
  // the reads below.
  NPVariant untouched = int32(9);
  for (const char* name : {"PCode", "SessionKey", "nono", "Amount", "AccountNo"}) {
    EXPECT_FALSE(object->_class->getProperty(object, id(name), &untouched)) << name;
    EXPECT_FALSE(fake::takeException().empty()) << name;
  }
  EXPECT_EQ(untouched.value.intValue, 9);
  for (const char* name : {"CardNo", "ErrorInfo", "ReaderCount", "AccountNo0"}) {
    EXPECT_FALSE(set(name, std::string("1"))) << name;
    EXPECT_FALSE(fake::takeException().empty()) << name;
  }
  EXPECT_FALSE(get("NoSuchThing").ok);
}

TEST_F(PropertyTest, ForeignPageMayReadOnlyErrorInfo) {
  fake::Page foreign(kForeignPage);
  NPObject* other = open(foreign);
  // The message and the account number are planted in the shared cardContext first, so that
  // anything leaking to the foreign page would be visible.
  cardContext.strError.set("PIN Error. (5031)");  // the bank page's last message
  EXPECT_EQ(get(other, "ErrorInfo").text, "") << "nothing of the card session";
  cardContext.AccountNo[0].set("1111222233334444");
  EXPECT_FALSE(get(other, "AccountNo0").ok);
  EXPECT_FALSE(fake::takeException().empty());
  EXPECT_FALSE(get(other, "ReaderType").ok);
  EXPECT_FALSE(set(other, "Amount", text("1500")));
  EXPECT_FALSE(fake::takeException().empty());
  EXPECT_FALSE(set(other, "ReaderType", int32(3)));
  EXPECT_TRUE(cardContext.Amount.empty());
  EXPECT_EQ(cardContext.ReaderType, 1);
  // The refused call gives the foreign page its own message. The bank page's text, checked last,
  // must not be replaced by it.
  call(other, "ConnectCard");
  const auto error = get(other, "ErrorInfo");
  EXPECT_TRUE(error.ok);
  EXPECT_EQ(error.text, "Safari/Firefox Url No Support! (5004)");
  EXPECT_EQ(get(object, "ErrorInfo").text, "PIN Error. (5031)") << "the refusal is the foreign page's own";
  close(foreign, other);
}

}  // namespace
