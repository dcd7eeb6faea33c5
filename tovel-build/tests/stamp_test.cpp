// stamp.txt: written and read back, the reading rules, and when a build is current.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "iso_builder.h"
#include "tovel/build/port_data.h"
#include "tovel/build/stamp.h"

namespace tovel::stamp {
namespace {

TEST(Stamp, WritesAndReadsBack) {
  // Volume indexes count from 0 but the file counts from 1, so indexes 0 and 2 are written as
  // discs 1 and 3. The second hash has all 64 bits set, so a signed or narrower conversion would
  // show.
  Stamp s{{{"SLUS_901.01", 123, 0xabc, Volume::from_index(0)}, {"SLUS_901.03", 9, 0xffffffffffffffff, Volume::from_index(2)}},
          "35", 2};
  // The text is compared byte for byte: the hash is lowercase hex padded to 16 digits, so 0xabc
  // becomes 0000000000000abc.
  EXPECT_EQ(write(s),
            "# What this build was made with (tovel-build); another version remakes it.\ndata = 35\npack = 2\n"
            "disc = 1 SLUS_901.01 123 0000000000000abc\ndisc = 3 SLUS_901.03 9 ffffffffffffffff\n");
  EXPECT_EQ(parse(write(s)), s);
  auto dir = test::scratch_dir("stamp");
  ASSERT_TRUE(save(s, dir));
  EXPECT_EQ(read(dir), s);
  EXPECT_FALSE(std::filesystem::exists(dir / "stamp.txt.part"));
}

TEST(Stamp, ReadingRules) {
  const Volume v2 = Volume::from_index(1);
  // Spaces around "=", CRLF, blank lines, line order, unknown keys and extra words after a disc's
  // four fields don't matter. One malformed line refuses the whole stamp, and so does a missing
  // pack. "#" starts a comment only at the head of a line, so "35 # note" is a bad value. When
  // data is repeated, the last line decides.
  struct Case {
    const char* text;
    bool reads;
  } cases[] = {
      {"data=35\npack =2\r\n  # note\n\ndisc= +2 S 1 ABC\n", true},
      {"disc = 2 S 1 a\ndata = 35\npack = 2\n", true},
      {"data = 35\npack = 2\ndisc = 2 S 1 a extra\nother = x\n", true},
      {"data = 35\npack = 2\nstray words\n", false},
      {"data = 35\npack = 2\ndisc = 0 S 1 a\n", false},
      {"data = 35\npack = 2\ndisc = 5 S 1 a\n", false},
      {"data = 35\npack = 2\ndisc = -1 S 1 a\n", false},
      {"data = 35\npack = 2\ndisc = 2 S x a\n", false},
      {"data = 35\npack = 2\ndisc = 2 S 1\n", false},
      {"data = x\ndata = 35\npack = 2\n", true},
      {"data = 35\ndata = x\npack = 2\n", false},
      {"data = 35 # note\npack = 2\n", false},
      {"data = 35\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text).has_value(), c.reads) << c.text;
  // Two lines for one volume are accepted, and the lookup gives the first, unlike a repeated data
  // line.
  auto s = parse("data = 35\npack = 2\ndisc = +2 A 1 ABC\ndisc = 2 B 1 1\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->disc(v2)->serial, "A");
  EXPECT_EQ(s->disc(v2)->hash, 0xabcu);

  EXPECT_EQ(s->data, "35");
}

TEST(Stamp, ReadsTheDataVersionAsANumberOrAPartialCount) {
  struct Case {
    const char* value;
    // The expected text is the normalized form: signs and leading zeros go, so "+35+partial.03"
    // gives "35+partial.3". No value means that the whole stamp is refused.
    std::optional<std::string> data;
  } cases[] = {
      {"35", "35"},         {"+35", "35"},          {"007", "7"},          {"35+partial.3", "35+partial.3"},
      {"+35+partial.03", "35+partial.3"},           {"35+partial", std::nullopt}, {"35+partial.x", std::nullopt},
      {"+partial.3", std::nullopt}, {"35+partial.", std::nullopt}, {"35+partial.+3", std::nullopt},
      {"35+partial.-3", std::nullopt}, {"x+partial.3", std::nullopt}, {"35+PARTIAL.3", std::nullopt},
      {"-35", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto s = parse(fmt::format("data = {}\npack = 2\n", c.value));
    EXPECT_EQ(s.has_value(), c.data.has_value());
    // Both are tested so that a mismatch is reported by the check above and an empty optional is
    // never dereferenced.
    if (s && c.data) { EXPECT_EQ(s->data, *c.data); }
  }
}

TEST(Stamp, IsCurrentOnlyWithThisProgramsWholeVersion) {
  const Volume v2 = Volume::from_index(1);
  const disc::DiscRecord rec{"A", 1, 0xabc, v2};
  const std::string disc = "disc = 2 A 1 abc\n";
  auto ours = parse(fmt::format("data = {}\npack = {}\n{}", port::data_version(), kPackVersion, disc));
  ASSERT_TRUE(ours);
  // Without a disc record to compare, the versions and a disc line for the volume are enough.
  EXPECT_TRUE(current(ours, v2, std::nullopt));
  EXPECT_TRUE(current(ours, v2, rec));
  // Only the number after the serial differs, 2 against 1, and that alone makes the stamp stale.
  EXPECT_FALSE(current(ours, v2, disc::DiscRecord{"A", 2, 0xabc, v2}));
  EXPECT_FALSE(current(ours, Volume::from_index(0), std::nullopt));
  for (const char* other : {"34", "35+partial.2", "35+partial.30", "35"}) {
    // The running program's own version would be current, so it is left out of the stale ones.
    if (port::data_version() == other) continue;
    SCOPED_TRACE(other);
    EXPECT_FALSE(current(parse(fmt::format("data = {}\npack = {}\n{}", other, kPackVersion, disc)), v2, std::nullopt));
  }
  // A build of the containers before chunk digests, and one older still, are remade.
  for (int pack : {1, 2})
    EXPECT_FALSE(current(parse(fmt::format("data = {}\npack = {}\n{}", port::data_version(), pack, disc)), v2,
                         std::nullopt));
}

}  // namespace
}  // namespace tovel::stamp
