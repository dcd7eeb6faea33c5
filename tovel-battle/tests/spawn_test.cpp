/*
 * Exercises how battle entries are placed, from one packed word up to whole fields and dungeon
 * floors, and how they are stepped and removed afterwards. The placing tests set up an EntryArea,
 * adjust its context, tables, save image or random source, and read the result back from the
 * chains: 0 holds foes, 1 circles and 2 objects. Slots run in one sequence across the chains, so
 * entries are addressed by spawn order. Chains take their key from the context when made, so a
 * change to the key's words means making them again. Two random sources take part: the area's Rand
 * and an Rng passed in by the caller.
 */
#include "tovel/battle/spawn.h"

#include <bit>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/entry_kit.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/races.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace spawn_test {

using testkit::EntryArea;
using testkit::point;
using testkit::ScriptedRand;

// Positions and headings are kept as raw 32-bit float patterns, so a comparison with a tolerance
// has to reinterpret the bits first.
float f(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Four members share the circle in steps of 90 degrees, starting at -45, at a radius of 300 around
// the placement.
TEST(StepMember, AGroupStandsOnACircleFacingOutward) {
  EntryArea a;
  EntryPlacement p = a.at(0, 0, 0, 1);
  const entry::SpawnResult r = entry::step_member(a.chains, a.cx, a.hooks, p, 4);
  EXPECT_EQ(r, (entry::SpawnResult{true, 3}));
  ASSERT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 1, 2, 3}));
  const double kDegrees[] = {-45, 45, 135, -135};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const EnemyState& s = a.states[i];
    const double a_rad = kDegrees[i] * std::numbers::pi / 180;
    // The angles go through 16-bit steps: within a tenth of a unit of the true circle.
    EXPECT_NEAR(f(s.placement.position.x), 300 * std::cos(a_rad), 0.1);
    EXPECT_NEAR(f(s.placement.position.y), 300 * std::sin(a_rad), 0.1);
    // After the spawn, group_size holds the member's index, 0 to 3, and no longer a count.
    EXPECT_EQ(s.placement.group_size, static_cast<std::int32_t>(i));
    // A heading is the member's angle plus 90 degrees, wrapped: the third member stands at 135,
    // 135 + 90 = 225, and 225 - 360 gives -135.
    double facing = kDegrees[i] + 90;
    if (facing > 180) facing -= 360;
    EXPECT_NEAR(f(s.heading), facing * std::numbers::pi / 180, 0.001);
  }
  // One member stands at the placement itself, with group size 0; none spawns nothing.
  EntryArea one;
  EXPECT_EQ(entry::step_member(one.chains, one.cx, one.hooks, one.at(5, 6, 0, 1), 1), (entry::SpawnResult{true, 0}));
  EXPECT_EQ(one.states[0].placement.position, point(5, 6));
  EXPECT_EQ(one.states[0].placement.group_size, 0);
  // A count of 0 and a mode of 2 both give the empty result, although kind 1 itself is valid.
  EXPECT_EQ(entry::step_member(one.chains, one.cx, one.hooks, one.at(5, 6, 0, 1), 0), entry::SpawnResult{});
  EXPECT_EQ(entry::step_member(one.chains, one.cx, one.hooks, one.at(5, 6, 2, 1), 1), entry::SpawnResult{});
  // Kinds the tables do not have spawn nothing.
  EXPECT_EQ(entry::step_member(one.chains, one.cx, one.hooks, one.at(5, 6, 0, 303), 1), entry::SpawnResult{});
  // The kind limit depends on the mode: 45 is past the objects here, yet foes go on well beyond
  // it.
  EXPECT_EQ(entry::step_member(one.chains, one.cx, one.hooks, one.at(5, 6, 1, 45), 3), entry::SpawnResult{});
  // Only the first call on this area spawned; a refused call that still linked an entry would show
  // up in this sum.
  EXPECT_EQ(one.chains.walk(0).size() + one.chains.walk(2).size(), 1u);
}

// A member is spawned first and the redraw follows it, so each draw decides the next member and
// the last one changes nobody. In the first case draw 0 picks kind 10, which is turned down, draw
// 1 picks kind 20, and the members come out as 1, 1, 20.
TEST(StepMember, GroupModeWordsRedrawOnlyToGroupMaximaThreeOrFour) {
  struct Case {
    const char* name;
    std::int32_t word;
    std::int32_t drawn_max;
    std::vector<std::uint32_t> draws;
    std::vector<std::int32_t> kinds;
  } kCases[] = {
      {"word 2, maximum 3", 2, 3, {0, 1, 0}, {1, 1, 20}},
      {"word 2, maximum 4", 2, 4, {1, 0, 0}, {1, 20, 20}},
      {"word 2, maximum 2", 2, 2, {1, 1, 1}, {1, 1, 1}},
      {"word 0 keeps the kind", 0, 3, {}, {1, 1, 1}},
      {"word 3 keeps the kind", 3, 3, {}, {1, 1, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    // The group maximum of kind 20 decides whether a drawn 20 is accepted. A refused draw keeps
    // the kind reached so far, not the first one: in the second case the kind stays 20 after 10 is
    // drawn.
    a.tables.enemies[20].row.head.word32 = c.drawn_max;
    a.encounter.ids[0] = 10;
    a.encounter.ids[1] = 20;
    a.encounter.id_count = 2;
    a.use_random(std::make_unique<ScriptedRand>(c.draws));
    EntryPlacement p = a.at(0, 0, 0, 1);
    p.group_word = c.word;
    entry::step_member(a.chains, a.cx, a.hooks, p, 3);
    std::vector<std::int32_t> kinds;
    for (const Slot s : a.chains.walk(0)) kinds.push_back(a.states[s].kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

// For kind 6 a clear bit blocks the spawn only if the placement has a save bit and its group word
// is 0. Kind 3 spawns either way, but a clear bit turns its group_mode to -1. Kind 40 spawns with
// group_kind reset to 0. Kind 20 depends on the taken words instead.
TEST(Precheck, TheSaveImageDecidesWhatIsSpawned) {
  // An area owns 24 bytes of flags, which is 192 bits. Save bit 37 is bit 5 of the second word,
  // since 37 = 32 + 5, hence the offset of 4 and the shift by 5 below.
  constexpr std::size_t kArea7 = 16588 + 24 * 7;
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t save_bit;
    std::int32_t word;
    bool flag_set;
    bool taken;
    bool spawned;
    std::int32_t group_mode, group_kind;
  } kCases[] = {
      {"kind 6, bit clear", 6, 37, 0, false, false, false, 0, 5},
      {"kind 6, bit set", 6, 37, 0, true, false, true, 0, 5},
      {"kind 6 with a group-mode word", 6, 37, 1, false, false, true, 0, 5},
      {"kind 6 without a save bit", 6, -1, 0, false, false, true, 0, 5},
      {"kind 3, bit clear", 3, 37, 0, false, false, true, -1, 5},
      {"kind 3, bit set", 3, 37, 0, true, false, true, 0, 5},
      {"kind 40, bit clear", 40, 37, 0, false, false, true, 0, 0},
      {"kind 20 taken", 20, -1, 0, false, true, false, 0, 5},
      {"kind 20 not taken", 20, -1, 0, false, false, true, 0, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    a.cx.tag_word = 1;
    a.cx.area_code = 5007003;
    if (c.flag_set) a.save.set_u32(kArea7 + 4, 1u << 5);
    // A taken object matches on the whole word: tag_word 1 appears as bit 29 beside the area code.
    // The bare code stored otherwise shows that the code alone is no match.
    a.save.set_u32(entry_save::kTakenObjects + 4 * 99, c.taken ? (1u << 29 | 5007003u) : 5007003u);
    EntryPlacement p = a.at(0, 0, 1, c.kind);
    p.save_bit = c.save_bit;
    p.group_word = c.word;
    p.group_mode = 0;
    p.group_kind = 5;
    entry::step_member(a.chains, a.cx, a.hooks, p, 1);
    ASSERT_EQ(a.chains.chains[2].count, c.spawned ? 1 : 0);
    // With nothing spawned, slot 0 has no placement to compare.
    if (!c.spawned) continue;
    EXPECT_EQ(a.chains.boxed(0)->placement.group_mode, c.group_mode);
    EXPECT_EQ(a.chains.boxed(0)->placement.group_kind, c.group_kind);
  }
}

// The counter is raised first and limited afterwards. The comparison is signed 16-bit: 32767 + 1 =
// 32768 reads as -32768, lies below the cap and is stored as it is, while 20001 is cut to 10000.
TEST(CircleCounters, CountUpToTenThousandAndPickTheAreasCounter) {
  struct Case {
    const char* name;
    std::uint16_t before, after;
  } kCases[] = {
      {"from zero", 0, 1},
      {"to the cap", 9999, 10000},
      {"held at the cap", 10000, 10000},
      {"above the cap comes back to it", 20000, 10000},
      {"read as signed, a wrapped value stays", 32767, 32768},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    save.set_u16(entry_save::kCircles, c.before);
    entry_save::count_up(save, entry_save::kCircles);
    EXPECT_EQ(save.u16_at(entry_save::kCircles), c.after);
  }
  using entry_save::area_circle_counter;
  EXPECT_EQ(area_circle_counter(0, 0, 0), std::nullopt);
  EXPECT_EQ(area_circle_counter(1, 4, 0), entry_save::kFieldCircles);
  EXPECT_EQ(area_circle_counter(2, 3, 0), entry_save::kDungeonCircles);
  EXPECT_EQ(area_circle_counter(2, 4, 1), entry_save::kDungeonCircles);
  // With a first argument of 2, only the pair 4 and 0 among these cases selects the field counter;
  // changing either one, as in the two lines above, gives the dungeon counter.
  EXPECT_EQ(area_circle_counter(2, 4, 0), entry_save::kFieldCircles);
}

TEST(AreaFlags, ReadAndClearInsideTheAreasOnly) {
  SaveData save = SaveData::zeroed();
  // Byte 20 of area 160's block starts its sixth word, bits 160 to 191, so the top bit is flag
  // 191. Area 161 and bit 192 are each one step past it.
  save.set_u32(16588 + 24 * 160 + 20, 0x80000000u);
  EXPECT_TRUE(area_flag(save, 160, 191));
  EXPECT_FALSE(area_flag(save, 161, 191));
  EXPECT_FALSE(area_flag(save, 0, 0));
  EXPECT_FALSE(area_flag(save, 160, 192));
  EntryPlacement p;
  p.mode = 1;
  p.save_bit = 191;
  p.group_word = 1;
  // A flag is cleared only for a group_word of 0. The word 1 has to be tried first, while the flag
  // is still set, or keeping it could not be seen.
  clear_area_flag(save, 160, p);
  EXPECT_TRUE(area_flag(save, 160, 191)) << "a group-mode word keeps the flag";
  p.group_word = 0;
  clear_area_flag(save, 161, p);
  clear_area_flag(save, 160, p);
  EXPECT_FALSE(area_flag(save, 160, 191));
}

// From the low end the word holds four 16-bit fields: code, kind, marker id and count. The kind is
// sign-extended, so 0xFFFF reads as -1. Codes 7 and 0xFFFF yield no placement.
TEST(PutPlacement, ReadsTheWordsFieldsAndItsMarker) {
  EntryArea a;
  a.cx.further = {4, 5};
  std::vector<Marker> markers(3);
  // Markers are found by id, their second field, not by index. This one is relative, so the origin
  // is added: 1000 + 10, 2000 + 20 and 30 + 1 give (1010, 2020, 31). The next one ignores the
  // origin.
  markers[1] = {point(1000, 2000, 30), 2, 0x3F000000u, 10000, 10000};
  markers[2] = {point(7, 8), 3, 0, 0, 0};
  const ps2f::Vec4 origin = point(10, 20, 1);
  struct Case {
    const char* name;
    std::uint64_t word;
    bool placed;
    std::int32_t count;
    ps2f::Vec4 position;
    std::int32_t kind;
  } kCases[] = {
      {"count 1", 5 | 12ull << 16 | 2ull << 32 | 1ull << 48, true, 1, point(1010, 2020, 31), 12},
      {"count 3", 6 | 12ull << 16 | 3ull << 32 | 3ull << 48, true, 3, point(7, 8), 12},
      {"count 0 reads as 1", 37 | 0xFFFFull << 16 | 3ull << 32, true, 1, point(7, 8), -1},
      {"no marker", 5 | 12ull << 16 | 9ull << 32 | 1ull << 48, true, 1, point(0, 0), 12},
      {"a town's own code", 7 | 12ull << 16, false, 0, {}, 0},
      {"code -1", 0xFFFF | 12ull << 16, false, 0, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto put = put_placement(c.word, markers, origin, a.cx);
    ASSERT_EQ(put.has_value(), c.placed);
    if (!put) continue;
    EXPECT_EQ(put->count, c.count);
    // An id without a marker still places the put, at (0, 0) and without the origin added.
    EXPECT_EQ(put->placement.position, c.position);
    EXPECT_EQ(put->placement.kind, c.kind);
    EXPECT_EQ(put->placement.key, (std::array<std::int32_t, 4>{1, 7, 4, 5}));
    EXPECT_EQ(put->placement.ground, -1);
  }
  // Words with counts 1 and 3 spawn four foes.
  const std::uint64_t words[] = {5 | 12ull << 16 | 2ull << 32 | 1ull << 48, 6 | 12ull << 16 | 3ull << 32 | 3ull << 48};
  // further was changed after the area was built, so the chains are made again to carry the same
  // key as the puts.
  a.chains = EntryChains::make(a.cx);
  a.world.ground_z = std::bit_cast<std::uint32_t>(55.0f);
  place_puts(a.chains, a.cx, a.hooks, words, markers, origin);
  ASSERT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 1, 2, 3}));
  // The height comes from the world's ground at the spawn: z is 55 here, where put_placement alone
  // gave 31.
  EXPECT_EQ(a.states[0].placement.position, point(1010, 2020, 55));
  EXPECT_EQ(a.states[0].heading, 0x3F000000u);
  // The last member of the second put stands on the marker itself; place_puts does not spread a
  // count of 3 over a circle as step_member does.
  EXPECT_EQ(a.states[3].placement.position, point(7, 8, 55));
}

TEST(CirclePlacement, TakesItsGroupFromTheWord) {
  EntryArea a;
  std::vector<Marker> markers(20);
  // Two markers carry id 4, and the position is expected from the earlier one at index 0.
  markers[17] = {point(900, 900), 4, 0, 0, 0};
  markers[0] = {point(1300, -700), 4, 0, 0, 0};
  // In a circle's word the low field is the group mode: 0 and 1 are accepted, 2 is refused.
  EXPECT_FALSE(circle_placement(2 | 4ull << 32, markers, {}, a.cx));
  const auto p = circle_placement(1 | 0x20ull << 16 | 4ull << 32 | 0ull << 48, markers, {}, a.cx);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->position, point(1300, -700));
  EXPECT_EQ(p->group_mode, 1);
  EXPECT_EQ(p->group_kind, 0x20);
  EXPECT_EQ(p->group_size, 1);
  // Cells are 600 units wide and truncate toward zero: 1300 / 600 gives 2 and -700 / 600 gives -1,
  // where rounding down would give -2.
  EXPECT_EQ(p->cell, (std::array<std::int32_t, 2>{2, -1}));
  EXPECT_EQ((std::pair{p->mode, p->kind}), (std::pair{1, 15}));
  EXPECT_EQ(p->key, a.chains.key);
  // A missing marker does not refuse the circle; it goes to (0, 0) and keeps its size of 3.
  const auto q = circle_placement(0 | 5ull << 32 | 3ull << 48, markers, {}, a.cx);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->position, point(0, 0));
  EXPECT_EQ(q->group_size, 3);
}

// A field whose further key words are -1, as the field builders key their entries.
struct FieldArea : EntryArea {
  // The further words have to be set before the chains are made, because the key is taken at that
  // moment. The chains built by the base class are replaced.
  FieldArea() {
    cx.further = {-1, -1};
    chains = EntryChains::make(cx);
  }
};

// The cases that place entries yield 16 in all. With id 0 they are split between circles and foes,
// 4 and 12, 8 and 8, or 12 and 4 by mode; id 7 turns all 16 into circles under mode 0.
TEST(FieldEncounters, MarkCirclesAndOpenFoesOnAcceptedCells) {
  struct Case {
    const char* name;
    std::int32_t id;
    std::int32_t mode;
    std::int32_t sub_kind;
    std::int32_t circles;
    std::int32_t foes;
  } kCases[] = {
      {"a field with its id makes 16 circles", 7, 0, 0, 16, 0},
      {"mode 0 marks 4", 0, 0, 0, 4, 12},
      {"mode 1 marks 8", 0, 1, 0, 8, 8},
      {"mode 2 marks 12", 0, 2, 0, 12, 4},
      {"mode 3 places nothing", 7, 3, 0, 0, 0},
      {"sub-kind 14 only chooses", 7, 0, 14, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldArea a;
    a.cx.ids[1] = c.id;
    // ids[1] is part of the key, so the chains follow its change; otherwise in_key would not come
    // out as 1 below.
    a.chains = EntryChains::make(a.cx);
    a.encounter.ids[0] = 1;
    a.encounter.id_count = 1;
    Rng rng{12345, 0};
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    // About a third of the cells are refused, those whose coordinates sum to a multiple of 3, and
    // the full counts must be reached all the same. The cells asked for are recorded for the range
    // check at the end.
    FieldGround ground{[&](std::int32_t x, std::int32_t y) {
                         asked.emplace_back(x, y);
                         return (x + y) % 3 != 0;
                       },
                       [](const ps2f::Vec4&) { return std::bit_cast<std::uint32_t>(10.0f); }};
    place_field_encounters(a.chains, a.cx, a.hooks, ground, rng, c.mode, c.sub_kind, point(0, 0));
    EXPECT_EQ(a.chains.chains[1].count, c.circles);
    EXPECT_EQ(a.chains.chains[0].count, c.foes);
    for (const Slot s : a.chains.walk(1)) {
      const EntryBoxState& box = *a.chains.boxed(s);
      EXPECT_EQ(box.id, EntryBoxState::kCircleId);
      EXPECT_EQ(box.placement.key, (std::array<std::int32_t, 4>{1, c.id, -1, -1}));
      EXPECT_EQ(box.in_key, 1);
      // 250.0 above the ground the world answers (0 here).
      EXPECT_EQ(box.placement.position.z, 0x437A0000u);
      // The origin is (0, 0), so x divided by the cell size of 600 has to give back the stored
      // cell.
      const std::int32_t cx = static_cast<std::int32_t>(f(box.placement.position.x)) / 600;
      EXPECT_EQ(box.placement.cell[0], cx);
    }
    if (c.mode == 3) {
      // Mode 3 takes no generator step, so whatever is placed next with the same Rng sees an
      // unshifted sequence.
      EXPECT_EQ(rng.count, 0u);
    }
    for (const auto& [x, y] : asked) {
      EXPECT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 40);
    }
  }
}

TEST(FieldEncounters, ABlockTheAreaRejectsIsGivenUp) {
  FieldArea a;
  Rng rng{1, 0};
  // No cell is accepted, so the placer must limit its own tries or the call would not return. The
  // height callback is null and must not be reached without an accepted cell.
  FieldGround ground{[](std::int32_t, std::int32_t) { return false; }, nullptr};
  place_field_encounters(a.chains, a.cx, a.hooks, ground, rng, 0, 0, point(0, 0));
  EXPECT_EQ(a.chains.chains[1].count + a.chains.chains[0].count, 0);
}

TEST(FieldObjects, PlaceTheSpecialObjectAndEachRowsGroup) {
  FieldArea a;
  // The special object's word is not among the save image's (zero) taken words.
  a.cx.area_code = 5007003;
  FieldLayout layout;
  // special is an index: 1 takes the second point, (400, 500), whose z of 9 gives way to the
  // ground height 0. This object comes first, in slot 0, and takes no generator step.
  layout.special = 1;
  layout.special_points = {point(1, 1), point(400, 500, 9), point(3, 3)};
  layout.field_type = 2;
  FieldRow row;
  row.origin = point(100, 100);
  row.points = {point(1, 0), point(2, 0), point(3, 0)};
  layout.first_rows = {row};
  FieldRow empty;
  layout.second_rows = {empty};
  Rng rng{4, 0};
  // One step sets the row's size to the remainder by 3 plus 1, so 1 to 3 objects; the special
  // object brings the total to n + 2.
  const std::uint32_t n = Rng::step(4) % 3;
  place_field_objects(a.chains, a.cx, a.hooks, layout, rng);
  EXPECT_EQ(rng.count, 1u) << "a row without points takes no step";
  const std::vector<Slot> objects = a.chains.walk(2);
  ASSERT_EQ(objects.size(), n + 2);
  EXPECT_EQ(a.chains.boxed(0)->placement.kind, 20);
  EXPECT_EQ(a.chains.boxed(0)->placement.position, point(400, 500, 0));
  for (std::size_t i = 1; i < objects.size(); ++i) {
    const EntryPlacement& p = a.chains.boxed(objects[i])->placement;
    EXPECT_EQ(p.kind, 25);
    EXPECT_EQ(p.group_word, -1);
    // Points are offsets from the row's origin, so the first object stands at 100 + 1 = 101.
    EXPECT_EQ(p.position, point(101 + static_cast<float>(i - 1), 100)) << "the counting draws take points in order";
  }
}

// Answers the same number every draw.
class StuckRand final : public Rand {
 public:
  std::uint32_t next_u32() override {
    ++draws;
    return 0;
  }
  std::size_t draws = 0;
};

TEST(FieldObjects, ARowWhoseDrawsKeepTakingOnePointStopsShort) {
  FieldArea a;
  auto stuck = std::make_unique<StuckRand>();
  // The pointer is taken before the move and stays valid while the area, which then owns the
  // source, is alive.
  StuckRand* seen = stuck.get();
  a.use_random(std::move(stuck));
  FieldLayout layout;
  layout.field_type = 2;
  FieldRow row;
  row.points = {point(1, 0), point(2, 0), point(3, 0)};
  layout.first_rows = {row};
  // A seed whose step leaves 2: three members are wanted, the stuck source finds one.
  std::uint32_t seed = 0;
  while (Rng::step(seed) % 3 != 2) ++seed;
  Rng rng{seed, 0};
  place_field_objects(a.chains, a.cx, a.hooks, layout, rng);
  // Draw 0 takes the first point and later draws only repeat it. When the tries run out the row
  // keeps what it has, so it can end with fewer objects than its size step asked for.
  EXPECT_EQ(a.chains.walk(2).size(), 1u);
  EXPECT_GE(seen->draws, static_cast<std::size_t>(kEncounterTries));
}

// As signed, 0xFFFFFFFF is -1 and its remainder by 3 is -1, no index, so volume 0 draws again and
// 2 takes the third point, 100 + 3. As unsigned it is 4294967295, a multiple of 3, so volume 2
// takes index 0, 100 + 1.
TEST(FieldObjects, TheVolumeChoosesTheRemainder) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::vector<std::uint32_t> draws;
    float x;
  } kCases[] = {
      {"signed: a negative remainder is drawn again", 0, {0xFFFFFFFFu, 2}, 103},
      {"unsigned", 2, {0xFFFFFFFFu}, 101},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldArea a;
    a.gimmicks.volume = c.volume;
    a.use_random(std::make_unique<ScriptedRand>(c.draws));
    FieldLayout layout;
    FieldRow row;
    row.origin = point(100, 100);
    row.points = {point(1, 0), point(2, 0), point(3, 0)};
    layout.first_rows = {row};
    // A seed whose step leaves 0: one object.
    std::uint32_t seed = 0;
    while (Rng::step(seed) % 3 != 0) ++seed;
    Rng rng{seed, 0};
    place_field_objects(a.chains, a.cx, a.hooks, layout, rng);
    ASSERT_EQ(a.chains.chains[2].count, 1);
    EXPECT_EQ(a.chains.boxed(0)->placement.position, point(c.x, 100));
  }
}

TEST(FieldTreasure, ChestsByFieldTypeAndTreasureBySeed) {
  struct Case {
    const char* name;
    std::int32_t type_code;
    std::uint8_t second_flag;
    std::int32_t chests;
  } kCases[] = {{"an ordinary field", 3, 1, 2}, {"a chestless field", 28, 1, 0}, {"an unflagged second row", 3, 0, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldArea a;
    FieldLayout layout;
    layout.type_code = c.type_code;
    layout.area_points = {point(1, 2), point(3, 4)};
    FieldRow row;
    row.origin = point(1000, 0);
    row.second_points = {point(1, 0), point(2, 0)};
    // The empty row must take no generator step, or the comparison with the copy fails. The flag
    // is set after this line, so it reaches the second list alone.
    layout.first_rows = {row, FieldRow{}};
    row.flag = c.second_flag;
    layout.second_rows = {row};
    Rng rng{99, 0};
    // The expected placements from the same steps.
    Rng copy = rng;
    std::int32_t treasures = 0;
    for (int r = 0; r < (c.second_flag == 1 ? 2 : 1); ++r) {
      // An eligible row spends one step on whether it has a treasure, remainders 41 to 99, and
      // another only if it does. The order must match the placer's, as one extra step shifts all
      // that follow.
      if (copy.next() % 100 > 40) {
        copy.next();
        ++treasures;
      }
    }
    place_field_treasure(a.chains, a.cx, a.hooks, layout, rng);
    EXPECT_EQ(rng, copy);
    std::int32_t chests = 0, found = 0;
    for (const Slot s : a.chains.walk(2)) {
      const std::int32_t k = a.chains.boxed(s)->placement.kind;
      chests += k == 21;
      found += k == 18;
    }
    EXPECT_EQ(chests, c.chests);
    EXPECT_EQ(found, treasures);
  }
}

TEST(DungeonEntries, RoomsCirclesAndTreasureRooms) {
  EntryArea a;
  a.cx.area_kind = 2;
  // For area kind 2 the key's second word comes from ids[2], where a field takes it from ids[1].
  a.cx.ids[2] = 31;
  a.cx.further = {2, 3};
  a.chains = EntryChains::make(a.cx);
  a.encounter.marks[5] = 1;
  DungeonLayout floor;
  // A room's last number is its kind: 1 is a circle cell and 7 is left alone. The two numbers
  // before it become the circle's further key words, so the fourth room, with 4 in place of 3,
  // falls outside the chains' key.
  floor.rooms = {{point(100, 100, 9), 2, 3, 1}, {point(200, 100), 2, 3, 3}, {point(300, 100), 2, 3, 4},
                 {point(400, 100), 2, 4, 1}, {point(500, 100), 2, 3, 7}};
  floor.circle_flag = 1;
  // The third field switches a record on. The middle one is off and uses up no save bit: the
  // counter gives 40 to the first and 41 to the third.
  floor.circles = std::vector<DungeonCircle>{{600, 700, 1, 2, 3}, {800, 900, 0, 2, 3}, {1000, 1100, 1, 2, 3}};
  floor.counter = 40;
  floor.type_word = 8;
  place_dungeon_entries(a.chains, a.cx, a.hooks, floor, 0x1234);
  // Circle cells, then circle records, in order; then the treasure rooms of kinds 3 to 6.
  const std::vector<Slot> circles = a.chains.walk(1);
  ASSERT_EQ(circles.size(), 4u);
  EXPECT_EQ(a.chains.boxed(circles[0])->placement.key, (std::array<std::int32_t, 4>{2, 31, 2, 3}));
  EXPECT_EQ(a.chains.boxed(circles[0])->in_key, 1);
  EXPECT_EQ(a.chains.boxed(circles[1])->placement.key, (std::array<std::int32_t, 4>{2, 31, 2, 4}));
  EXPECT_EQ(a.chains.boxed(circles[1])->in_key, 0);
  EXPECT_EQ(a.chains.boxed(circles[2])->placement.save_bit, 40);
  EXPECT_EQ(a.chains.boxed(circles[3])->placement.save_bit, 41);
  EXPECT_EQ(a.chains.boxed(circles[2])->placement.position.w, 0x6A7B78u) << "volume 1 with marks";
  EXPECT_EQ(floor.counter, 42);
  const std::vector<Slot> objects = a.chains.walk(2);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(a.chains.boxed(objects[0])->placement.position, point(200, 100));
  EXPECT_EQ(a.chains.boxed(objects[1])->placement.kind, 18);
  // A used room is set to 255, which is none of the kinds placed here, while the untouched room
  // keeps its 7.
  EXPECT_EQ(floor.rooms[0].kind, 255);
  EXPECT_EQ(floor.rooms[1].kind, 255);
  EXPECT_EQ(floor.rooms[4].kind, 7);
}

// Volumes 0 and 1 choose the value themselves, and volume 1 gives 0 without marks. Volumes 2 and 3
// pass the argument 0x1234 through.
TEST(DungeonEntries, TheCirclesValueByVolume) {
  struct Case {
    std::uint8_t volume;
    bool marks;
    std::uint32_t w;
  } kCases[] = {{0, true, 0x6A7B78}, {1, true, 0x6DD8C0}, {1, false, 0}, {2, false, 0x1234}, {3, true, 0x1234}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.volume});
    EntryArea a;
    a.gimmicks.volume = c.volume;
    a.encounter.marks[0] = c.marks ? 1 : 0;
    DungeonLayout floor;
    floor.circle_flag = 1;
    floor.circles = std::vector<DungeonCircle>{{600, 700, 1, 0, 0}};
    place_dungeon_entries(a.chains, a.cx, a.hooks, floor, 0x1234);
    ASSERT_EQ(a.chains.chains[1].count, 1);
    EXPECT_EQ(a.chains.boxed(0)->placement.position.w, c.w);
  }
}

TEST(SpawnFoe, ARaceWithoutABuilderFallsBackToTheEntryObject) {
  struct CountingObject final : EntryObject {
    std::vector<std::uint32_t> races;
    // Notes the race and leaves the building to the base class, so the foe still gets its state
    // and slot.
    FoeBuild make_foe(EntryCx& cx, std::uint32_t race, const EntryPlacement& p, Slot slot) override {
      races.push_back(race);
      return EntryObject::make_foe(cx, race, p, slot);
    }
  } hooks;
  EntryArea a;
  // Races summing to 288 leave kinds 288 to 302 without a race.
  a.tables.race_sizes.pop_back();
  // Kind 290 has no race and arrives as 0xFFFFFFFF; kind 205 arrives as race 14. Kind 10 is built
  // from the first row of the race table, so the hook is not asked and two races are recorded for
  // three foes.
  entry::spawn_foe(a.chains, a.cx, hooks, a.at(0, 0, 0, 290));
  entry::spawn_foe(a.chains, a.cx, hooks, a.at(0, 0, 0, 205));
  entry::spawn_foe(a.chains, a.cx, hooks, a.at(0, 0, 0, 10));
  EXPECT_EQ(hooks.races, (std::vector<std::uint32_t>{0xFFFFFFFFu, 14}));
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 1, 2}));
  EXPECT_EQ(a.states[0].kind, 290);
  EXPECT_EQ(a.states[2].address, races::table()[0].address);
}

}  // namespace spawn_test
}  // namespace tovel::battle

namespace tovel::battle {
namespace spawn_test {

// The first draw picks the id, the second the size. For a maximum of 3, 3 % 3 = 0 needs a third
// draw: 4 has bit 2 set and gives 2 members, 0 gives 1. For a maximum of 4, 8 % 4 = 0 gives 2 at
// once and 7 % 4 = 3 gives 4.
TEST(PickFoeKind, DrawsTheKindThenTheGroupSizeInOrder) {
  struct Case {
    const char* name;
    std::int32_t group_max;
    std::int32_t word;
    std::vector<std::uint32_t> draws;
    std::size_t members;
  } kCases[] = {
      {"maximum 3, a zero remainder and bit 2", 3, 0, {5, 3, 4}, 2},
      {"maximum 3, a zero remainder without bit 2", 3, 0, {5, 3, 0}, 1},
      {"maximum 4, a zero remainder", 4, 0, {5, 8}, 2},
      {"maximum 4, remainder 3", 4, 0, {5, 7}, 4},
      {"maximum 4 with redraws after each member", 4, 2, {5, 7, 0, 0, 0, 0}, 4},
      {"maximum 0", 0, 0, {5, 9}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    a.tables.enemies[20].row.head.word32 = c.group_max;
    a.encounter.ids[0] = 20;
    a.encounter.id_count = 1;
    a.use_random(std::make_unique<ScriptedRand>(c.draws));
    // The kind of -1 passed in is replaced by the drawn one.
    EntryPlacement p = a.at(0, 0, 0, -1);
    p.group_word = c.word;
    const entry::SpawnResult r = entry::pick_foe_kind(a.chains, a.cx, a.hooks, p);
    EXPECT_EQ(a.chains.walk(0).size(), c.members);
    EXPECT_TRUE(r.spawned);
    EXPECT_EQ(a.states[0].kind, 20);
  }
  // Objects take their kind's group size and draw nothing.
  EntryArea a;
  a.gimmicks.gimmicks[4].group_size = 3;
  a.use_random(std::make_unique<ScriptedRand>(std::vector<std::uint32_t>{}));
  entry::pick_foe_kind(a.chains, a.cx, a.hooks, a.at(0, 0, 1, 4));
  EXPECT_EQ(a.chains.walk(2).size(), 3u);
}

}  // namespace spawn_test
}  // namespace tovel::battle

namespace tovel::battle {
namespace spawn_test {

TEST(SyntheticArea, EntriesComeAndGoByThePresenceRules) {
  FieldArea a;
  a.cx.area_code = 5007003;
  // 1. A put of a race-10 foe at a relative marker, then a field's objects.
  const std::vector<Marker> markers = {{point(1000, 0), 1, 0, 10000, 10000}};
  // Reads as code 5, kind 135, marker 1, count 1. The foe goes first and so holds slot 0; the
  // special object and the row's object follow in 1 and 2.
  const std::uint64_t put = 5 | 135ull << 16 | 1ull << 32 | 1ull << 48;
  place_puts(a.chains, a.cx, a.hooks, std::span(&put, 1), markers, point(0, 0));
  FieldLayout layout;
  layout.special = 1;
  layout.special_points = {point(0, 0), point(2000, 0)};
  FieldRow row;
  row.origin = point(3000, 0);
  // A single point allows one object at most, whatever size the generator asks for, so the slots
  // below do not depend on the seed.
  row.points = {point(10, 0)};
  layout.first_rows = {row};
  Rng rng{8, 0};
  place_field_objects(a.chains, a.cx, a.hooks, layout, rng);
  EXPECT_EQ(a.event_kinds(), (std::vector<std::uint8_t>{12, 8, 9}));
  EXPECT_EQ(a.cx.events[1], (EntryEvent{.slot = 0, .kind = 8, .value = 1, .table = "egn1WpInfo"}));
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0}));
  EXPECT_EQ(a.chains.walk(2), (std::vector<Slot>{1, 2}));
  EXPECT_EQ(a.chains.boxed(2)->placement.kind, 23);
  EXPECT_EQ(a.chains.boxed(2)->placement.position, point(3010, 0));
  // 2. Near the player every entry joins its list; far away each leaves it once.
  a.cx.events.clear();
  BattleEntryObject hooks(a.hooks);
  a.chains.step(a.cx, hooks);
  EXPECT_EQ(a.scene.foes, (std::vector<Slot>{0}));
  EXPECT_EQ(a.scene.others, (std::vector<Slot>{1, 2}));
  EXPECT_TRUE(a.cx.events.empty());
  a.world.reference = point(50000, 0);
  // The second of these steps finds the entries already off their lists and must raise nothing
  // more.
  a.chains.step(a.cx, hooks);
  a.chains.step(a.cx, hooks);
  // 3. The world's remove by character id takes the foe.
  EXPECT_EQ(entry::remove_by_id(a.chains, a.cx, 135), Slot{0});
  // Leaving a list raises kind 6 and removal raises kind 7 with the character id. The foe had
  // already left its list, so its removal adds no second kind 6.
  EXPECT_EQ(a.cx.events, (std::vector<EntryEvent>{{.slot = 0, .kind = 6},
                                                  {.slot = 1, .kind = 6},
                                                  {.slot = 2, .kind = 6},
                                                  {.slot = 0, .kind = 7, .value = 135}}));
  EXPECT_TRUE(a.scene.foes.empty());
  EXPECT_TRUE(a.scene.others.empty());
}

}  // namespace spawn_test
}  // namespace tovel::battle
