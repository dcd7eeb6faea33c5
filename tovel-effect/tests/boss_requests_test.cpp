// The boss effect pool and its requests: the pool's first fill and its limit, the
// requests that start nothing, the ring's palette, the burst's heights, the volume's
// float conversion and the collapsing flash.
#include "tovel/effect/boss/requests.h"

#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;

// Boss tables holding the named rows and fields, each row a copy of the world's first.
struct PoolRig : test::TaskRig {
  BossFxPool pool;
  explicit PoolRig(std::initializer_list<std::uint32_t> rows = {}, std::initializer_list<std::uint32_t> fields = {}) {
    auto& t = world.files.boss_generators;
    for (const std::uint32_t r : rows) t.rows[r] = world.files.particle_tables.generators.at(0);
    for (const std::uint32_t f : fields) t.force_fields[f] = particle::ForceField{{}, f, 0, 0, 0, 0, 0};
  }
  // Returns the world's own tables by reference, so rows added after the rig was built are seen by
  // later requests.
  const BossGenerators& tables() const { return world.files.boss_generators; }
};

// Builds a kind 0 request whose words are a leading one and then the four components of the point.
// Only x varies between calls.
BossFxRequest eruption(float x) {
  const ps2f::Vec4 p = point(x, 20, 30);
  return {0, {ps2f::kOne, p.x, p.y, p.z, p.w}};
}

TEST(BossPool, TheFirstRequestFillsThePoolAndTakesSlotZero) {
  PoolRig rig({0x5EEA30}, {0x5EEA70, 0x5EEA90});
  EffectCx cx = rig.cx();
  // A new pool has no entries at all; the first request creates the full set of kEntries, and
  // later ones only look for a free slot among them.
  EXPECT_TRUE(rig.pool.entries.empty());
  EXPECT_EQ(request(rig.pool, cx, rig.tables(), eruption(10)), 0);
  ASSERT_EQ(rig.pool.entries.size(), BossFxPool::kEntries);
  EXPECT_EQ(rig.pool.entries[0].kind(), fx_kind::kModel);
  EXPECT_EQ(rig.pool.entries[0].alive, 1);
  EXPECT_EQ(rig.pool.entries[1].kind(), fx_kind::kFree);
  EXPECT_EQ(request(rig.pool, cx, rig.tables(), eruption(20)), 1);
  // Each eruption starts one generator, so two requests leave two.
  ASSERT_EQ(rig.world.particles.live.size(), 2u);
  EXPECT_EQ(rig.world.particles.live[0].texture_override, 158);
  ASSERT_TRUE(rig.world.particles.live[0].force_fields[1]);
  // The second address given to the rig lands in field slot 1.
  EXPECT_EQ(rig.world.particles.live[0].force_fields[1]->identity, 0x5EEA90u);
}

TEST(BossPool, AFullPoolDropsTheEntryButTheRequestStillSoundsAndEmits) {
  PoolRig rig({0x5EEA30});
  EffectCx cx = rig.cx();
  // Placeholders take every slot in order. They emit nothing and are never stepped here, so they
  // stay in place and the one generator found later must come from the request.
  for (std::size_t k = 0; k < BossFxPool::kEntries; ++k) ASSERT_EQ(rig.pool.insert(1, fx::Empty{}), std::int32_t(k));
  const std::size_t sounds = rig.host.requests.size();
  // The result of -1 says only that no entry was stored. A caller can't read it as "nothing
  // happened", since the sounds and the generator have already gone out.
  EXPECT_EQ(request(rig.pool, cx, rig.tables(), eruption(10)), -1);
  EXPECT_EQ(rig.pool.entries.size(), BossFxPool::kEntries);
  EXPECT_EQ(rig.host.requests.size(), sounds + 3);  // sounds 36, 68 and 56
  EXPECT_EQ(rig.world.particles.live.size(), 1u);
  EXPECT_EQ(rig.host.requests.back().words[5], 56u);
  EXPECT_EQ(rig.host.requests.back().words[6], 60u);
}

TEST(BossPool, RequestsThatNameNothingStartNothing) {
  struct Case {
    const char* name;
    BossFxRequest r;
  } kCases[] = {
      {"a magic square of type 3", {1, {3, 0, 0, 0, ps2f::kOne}}},
      {"a boss simulation, whose records are not in", {6, {}}},
      {"a body object, whose build is described nowhere", {22, {0, 7, 4}}},
      {"a kind past the table", {40, {}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // One magic square row is present, so type 3 can't pass merely because the table is empty.
    PoolRig rig({0x5EFF60 + 56 * 2}, {});
    EffectCx cx = rig.cx();
    EXPECT_EQ(request(rig.pool, cx, rig.tables(), c.r), -1);
    // Accepts both a pool that was never filled, where no free slot is reported, and a filled one
    // whose slot 0 is still free.
    EXPECT_EQ(rig.pool.first_free().value_or(0), 0u);
    EXPECT_TRUE(rig.host.requests.empty());
    EXPECT_TRUE(rig.world.particles.live.empty());
  }
}

TEST(BossPool, AMagicSquareSoundsItsTypeAndLeavesItsLight) {
  // The request's z is 40. Types 0 and 2 emit at that height and type 1 at 40 + 310 = 350, while
  // the light hangs 300 above for type 0 and 200 above for the others. Only type 1 is tried with
  // two host values, and they choose different sounds.
  struct Case {
    std::uint32_t type, host_value;
    std::uint32_t tag, sound;
    std::size_t generators;
    std::int32_t life;
    std::uint32_t emit_z, light_z;
  } kCases[] = {
      {0, 0, tag::kSoundAt, 228, 3, 80, bits(40), bits(340)},
      {1, 5, tag::kSoundAt, 68, 1, 60, bits(350), bits(240)},
      {1, 9, tag::kSoundAtWith, 41, 1, 60, bits(350), bits(240)},
      {2, 0, tag::kSoundAtWith, 35, 2, 80, bits(40), bits(240)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " with host value " << c.host_value);
    PoolRig rig;
    // Default rows are enough here: the test reads the position and fade that the request sets,
    // not what the row holds.
    for (std::uint32_t r = 0; r < 8; ++r) rig.world.files.boss_generators.rows[0x5EFF60 + 56 * r] = {};
    struct Valued : test::TaskHost {
      std::uint32_t v = 0;
      std::uint32_t host_value() override { return v; }
    } host;
    host.v = c.host_value;
    // The context is built on the local host, so the requests are recorded there and not in
    // rig.host.
    EffectCx cx = rig.world.context(host);
    const std::int32_t slot = request(rig.pool, cx, rig.tables(), {1, {c.type, bits(10), bits(20), bits(40), 0}});
    ASSERT_EQ(slot, 0);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].tag(), c.tag);
    EXPECT_EQ(host.requests[0].words[5], c.sound);
    ASSERT_EQ(rig.world.particles.live.size(), c.generators);
    for (const auto& g : rig.world.particles.live) {
      EXPECT_EQ(g.position.z, c.emit_z);
      EXPECT_EQ(g.distance_fade, 0);
    }
    const auto& light = std::get<fx::RingLight>(*rig.pool.entries[0].payload);
    EXPECT_EQ(light.life, c.life);
    EXPECT_EQ(light.delay, 10);
    // The request's y of 20 plus 200.
    EXPECT_EQ(light.light_position.y, bits(220));
    EXPECT_EQ(light.light_position.z, c.light_z);
    // The light begins hidden and has its delay of 10 still to run.
    EXPECT_EQ(light.visible, 0);
  }
}

TEST(BossPool, AnEnergyRingsCodeNamesItsPalette) {
  // In these cases the suffix is the code less 3: code 8 gives c5 and code 10 gives c7, while code
  // 3 gives the plain name.
  struct Case {
    std::uint32_t code;
    const char* name;
  } kCases[] = {{3, "CLT_x000"}, {5, "CLT_x000c2"}, {8, "CLT_x000c5"}, {10, "CLT_x000c7"}};
  for (const Case& c : kCases) EXPECT_EQ(energy_ring_clut(c.code), c.name) << c.code;

  PoolRig rig({0x5F0580}, {0x5F05C0, 0x5F05E0, 0x5F0600});
  EffectCx cx = rig.cx();
  const auto file = rig.world.files.find("particle");
  ASSERT_TRUE(file);
  const auto c5 = rig.world.files.file(*file).object_index("CLT_x000c5");
  ASSERT_TRUE(c5);
  (void)rig.pool.insert(1, fx::Empty{});
  // The placeholder inserted just before holds slot 0, which pushes the ring to slot 1 and makes
  // its anchor numbers differ from plain item indexes.
  const std::int32_t slot = start_energy_ring(rig.pool, cx, rig.tables(), point(0, 0, 100), ps2f::kOne, 0, bits(50),
                                              bits(80), 3, 40, 8);
  ASSERT_EQ(slot, 1);
  const auto& ring = std::get<fx::EnergyRing>(*rig.pool.entries[1].payload);
  ASSERT_EQ(ring.items.size(), 3u);
  const std::int32_t delays[] = {0, 0, 10};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const fx::RingItem& item = ring.items[i];
    // Anchors come in blocks of 256 per slot, so the three items in slot 1 use 256, 257 and 258
    // and can't collide with a ring in slot 0.
    EXPECT_EQ(item.anchor, 256u + i);
    EXPECT_EQ(item.delay, delays[i]);
    ASSERT_TRUE(item.model);
    EXPECT_EQ(item.model->override_palette, std::uint32_t(*c5));
    // Each item keeps its generator, already linked to its anchor, until its delay has run out.
    ASSERT_TRUE(item.waiting);
    EXPECT_EQ(item.waiting->position_link.id, std::int32_t(256 + i));
    ASSERT_TRUE(item.waiting->force_fields[0] && item.waiting->force_fields[1]);
    EXPECT_EQ(item.waiting->force_fields[0]->identity, 0x5F05E0u);
    EXPECT_EQ(item.waiting->force_fields[1]->identity, 0x5F0600u);
    // Odd items start on the far side of the centre.
    EXPECT_EQ(test::real(item.position.x), i % 2 ? -50.0f : 50.0f);
  }
  EXPECT_TRUE(rig.world.particles.live.empty());  // the items add theirs as they start
}

TEST(BossPool, TheGeneratorBurstStacksItsHeights) {
  // Four rows give five generators, so one row is used twice.
  PoolRig rig({0x5EF9F0 + 56 * 2, 0x5EF9F0 + 56 * 3, 0x5EF9F0 + 56 * 4, 0x5EF9F0 + 56 * 7});
  EffectCx cx = rig.cx();
  start_generator_burst(cx, rig.tables(), point(5, 6, 40));
  std::vector<float> heights;
  for (const auto& g : rig.world.particles.live) heights.push_back(test::real(g.position.z));
  // Measured from the given z of 40, the heights are 100, 170 and 170 above, 40 below, and 50
  // above.
  EXPECT_EQ(heights, (std::vector<float>{140, 210, 210, 0, 90}));
  EXPECT_EQ(rig.host.battle_draws, 10u);  // one turn a dust puff
}

TEST(BossPool, TheVolumesConvertFloatsTheirOwnWay) {
  // Volume 0 clamps: -3 becomes 0 and 5e9 the largest 32-bit value. Volumes 2 and 3 wrap -3 round
  // to 0xFFFFFFFD. Fractions are cut, not rounded, so 255.9 gives 255. The 3e9 cases lie above the
  // signed 32-bit range and must still come through whole.
  struct Case {
    float value;
    std::uint8_t volume;
    std::uint32_t want;
  } kCases[] = {
      {-3.0f, 0, 0},          {-3.0f, 3, 0xFFFFFFFDu}, {0.5f, 1, 0},           {0.5f, 2, 0},
      {255.9f, 0, 255},       {255.9f, 3, 255},        {5e9f, 0, 0xFFFFFFFFu}, {3e9f, 1, 3000000000u},
      {3e9f, 2, 3000000000u}, {-3.0f, 2, 0xFFFFFFFDu}, {1.0f, 0, 1},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(float_to_u32_by_volume(bits(c.value), c.volume), c.want) << c.value << " on " << int(c.volume);
}

TEST(BossPool, TheFlashAnnouncesOnceDrawsElevenTimesAndBurstsOnTheEleventh) {
  PoolRig rig;
  EffectCx cx = rig.cx();
  fx::FlashBurst f = fx::FlashBurst::make(cx, point(1, 2, 3));
  ASSERT_TRUE(f.model);
  std::vector<std::size_t> bursts;
  std::size_t steps = 0;
  for (; steps < 200; ++steps) {
    // The burst is only reported here, with its position; the step doesn't start it, so the caller
    // has to act on it.
    const auto s = f.step(cx, rig.tables());
    if (s.burst_at) {
      bursts.push_back(steps + 1);
      EXPECT_EQ(*s.burst_at, point(1, 2, 3));
    }
    // Leaving before the increment keeps steps at the index of the ending step, which is why the
    // check below adds 1 to reach 72.
    if (!s.alive) break;
  }
  EXPECT_EQ(bursts, (std::vector<std::size_t>{11}));
  EXPECT_EQ(steps + 1, 11u + 61u);  // sixty more frames, then it reports its end
  std::size_t flashes = 0;
  for (const DrawItem& d : rig.world.element_draws) {
    // The flash's model may draw into the same list, so anything that isn't a sprite is passed
    // over.
    const auto* s = std::get_if<SpriteDraw>(&d);
    if (!s) continue;
    EXPECT_EQ(s->sprite.colour, 0x80E0FFFFu);
    // The width shrinks by 100 a draw, from 1000 on the first to exactly 0 on the eleventh.
    EXPECT_EQ(s->sprite.scale_x, bits(1000.0f - 100.0f * float(flashes)));
    ++flashes;
  }
  EXPECT_EQ(flashes, 11u);
  std::vector<std::uint32_t> sounds;
  for (const auto& r : rig.host.requests)
    if (r.tag() == tag::kSoundWith) sounds.push_back(r.words[1]);
  // The list covers the whole run, so a sound repeated on a later step would fail here.
  EXPECT_EQ(sounds, (std::vector<std::uint32_t>{159, 35, 40}));
}

}  // namespace
}  // namespace tovel::effect::boss
