#include <gtest/gtest.h>

#include "tk_protocol.h"

namespace p = tk::protocol;

TEST(Protocol, FieldsSurviveTheLineWhateverTheyHold) {
  // The last case is a single empty field: it must come back as one field, not as an empty list.
  const std::vector<std::vector<std::string>> cases = {
      {"set", "1", "2", "確認 OK", "Courier", "12", "red", "0", ""},
      {"title", "1", ""},
      {"text", "a\\s is not a space", "back\\\\slash", "two  spaces", " lead", "trail "},
      {"lines", "one\ntwo\r\n", "tab\there"},
      {""},
  };
  for (const auto& fields : cases) {
    std::string line = p::encode(fields);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one message, one line";
    // decode takes the line without its newline, the form in which takeLines hands lines out.
    EXPECT_EQ(p::decode(std::string_view(line).substr(0, line.size() - 1)), fields);
  }
}

TEST(Protocol, TakeLinesKeepsAPartialLineForTheNextRead) {
  std::string buffer = "press 1 2\nkey 1 48 \npon";
  EXPECT_EQ(p::takeLines(buffer), (std::vector<std::string>{"press 1 2", "key 1 48 "}));
  EXPECT_EQ(buffer, "pon");
  buffer += "g 7\n";
  EXPECT_EQ(p::takeLines(buffer), (std::vector<std::string>{"pong 7"}));
  EXPECT_EQ(buffer, "");
}

TEST(Protocol, NumbersRoundTripAndGarbageFallsBack) {
  for (double v : {0.0, 100.0, -3.0, 12.5, 1280.25}) EXPECT_DOUBLE_EQ(p::toNumber(p::number(v)), v);
  EXPECT_EQ(p::number(250), "250");
  EXPECT_EQ(p::toInt("12x"), -1);
  EXPECT_EQ(p::toInt(""), -1);
  EXPECT_DOUBLE_EQ(p::toNumber("abc", 7), 7);
}

// Both sides read a message's verb through the table: a message short of its
// row's fields, or of a verb nobody knows, is no message (ignored, never read
// past its end).
TEST(Protocol, AVerbIsTakenOnlyWithItsFields) {
  for (const p::VerbRow& row : p::kVerbs) {
    SCOPED_TRACE(row.name);
    const std::string line = p::encode(p::message(row.verb, std::vector<std::string>(row.fields, "1")));
    EXPECT_EQ(p::verbOf(p::decode(std::string_view(line).substr(0, line.size() - 1))), row.verb);
    if (row.fields > 0) {
      EXPECT_EQ(p::verbOf(p::message(row.verb, std::vector<std::string>(row.fields - 1, "1"))), std::nullopt);
    }
  }
  EXPECT_EQ(p::verbOf({"frobnicate", "1", "2"}), std::nullopt);
  EXPECT_EQ(p::verbOf({}), std::nullopt);
  // What the renderer reads of set: the text at its place, the screen-reader fields last.
  const auto set = p::message(p::Verb::Set, {"1", "2", "確認", "", "0", "red", "1", "", "OK", "-1", "1"});
  EXPECT_EQ(set[p::field::set::kText], "確認");
  EXPECT_EQ(set[p::field::set::kColor], "red");
  EXPECT_EQ(set[p::field::set::kLive], "1");
}
