/*
 * Checks the 64-bit FNV-1a digest and the lookup that names a disc's volume from the bytes of its
 * DATA/GCMN.PRG. The digest is checked first because the lookup tests build their table rows with
 * it. The lookup is tried on a small table made here, so its messages can be compared word for
 * word, and the built-in table is checked only for its shape.
 */
#include "tovel/data/gcmn.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Gcmn, Fnv1a64MatchesKnownValues) {
  // With no bytes to fold in, the digest is its own starting value.
  EXPECT_EQ(fnv1a64({}), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64(bytes("a")), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64(bytes("foobar")), 0x85944171f73967e8ULL);
}

// The digest reads eight bytes at a time: every length and start around the words, and a
// digest carried on from a first part, give the byte-at-a-time digest.
TEST(Gcmn, Fnv1a64ReadByWordsAndCarriedOnMatchesByteByByte) {
  std::vector<std::uint8_t> data(64);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 37 + 11);
  const auto by_bytes = [](std::span<const std::uint8_t> b) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::uint8_t x : b) h = (h ^ x) * 0x100000001b3ULL;
    return h;
  };
  // Starts 0 to 8 meet each alignment within a word and the next word's first byte; the longest
  // piece ends at byte 40 of the 64.
  for (std::size_t start = 0; start < 9; ++start)
    for (std::size_t length = 0; start + length <= 40; ++length) {
      SCOPED_TRACE(fmt::format("start {} length {}", start, length));
      const std::span<const std::uint8_t> piece(data.data() + start, length);
      ASSERT_EQ(fnv1a64(piece), by_bytes(piece));
      // A cut of 0 or of the full length leaves one part empty, which must not change the digest.
      // Length 20 is also cut at 6, so the second part starts inside a word.
      for (std::size_t cut : {std::size_t(0), length / 3, length})
        ASSERT_EQ(fnv1a64(piece.subspan(cut), fnv1a64(piece.first(cut))), by_bytes(piece));
    }
}

TEST(Gcmn, LengthPicksTheVolumeAndTheDigestMustMatch) {
  const auto one = bytes("volume one's program");
  const auto two = bytes("volume two");
  // The last row carries the empty file's digest but no length, so only the missing length keeps
  // an empty file from matching it.
  const GcmnRow table[] = {
      {Volume::from_index(0), one.size(), fnv1a64(one)},
      {Volume::from_index(1), two.size(), fnv1a64(two)},
      {Volume::from_index(2), std::nullopt, 0},
      {Volume::from_index(3), std::nullopt, fnv1a64({})},
  };
  EXPECT_EQ(gcmn_volume_in(table, one).value(), Volume::from_index(0));
  EXPECT_EQ(gcmn_volume_in(table, two).value(), Volume::from_index(1));

  const char* known = "the port knows .murk//Saltwhirl, Gleamrot, Fernhold and Brackmoore (NTSC-U)";
  auto other = gcmn_volume_in(table, bytes("abc"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), DataError::format(fmt::format("DATA/GCMN.PRG is 3 bytes, no known disc's; {}", known)));
  // A row without values matches nothing, not even an empty file.
  EXPECT_FALSE(gcmn_volume_in(table, {}));

  // Still ten bytes, like "volume two", so the length picks row 1 and the digest then refuses it.
  // The message can therefore name Gleamrot.
  const auto changed = bytes("volume Two");
  auto wrong = gcmn_volume_in(table, changed);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(),
            fmt::format("DATA/GCMN.PRG has .murk//Gleamrot's length but not its bytes (hash {:#018x}); {}",
                        fnv1a64(changed), known));
}

TEST(Gcmn, TheBuiltInTableHasFourRowsInVolumeOrderThenTheDemonstration) {
  auto table = known_gcmn();
  ASSERT_EQ(table.size(), 5u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(table[i].volume, Volume::from_index(i));
    EXPECT_FALSE(table[i].demonstration);
  }
  EXPECT_TRUE(table[4].demonstration);
  EXPECT_EQ(table[4].volume, Volume::from_index(0));
  // Compares addresses: the demonstration is the table's own last row, not a copy. Its volume
  // equals row 0's, so the flag tells the two apart.
  EXPECT_EQ(&table[4], &demonstration_gcmn());
  ASSERT_TRUE(table[4].length);
  EXPECT_TRUE(is_demonstration(table[4].hash));
  EXPECT_FALSE(is_demonstration(table[4].hash ^ 1));
}

}  // namespace
}  // namespace tovel
