/*
 * Checks the line protocol in both directions: field lists must come back from encode and decode
 * unchanged, takeLines must cut finished lines off a growing buffer, and numbers must survive the
 * trip through text.
 */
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
