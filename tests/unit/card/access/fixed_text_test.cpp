/*
 * Checks that a fixed-size text keeps within its size and that wiping it zeroes the whole buffer,
 * not just the first character.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixed_text.h"

// The size includes the closing zero, so FixedText<8> holds seven characters.
TEST(FixedText, NeverHoldsMoreThanItsCapacity) {
  FixedText<8> text;
  EXPECT_TRUE(text.set("1234567"));
  EXPECT_FALSE(text.set("12345678"));  // refused whole, old value kept
  EXPECT_EQ(text, "1234567");
  text.set_cut("abcdefghijk");
  EXPECT_EQ(text, "abcdefg");
  text.set("ab");
  // Unlike set, append keeps what fits: ab takes cdefg, and false reports that hij was lost.
  EXPECT_FALSE(text.append("cdefghij"));
  EXPECT_EQ(text, "abcdefg");
  EXPECT_EQ(text.c_str()[7], '\0');
}

TEST(FixedText, WipeClearsEveryByte) {
  FixedText<16> secret("1234");
  secret.wipe();
  EXPECT_TRUE(secret.empty());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(secret.c_str()[i], '\0');
}
