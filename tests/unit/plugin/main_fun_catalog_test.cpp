// MainFun's catalog against the names MainFun answers to, written out apart
// from the module's tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "expected_names.h"
#include "main_fun_catalog.h"

namespace {

TEST(MainFunCatalogTest, ListsEveryNameMainFunKnowsWithItsArgumentsAndDirections) {
  const KelwebatmCatalog* catalog = MainFunCatalog(KELWEBATM_CATALOG_VERSION);
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(catalog->version, KELWEBATM_CATALOG_VERSION);

  // Sets make the order of the catalog's rows irrelevant.
  std::set<std::pair<std::string, uint32_t>> listed, expectedMethods;
  for (const auto& m : expected::kVectorMethods) expectedMethods.insert({m.name, m.args});
  for (uint32_t i = 0; i < catalog->methodCount; ++i) {
    const KelwebatmMethodInfo& m = catalog->methods[i];
    listed.insert({m.name, m.argumentCount});
    // GetComVersion is the one method expected to answer with text; the rest must be declared as
    // giving a status.
    const bool text = std::string(m.name) == "GetComVersion";
    EXPECT_EQ(m.answer, text ? KELWEBATM_ANSWER_TEXT : KELWEBATM_ANSWER_STATUS) << m.name;
  }
  // Equal pairs collapse in the set, so a repeated row makes it smaller than methodCount. The same
  // name with two different counts passes here and fails in the next comparison.
  EXPECT_EQ(listed.size(), catalog->methodCount) << "a name listed twice";
  EXPECT_EQ(listed, expectedMethods);

  std::map<std::string, uint32_t> access, expectedAccess;
  std::set<std::string> numbers;  // the page's integer properties; MainFun's own names are texts
  for (const auto& p : expected::kPageProperties)
    if (p.type == expected::kInt) numbers.insert(p.name);
  // A new map entry starts at 0 and the two loops add their bits: CTelNo ends with read and write,
  // aPIN with write alone.
  for (const char* name : expected::kVectorGets) expectedAccess[name] |= KELWEBATM_READ;
  for (const char* name : expected::kVectorSets) expectedAccess[name] |= KELWEBATM_WRITE;
  for (uint32_t i = 0; i < catalog->valueCount; ++i) {
    const KelwebatmValueInfo& v = catalog->values[i];
    // emplace refuses a key that is already there, which reveals a repeated name.
    EXPECT_TRUE(access.emplace(v.name, v.access).second) << v.name << " listed twice";
    EXPECT_EQ(v.type, numbers.count(v.name) ? KELWEBATM_VALUE_NUMBER : KELWEBATM_VALUE_TEXT) << v.name;
  }
  EXPECT_EQ(access, expectedAccess);
}

TEST(MainFunCatalogTest, AnswersOnlyTheLayoutItOffers) {
  // Covers zero, the next version up and the largest value; a caller with another layout must get
  // null rather than a table it would misread.
  for (uint32_t version : {0u, KELWEBATM_CATALOG_VERSION + 1, 0xFFFFFFFFu})
    EXPECT_EQ(MainFunCatalog(version), nullptr) << version;
  // Repeated calls must return the same table, not a fresh one.
  EXPECT_EQ(MainFunCatalog(KELWEBATM_CATALOG_VERSION), MainFunCatalog(KELWEBATM_CATALOG_VERSION));
}

}  // namespace
