// The console's three argument readers on the texts a player might type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/game/console_args.h"

namespace tovel {
namespace {

TEST(ConsoleArgs, DecimalWordsByPositionWithinTheI32Range) {
  const std::vector<std::string> words{"item", "12"};
  // Position 1 is the second word. Position 2 lies past the end and position 0 is not a number,
  // and both give nullopt, so a caller cannot tell the two apart.
  EXPECT_EQ(arg_i32(words, 1), 12);
  EXPECT_EQ(arg_i32(words, 2), std::nullopt);
  EXPECT_EQ(arg_i32(words, 0), std::nullopt);
  struct Case {
    std::string word;
    std::optional<std::int32_t> value;
  };
  // One sign is allowed and leading zeros are fine, but the whole word must be digits after that.
  // The twenty-digit case would overflow even 64 bits, so a range check on a wrapped sum would not
  // do.
  const std::vector<Case> cases{
      {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt}, {"+7", 7}, {"-0", 0},
      {"7a", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt}, {"+-1", std::nullopt},
      {" 1", std::nullopt}, {"007", 7}};
  for (const Case& c : cases) {
    const std::vector<std::string> one{c.word};
    EXPECT_EQ(arg_i32(one, 0), c.value) << '"' << c.word << '"';
  }
}

TEST(ConsoleArgs, FirstCharacterDecodesOneUtf8Sequence) {
  // C3 A9 carries the bits 0x03 and 0x29, and 0x03 * 64 + 0x29 is 0xE9.
  EXPECT_EQ(first_char("\xC3\xA9"), 0xE9u);
  // Empty text gives a value that is no code point, so it cannot be mistaken for a character.
  EXPECT_EQ(first_char(""), 0xFFFFFFFFu);
  EXPECT_EQ(first_char("heal"), std::uint32_t{'h'});
  EXPECT_EQ(first_char("\xE2\x82\xAC!"), 0x20ACu);
  EXPECT_EQ(first_char("\xF0\x9F\x98\x80"), 0x1F600u);
  // A sequence the end of the text cuts short reads nothing past it.
  EXPECT_EQ(first_char("\xE2\x82"), 0xFFFDu);
}

TEST(ConsoleArgs, HexadecimalWithItsPrefixesAndLimit) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> value;
  };
  // The 0x prefix is lower case only, may repeat, and may stand before a plus. The limit is on the
  // value, not the digit count: seventeen digits pass when they come to 1 and fail at 2 to the
  // 64th.
  const std::vector<Case> cases{
      {"0x1F", 31}, {"1f", 31}, {"0x", std::nullopt}, {"+ff", 255}, {"0X1F", std::nullopt},
      {"0x0x10", 16}, {"-ff", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt},
      {"00000000000000001", 1}, {"10000000000000000", std::nullopt}, {"ffffffffffffffff", UINT64_MAX},
      {"0x+a", 10}, {"++a", std::nullopt}, {"1g", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_hex(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tovel
