// The effect worlds: what they are made of, the table minimums they check, their update
// and draw passes over the draw lists, and the hit marks.
#include <gtest/gtest.h>

#include <bit>

#include "effect_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

using namespace test::fx;


// Every item a drawer is handed, by its layer, in order.
std::vector<std::uint16_t> g_drawn;
// Stands in for the drawer that draw_elements and draw call for each item. g_drawn is shared by
// the tests and only grows here, so a test clears it before the first draw it means to record.
void recording_drawer(const DrawItem& item, const EffectFiles&, desktop::Layers&, const EffectView&) {
  g_drawn.push_back(layer_of(item));
}

ClumpDraw clump_at(std::uint16_t layer) {
  ClumpDraw d;
  d.layer = layer;
  return d;
}

TEST(EffectWorlds, AreMadeWithTheirPoolsAndMarks) {
  const Effects w = test::fixture_world();
  EXPECT_EQ(w.elements.slots.size(), 500u);
  EXPECT_EQ(w.elements.uses_rows2, 1);
  EXPECT_EQ(w.elements.stream_rows, 0);
  EXPECT_EQ(w.particles.pool.size(), 2000u);
  EXPECT_EQ(w.particles.stream, 0);
  EXPECT_EQ(w.files.files.size(), 1u);
  EXPECT_EQ(w.marks.value, bits(250.0f));
  EXPECT_EQ(w.marks.names, (std::vector<std::pair<std::string, std::string>>{{"xeffect", "CMP_ring"}, {"particle", ""}}));
  EXPECT_EQ(w.fly_slots.size(), 16u);
  for (const Element& e : w.elements.slots) {
    EXPECT_EQ(e.live, 0);
    // A slot not in use is not all zeros: its link kind is 0xFFFF and its link id -1, so clearing
    // one to zero would not give this state.
    EXPECT_EQ(e.position_link.kind, 0xFFFF);
    EXPECT_EQ(e.rotation_link.id, -1);
  }

  const StreamEffects s = test::fixture_stream_world();
  EXPECT_EQ(s.elements.slots.size(), 50u);
  EXPECT_EQ(s.elements.stream_rows, 1);
  EXPECT_EQ(s.elements.uses_rows2, 0);
  EXPECT_EQ(s.particles.pool.size(), 150u);
  EXPECT_EQ(s.particles.stream, 1);
  EXPECT_EQ(s.marks.value, bits(250.0f));
}

TEST(EffectWorlds, AMissingFileMakesNoWorld) {
  // The group asks for two files, and the error names the one that is lacking, in lower case and
  // without its extension.
  const test::EffectGroup g = test::effect_group({"XEFFECT.QRS", "X81.QRS"});
  const auto w = Effects::make(g.tables(), *test::xeffect_archive(), 0);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().display(), "not found: x81");
  const auto s = StreamEffects::make(g.tables(), *test::xeffect_archive(), 0);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "not found: x81");
}

TEST(EffectWorlds, ATableOneRowShortStopsTheWorldWithItsName) {
  struct Case {
    const char* field;
    void (*shorten)(test::EffectGroup&);
    // rows is what is left once shorten has run and want is the least the world takes: for
    // generators, 238 are left of 239. The cases that clear a table leave 0 and show that an empty
    // table gets the same message as a short one.
    std::size_t rows, want;
  } cases[] = {
      {"generators", [](test::EffectGroup& g) { g.group.generators.pop_back(); }, 238, 239},
      {"thunder_offsets", [](test::EffectGroup& g) { g.group.thunder_offsets.pop_back(); }, 15, 16},
      {"element_generators", [](test::EffectGroup& g) { g.group.element_generators.pop_back(); }, 12, 13},
      {"element_ffs", [](test::EffectGroup& g) { g.group.element_ffs.pop_back(); }, 18, 19},
      {"sprite_color_table", [](test::EffectGroup& g) { g.sprite_colours = 23; }, 23, 24},
      {"summons_wave", [](test::EffectGroup& g) { g.group.summons_wave.pop_back(); }, 3, 4},
      {"ring89", [](test::EffectGroup& g) { g.group.ring89.pop_back(); }, 3, 4},
      {"ring90", [](test::EffectGroup& g) { g.group.ring90.pop_back(); }, 4, 5},
      {"ring91", [](test::EffectGroup& g) { g.group.ring91.clear(); }, 0, 5},
      {"tornado_smoke1", [](test::EffectGroup& g) { g.group.tornado_smoke1.pop_back(); }, 3, 4},
      {"tornado_smoke2", [](test::EffectGroup& g) { g.group.tornado_smoke2.pop_back(); }, 3, 4},
      {"tornado_smoke3", [](test::EffectGroup& g) { g.group.tornado_smoke3.pop_back(); }, 3, 4},
      {"particle_effects", [](test::EffectGroup& g) { g.group.particle_effects.pop_back(); }, 38, 39},
      {"fall_level", [](test::EffectGroup& g) { g.group.fall_level.clear(); }, 0, 4},
      {"fall_delay", [](test::EffectGroup& g) { g.group.fall_delay.pop_back(); }, 3, 4},
      {"fall_et", [](test::EffectGroup& g) { g.group.fall_et.pop_back(); }, 11, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case starts from a fresh full group, so one table alone is short and the message can
    // name no other.
    test::EffectGroup g = test::effect_group();
    c.shorten(g);
    const std::string want = fmt::format("effect: {} holds {} rows, want {}", c.field, c.rows, c.want);
    const auto w = Effects::make(g.tables(), *test::xeffect_archive(), 0);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text(), want);
    const auto s = StreamEffects::make(g.tables(), *test::xeffect_archive(), 0);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), want);
  }
  // The group passes as the fixture makes it, with 24 sprite colours, so each failure above comes
  // from the table its case shortened.
  EXPECT_FALSE(check_minimums(table_minimums(test::effect_group().group, 24)));
}

TEST(EffectWorlds, EachUpdateEmptiesOnlyItsOwnList) {
  Effects w = test::fixture_world();
  FixedEffectHost host;
  host.set_view(test::forward_view());
  w.element_draws.push_back(clump_at(1));
  w.particle_draws.push_back(clump_at(2));
  w.extra_draws.push_back(clump_at(3));
  // The capacity is read back because reserve may give more than the 64 asked for. A list replaced
  // by a new one, where it should be cleared, would lose this room.
  w.element_draws.reserve(64);
  const std::size_t capacity = w.element_draws.capacity();

  // No live element: the list is still emptied, keeping its room.
  w.update(host);
  EXPECT_TRUE(w.element_draws.empty());
  EXPECT_EQ(w.element_draws.capacity(), capacity);
  EXPECT_EQ(w.particle_draws.size(), 1u);
  w.element_draws.push_back(clump_at(1));
  w.update_particles(host);
  EXPECT_TRUE(w.particle_draws.empty());
  EXPECT_EQ(w.element_draws.size(), 1u);
  EXPECT_EQ(w.extra_draws.size(), 1u);
}

TEST(EffectWorlds, DrawTheirListsInOrderAndKeepThem) {
  Effects w = test::fixture_world();
  w.extra_draws = {clump_at(3)};
  w.element_draws = {clump_at(1), clump_at(4)};
  w.particle_draws = {clump_at(2)};
  desktop::Layers layers;
  const EffectView view = test::forward_view();
  g_drawn.clear();
  w.draw_elements(layers, view, recording_drawer);
  w.draw_elements(layers, view, recording_drawer);
  w.draw(layers, view, recording_drawer);
  // Each draw_elements call hands over the extra draws and then the element draws, 3, 1, 4, and
  // the single draw adds only the particle list, 2. The second 3, 1, 4 is there because drawing
  // does not empty a list.
  EXPECT_EQ(g_drawn, (std::vector<std::uint16_t>{3, 1, 4, 3, 1, 4, 2}));
  EXPECT_EQ(w.extra_draws.size(), 1u);
  EXPECT_EQ(w.element_draws.size(), 2u);

  StreamEffects s = test::fixture_stream_world();
  s.element_draws = {clump_at(1)};
  s.particle_draws = {clump_at(2)};
  g_drawn.clear();
  s.draw(layers, view, recording_drawer);
  s.draw(layers, view, recording_drawer);
  EXPECT_EQ(g_drawn, (std::vector<std::uint16_t>{1, 2, 1, 2}));
}

TEST(EffectWorlds, StepEveryLiveSlotInOrder) {
  Effects w = test::fixture_world();
  FixedEffectHost host;
  host.set_view(test::forward_view());
  EffectCx cx = w.context(host);
  // The slots are set up out of order, and 499 is the last of the world's 500, so the result shows
  // both slot order and the upper end of the pass.
  for (std::size_t i : {7u, 2u, 499u}) {
    w.elements.reset_slot(cx, i, kClump);
    w.elements.at(i).position = {0, bits(1000), 0, ps2f::kOne};
    // With the flag set, own_priority becomes the draw item's layer; giving it the slot's index
    // lets the layers below tell which slot made each item.
    w.elements.at(i).own_priority_flag = 1;
    w.elements.at(i).own_priority = std::uint16_t(i);
  }
  w.update(host);
  std::vector<std::uint16_t> layers;
  for (const DrawItem& d : w.element_draws) layers.push_back(layer_of(d));
  EXPECT_EQ(layers, (std::vector<std::uint16_t>{2, 7, 499}));
  // Slot 3 was never set up, so update passes over it and its age stays 0.
  EXPECT_EQ(w.elements.at(3).age, 0);
}

TEST(HitMarks, FillsTwentySlotsAndReusesAFreedOne) {
  HitMarks marks;
  for (std::int32_t c = 100; c < 120; ++c) {
    const auto r = marks.insert(c);
    ASSERT_TRUE(r.found);
    // Slots fill from the lowest up: 100 goes to slot 0 and 119 to slot 19, which leaves no room
    // for the 120 tried next.
    EXPECT_EQ(r.slot, std::size_t(c - 100));
  }
  const auto full = marks.insert(120);
  EXPECT_FALSE(full.found);
  EXPECT_FALSE(marks.find(120).found);

  const auto removed = marks.remove(103);
  ASSERT_TRUE(removed.found);
  EXPECT_EQ(removed.slot, 3u);
  EXPECT_EQ(marks.slots[3].chara, 103);  // the word keeps its value
  // The slot's word still reads 103, so find and remove must go by something other than the word
  // to know that the slot is free.
  EXPECT_FALSE(marks.find(103).found);
  EXPECT_FALSE(marks.remove(103).found);

  const auto reused = marks.insert(120);
  ASSERT_TRUE(reused.found);
  EXPECT_EQ(reused.slot, 3u);
  EXPECT_EQ(marks.find(120).slot, 3u);
  // No duplicate check: the caller asks find first.
  EXPECT_FALSE(marks.insert(120).found);
}

}  // namespace
}  // namespace tovel::effect
