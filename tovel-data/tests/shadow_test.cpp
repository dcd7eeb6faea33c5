// The shadow table and the console-float helpers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::shadow {
namespace {

using test::bits;
using test::QrsBuilder;

// A value-returning helper cannot use ASSERT, so a failed read records a non-fatal failure and
// hands back an empty index for the test to carry on with.
qrs::QrsIndex index_of(const QrsBuilder& q) {
  auto index = qrs::QrsIndex::read(q.build());
  if (!index) ADD_FAILURE() << index.error().display();
  return index ? std::move(*index) : qrs::QrsIndex{};
}

TEST(ReadShadows, LaterChunkWinsAndTheStreamEndsTheWalk) {
  QrsBuilder q;
  // Key 7 is given twice and ends at 5. The 0x0005 chunk stops the walk, so the (9, 8) after it is
  // never read and 9 keeps 1.
  q.shadow(7, 3).shadow(9, 1).shadow(7, 5).chunk(0x0005, {}).shadow(9, 8);
  auto table = read_shadows(index_of(q));
  ASSERT_TRUE(table) << table.error().display();
  EXPECT_EQ(*table, (ShadowTable{{7, 5}, {9, 1}}));

  QrsBuilder none;
  // A stream without a shadow chunk gives an empty table, not an error.
  none.chunk(0x0100, std::vector<std::uint8_t>(12, 0));
  EXPECT_EQ(read_shadows(index_of(none)), ShadowTable{});
}

TEST(ReadShadows, ValuePastTheEndFailsWithNoTable) {
  QrsBuilder q;
  // The key word takes the last four bytes, so the read of the value starts exactly at the end:
  // offset and limit in the message are both the buffer size.
  q.shadow(1, 2).chunk(0x1900, {0x07, 0, 0, 0});  // the value word is missing
  const auto index = index_of(q);
  const auto size = index.bytes.size();
  auto table = read_shadows(index);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().text(), fmt::format("read of 4 bytes at 0x{:x} runs past the end (0x{:x})", size, size));
}

TEST(NumericHelpers, Conversions) {
  struct Case {
    const char* name;
    // 64 bits hold every int32 and uint32 value, so INT32_MIN stays negative while 0xC0490FDB
    // stays positive.
    std::int64_t got, want;
  } cases[] = {
      {"ftoi4 1.5", ftoi4(bits(1.5f)), 24},
      {"ftoi4 -0.03", ftoi4(bits(-0.03f)), 0},
      {"ftoi4 2^28", ftoi4(bits(268435456.0f)), 0x7FFFFFFF},
      {"ftoi4 -2^28", ftoi4(bits(-268435456.0f)), INT32_MIN},
      {"itof12 4096", itof12(4096), bits(1.0f)},
      {"itof12 -2048", itof12(-2048), bits(-0.5f)},
      {"itof12 0", itof12(0), 0},
      {"truncate 2^31", truncate(bits(2147483648.0f)), 0x7FFFFFFF},
      {"truncate -2^31", truncate(bits(-2147483648.0f)), INT32_MIN},
      {"truncate -2^32", truncate(bits(-4294967296.0f)), 0},
      {"truncate -0.5", truncate(bits(-0.5f)), 0},
      {"truncate a zero exponent", truncate(0x00400000), 0},
      {"pack_rgb24", pack_rgb24(bits(255.9f), bits(0.5f), bits(-3.0f)), 0xFD00FF},
      {"pack_rgb24 saturates to all ones", pack_rgb24(bits(1e10f), 0, 0), 0xFF},
      {"angle16 180", angle16(bits(180.0f)), 0xC0490FDB},
      {"angle16 -180", angle16(bits(-180.0f)), 0xC0490FDB},
      {"angle16 90", angle16(bits(90.0f)), 0x3FC90FDB},
      {"scaled_i16", scaled_i16(-3, bits(2.5f)), -7},
      {"vertex_lane", vertex_lane(32, bits(0.5f)), bits(1.0f)},
      {"from_u32 2^32-1", from_u32(0xFFFFFFFF), 0x4F7FFFFF},
      {"shift_exponent past 255", shift_exponent(bits(-2.0f), 200), 0xFFFFFFFF},
      {"shift_exponent below 1", shift_exponent(bits(-2.0f), -200), 0x80000000},
      {"cross2", cross2({bits(2.0f), bits(3.0f)}, {bits(5.0f), bits(7.0f)}), bits(-1.0f)},
  };
  // Conversions drop the fraction toward zero: -0.03 * 16 = -0.48 gives 0, and -3 * 2.5 = -7.5
  // gives -7. pack_rgb24 keeps the low byte of each truncated lane, red lowest, so -3 becomes
  // 0xFD.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(NumericHelpers, VectorsAndDegrees) {
  // The w lane has a zero exponent and divides as zero. Products with the resulting r overflow and
  // are held at the largest magnitude with their own sign, never an infinity.
  const ps2f::Vec4 d = perspective_divide({bits(2.0f), 0, bits(-4.0f), 0x00000001});
  EXPECT_EQ(d, (ps2f::Vec4{0x7FFFFFFF, 0, 0xFFFFFFFF, 0x00000001}));  // w kept, r the largest magnitude
  // r = 1 / 2, so x, y and z are halved.
  EXPECT_EQ(perspective_divide({bits(2.0f), bits(4.0f), bits(8.0f), bits(2.0f)}),
            (ps2f::Vec4{bits(1.0f), bits(2.0f), bits(4.0f), bits(2.0f)}));
  // Degrees become radians, and 180 stays +pi here, where angle16 turns it into -pi.
  const auto r = rotation_of({bits(180.0f), bits(90.0f), 0});
  EXPECT_NEAR(std::bit_cast<float>(r[0]), 3.14159265f, 1e-6f);
  EXPECT_NEAR(std::bit_cast<float>(r[1]), 1.57079633f, 1e-6f);
  EXPECT_EQ(r[2], 0u);
  // A zero-exponent accumulator lane counts as +0, so -0 + -0 gives +0 here.
  EXPECT_EQ(vec4_madd({0x80000000, bits(1.0f), 0x00000005, 0}, {0x80000000, bits(2.0f), bits(3.0f), 0}, bits(2.0f)),
            (ps2f::Vec4{0, bits(5.0f), bits(6.0f), 0}));
  // Lanes with a zero exponent lose their sign and fraction alike.
  EXPECT_EQ(flush_lanes({0x80000000, 0x00000007, bits(1.0f), 0x807FFFFF}), (ps2f::Vec4{0, 0, bits(1.0f), 0}));
  EXPECT_EQ(sin_cos_term(bits(3.0f), bits(2.0f), bits(0.5f)), bits(3.0f));
}

TEST(NumericHelpers, TableRefsNameTheirTable) {
  const std::array<int, 3> list{10, 20, 30};
  // The pointers follow the order of the indexes, not of the list.
  const auto refs = table_refs<int, 2>("colours", {2, 0}, list);
  EXPECT_EQ(*refs[0], 30);
  EXPECT_EQ(*refs[1], 10);
  // Index 1 is valid; 3 equals the list's size and is the first one out of range.
  const std::array<std::uint32_t, 2> bad{1, 3};
  EXPECT_DEATH((void)table_refs("colours", bad, std::span<const int>(list)), "colours: index 3 is past its list of 3");
}

}  // namespace
}  // namespace tovel::shadow
