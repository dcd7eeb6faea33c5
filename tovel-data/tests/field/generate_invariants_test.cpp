// Properties every generated field keeps over many seeds, and the digests that catch any
// change in the order of the generator's draws.
#include <gtest/gtest.h>

#include "field_fixture.h"
#include "tovel/build/hash.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"

namespace tovel {
namespace {

// Each modulus cycles one parameter on its own, so the runs mix types, weathers, grounds and
// objects. Event 14 comes when 35 divides i, event 3 for the other multiples of 7, and 0
// otherwise. The seed product wraps modulo 2^32; its multiplier is odd, so no two i share a seed.
Params seeded(std::uint32_t i) {
  return {.seed = i * 2654435761u + 17,
          .field_type = i % 11,
          .weather = i % 13,
          .ground = i % 3,
          .object = i % 4,
          .event = i % 7 == 0 ? std::int32_t(i % 5 == 0 ? 14 : 3) : 0,
          .protect = i % 3 == 0,
          .skip_init = i % 9 == 0};
}

// Kinds that must land on free cells. The other kinds skip that check in the replay but still mark
// their cells.
bool scattered(ObjectKind k) {
  return k == ObjectKind::Key || k == ObjectKind::Sub || k == ObjectKind::Base || k == ObjectKind::Tree;
}

TEST(FieldGenerate, KeepsItsInvariantsOverAThousandSeeds) {
  const FieldTable t = test::expected_field_table();
  int fields = 0;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const Params p = seeded(i);
    SCOPED_TRACE(fmt::format("seed {} type {}", p.seed, p.field_type));
    auto f = Field::generate(t, p);
    ASSERT_TRUE(f) << f.error().display();
    ++fields;
    // Replaying the footprints in order: a scattered object never lands on an earlier
    // placement, a lake's block or the event block.
    std::vector<std::uint8_t> taken(1600, 0);
    if (p.event != 0)
      for (std::uint32_t x = 19; x <= 21; ++x)
        for (std::uint32_t y = 19; y <= 21; ++y) taken[x * 40 + y] = 1;
    for (const Object& o : f->objects) {
      for (std::uint32_t a = 0; a < o.w && scattered(o.kind); ++a)
        for (std::uint32_t b = 0; b < o.h; ++b) {
          ASSERT_EQ(taken[(o.x + a) * 40 + o.y + b], 0) << o.x << ", " << o.y;
        }
      // A lake is stored one cell in from the corner of its 3 by 3 block, so the corner is stepped
      // back: a lake at (5, 7) takes cells 4 to 6 by 6 to 8.
      const std::uint32_t x0 = o.kind == ObjectKind::Lake ? o.x - 1 : o.x, y0 = o.kind == ObjectKind::Lake ? o.y - 1 : o.y;
      const std::uint32_t w = o.kind == ObjectKind::Lake ? 3 : o.w, h = o.kind == ObjectKind::Lake ? 3 : o.h;
      for (std::uint32_t a = 0; a < w; ++a)
        for (std::uint32_t b = 0; b < h; ++b) taken[(x0 + a) * 40 + y0 + b] = 1;
      if (o.level) {
        ASSERT_EQ(o.z, 0u);
      }
      // Twice the centre of the footprint, which keeps half cells whole: x 5 with w 3 gives 13,
      // for a centre at 6.5.
      ASSERT_EQ(o.cell, (std::array{std::int32_t(2 * o.x + o.w), std::int32_t(2 * o.y + o.h)}));
    }
    // The first 1600 bytes are the 40 by 40 layer zero. Equality also shows that nothing but the
    // objects and the event block marks that layer.
    EXPECT_EQ(taken, std::vector<std::uint8_t>(f->check.begin(), f->check.begin() + 1600));
    if (p.event == 0) {
      // The start needs a free 2 by 2 block: s + 1 is the next y, s + 40 the next x. With an event
      // the start may stand on marked cells, so the check is left out.
      const std::size_t s = f->start[0] * 40 + f->start[1];
      EXPECT_EQ(f->check[s] | f->check[s + 1] | f->check[s + 40] | f->check[s + 41], 0);
    }
    // The draw count is the number of steps from the seed to the final state.
    Rng r{p.seed, 0};
    while (r.count < f->rng.count) r.next();
    // The counts agree by now, so it is the seeds that can still differ: a draw that was not
    // counted would show here.
    EXPECT_EQ(r, f->rng);
  }
  EXPECT_EQ(fields, 1000);
}

// Low byte first: 0x01020304 becomes 04 03 02 01, whatever the byte order of the host.
void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Every output member in declaration order, little-endian.
std::vector<std::uint8_t> serialised(const Field& f) {
  // Values are joined without lengths or markers, and an absent entrance or dungeon position adds
  // no bytes. The digests below depend on this exact order and width, so a change here changes
  // them even if the generator is untouched.
  std::vector<std::uint8_t> out;
  put(out, f.init_draws);
  for (std::uint32_t h : f.map) put(out, h);
  for (const auto* grid : {&f.check, &f.check3, &f.mnt}) out.insert(out.end(), grid->begin(), grid->end());
  for (const Hill& h : f.hills) put(out, h.x), put(out, h.y), put(out, h.size);
  for (const Object& o : f.objects) {
    for (std::uint32_t v : {std::uint32_t(o.kind), std::uint32_t(o.index), o.x, o.y, o.w, o.h, o.pos[0], o.pos[1],
                            std::uint32_t(o.cell[0]), std::uint32_t(o.cell[1]), std::uint32_t(o.level), o.z})
      put(out, v);
  }
  for (const Cover& c : f.covers) {
    put(out, c.x), put(out, c.y), put(out, c.quadrant);
    out.insert(out.end(), c.mesh.begin(), c.mesh.end());
  }
  if (f.entrance) put(out, (*f.entrance)[0]), put(out, (*f.entrance)[1]);
  if (f.dungeon_pos)
    for (std::uint32_t v : *f.dungeon_pos) put(out, v);
  for (std::uint32_t v : f.start) put(out, v);
  for (std::uint32_t v : f.start_pos) put(out, v);
  put(out, f.rng.seed), put(out, f.rng.count);
  return out;
}

TEST(FieldGenerate, MatchesTheDigestsOfItsDrawOrder) {
  const FieldTable t = test::expected_field_table();
  struct Case {
    Params params;
    const char* digest;
  } kCases[] = {
      {{.seed = 1, .field_type = 0},
       "c3028a9035b0ee20ccb51346b00495baabafab095e0b19cbd8cb9b3203985bcf"},
      {{.seed = 0xDEADBEEF, .field_type = 1, .weather = 5, .ground = 2, .object = 1},
       "38a30ce15b942f89e377208026a0c4b9bc0652ce89c4ecfbcb425966804419e4"},
      {{.seed = 42, .field_type = 2, .ground = 1, .object = 2},
       "9f4308e6ebf8f261f2a0cfce8c4b3b9304e81f8cfadc113b96db9f1e5c339c23"},
      {{.seed = 7, .field_type = 5, .weather = 9, .event = 14},
       "d5372b6480b17f6b06a9026fc74049ffa12da26761b5634983c1101a9a7172b4"},
      {{.seed = 99, .field_type = 6, .weather = 2, .event = 5, .protect = true},
       "452336e88be0043a7db03a6c9f247658560a5c69cdc096f4badf100a617de367"},
      {{.seed = 123456, .field_type = 10, .ground = 2, .object = 9, .skip_init = true},
       "f2360aae042f32d37636dcd8a12d4429938c0a87496673596f693f0d89537c6e"},
      {{.seed = 5, .field_type = 9, .event = 28},
       "be7505538ac6d4e0140f65eb089cbd285de4a0f6b9b85c6f2d2144ef2a4c2733"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("seed {} type {}", c.params.seed, c.params.field_type));
    auto f = Field::generate(t, c.params);
    ASSERT_TRUE(f) << f.error().display();
    // One digest covers the whole field, so a mismatch tells that some value or draw moved but not
    // which.
    EXPECT_EQ(build::hex(build::blake3(serialised(*f))), c.digest);
  }
}

}  // namespace
}  // namespace tovel
