/*
 * Builds whole fields and calls them through the general area interface, then compares the answers
 * with the field state behind it. Each test gets the state from the area with field_of, and
 * changes made there, such as a map put in by hand, show in the next call on the area. For the
 * map, draw_map leaves its result in the map's entries, so the tests count quads there instead of
 * comparing pictures. Marks handed in with a frame are changed by the drawing, which is why their
 * counters are set again before each case.
 */
#include <gtest/gtest.h>

#include "tovel/world/systems/tobj.h"

#include "field_area_fixture.h"
#include "float_bits.h"
#include "kanji_fixture.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/map/field.h"
#include "tovel/world/save_record.h"
#include "tovel/world/town.h"
#include "world_fakes.h"

namespace tovel::field {
namespace {

using test::bits;
using testing::field_archive;
using testing::field_build;
using testing::field_record;
using testing::field_table;

// A failed build adds a test failure and gives null, so each caller asserts the pointer before it
// asks for the state.
std::unique_ptr<world::Area> field_area(std::uint32_t type) {
  const world::AreaRecord record = field_record(type);
  auto area = build_field_area(field_table(), field_build(field_archive(), record));
  if (!area) ADD_FAILURE() << area.error();
  return area ? std::move(*area) : nullptr;
}

// An entry kind of 1 gives the generated start; 2 gives a place 900 from the dungeon's position,
// on a side chosen by the field's type, and 500 above it. For type 0 that is 900 towards -y with a
// facing of 0, for type 6 the opposite side and the opposite facing.
TEST(FieldStart, FromATownAtTheGeneratedStartOutOfTheDungeonBesideItsEntrance) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::int32_t entry_kind;
    float dx, dy, facing;
    bool at_entrance;
  } kCases[] = {
      {"type 0 from a town", 0, 1, 0, 0, 0, false},
      {"type 0 out of the dungeon", 0, 2, 0, -900.0f, 0, true},
      {"type 6 out of the dungeon", 6, 2, 0, 900.0f, 3.1415927f, true},
      {"type 10 out of the dungeon", 10, 2, 900.0f, 0, 1.57f, true},
  };
  const world::TownState place;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto area = field_area(c.type);
    ASSERT_NE(area, nullptr);
    const FieldState& s = *field_of(*area);
    ASSERT_TRUE(s.field->dungeon_pos);
    const auto& e = *s.field->dungeon_pos;
    const world::EntryPlace at = area->entry_place({place, 0, c.entry_kind});
    const ps2f::Vec4 expected = c.at_entrance ? ps2f::Vec4{ps2f::add(e[0], bits(c.dx)), ps2f::add(e[1], bits(c.dy)),
                                                           ps2f::add(e[2], bits(500.0f)), ps2f::kOne}
                                              : s.start;
    EXPECT_EQ(at.position, expected);
    // The facing is kept as a 16-bit angle, so the expected radians go through the same conversion
    // before they are compared.
    EXPECT_EQ(at.facing, static_cast<std::uint16_t>(chara::world_radians_to_angle(bits(c.facing))));
    EXPECT_EQ(at.members, chara::start_camera(0, expected, bits(c.facing)));
  }
}

TEST(FieldOperations, AnswerTheFieldsRecordsAndDefaults) {
  auto area = field_area(1);
  ASSERT_NE(area, nullptr);
  FieldState& s = *field_of(*area);
  area->note_entry_xy(bits(1200.0f), bits(2400.0f));
  EXPECT_EQ(s.common.focus_x, bits(1200.0f));
  EXPECT_EQ(s.focus_y, bits(2400.0f));
  EXPECT_FALSE(area->is_dungeon());
  const world::TownState place;
  world::testing::FixedRoomCheck free_rooms{true};
  SaveData save = SaveData::zeroed();
  std::uint32_t parked = 0;
  Mt19937 random;
  world::RoomContext context{place, free_rooms, save, parked, random, s.start};
  EXPECT_EQ(area->combat_request(context), world::TownRecord::by_kind(2, 0));
  EXPECT_TRUE(area->show_map(1, context));
  EXPECT_TRUE(area->show_map(0, context));
  if (s.field->dungeon_pos) {
    const auto& e = *s.field->dungeon_pos;
    EXPECT_EQ(area->combat_point(), (ps2f::Vec4{e[0], e[1], e[2], ps2f::kOne}));
  }

  // The block's last word is the high half of the field creature's first saved word.
  world::WorldSaveRecord record;
  // Other systems have states of other types, and a field object's pointer may be empty; both are
  // passed over. With 5 in the upper 32 bits, the saved value must come out as 5.
  for (systems::SystemEntry& e : s.systems.entries) {
    if (auto* o = std::get_if<std::shared_ptr<systems::FieldObjectState>>(&e.state); o && *o) {
      (*o)->words.words[0] = std::uint64_t{5} << 32;
    }
  }
  area->save(record);
  EXPECT_EQ(record.field_state_tag, 1);
  EXPECT_EQ(record.field_state, s.saved.state);
  EXPECT_EQ(record.field_value, 5);
}

TEST(FieldOperations, TheMapIsMadeOnceShownByAnyQueryButOneAndDrawnWhenThere) {
  auto area = field_area(1);
  ASSERT_NE(area, nullptr);
  FieldState& s = *field_of(*area);
  EXPECT_FALSE(s.map) << "no map before the map load";
  const world::TownState place;
  world::testing::FixedRoomCheck free_rooms{true};
  SaveData save = SaveData::zeroed();
  std::uint32_t parked = 0;
  Mt19937 random;
  world::RoomContext context{place, free_rooms, save, parked, random, s.start};
  EXPECT_TRUE(area->show_map(0, context)) << "no map to show yet";
  world::MapFrame frame{Volume::from_index(1)};
  EXPECT_EQ(area->draw_map(frame), 0u);

  s.map.emplace();
  // A number to recognise the map by: if load_map built a new one, the 99 would be gone.
  s.map->field_index = 99;
  s.map->captions = {std::vector<std::uint8_t>{'a'}, std::vector<std::uint8_t>{'b'}};
  EXPECT_TRUE(area->load_map(world::MapLoad{nullptr, Volume::from_index(1)}));
  EXPECT_EQ(s.map->field_index, 99u) << "a second load keeps the first map";
  EXPECT_TRUE(area->show_map(1, context));
  EXPECT_FALSE(s.map->shown) << "a query of 1 leaves the marks hidden";
  EXPECT_TRUE(area->show_map(3, context));
  EXPECT_TRUE(s.map->shown);
  // draw_map returns 0 with a map as well as without one, so the entries are what tells whether
  // anything was drawn.
  frame.player = s.start;
  EXPECT_EQ(area->draw_map(frame), 0u);
  EXPECT_FALSE(s.map->entries.empty());
  frame.mode = 2;
  area->draw_map(frame);
  EXPECT_TRUE(s.map->entries.empty()) << "a hidden map replaces the last entries with none";
}


// The quads of a frame's entries.
std::size_t quads_of(const std::vector<map::MapDrawEntry>& entries) {
  // Entries of other kinds add nothing to the count.
  std::size_t n = 0;
  for (const auto& e : entries)
    if (const auto* b = std::get_if<map::MapQuads>(&e)) n += b->quads.size();
  return n;
}

TEST(FieldOperations, TheMapDrawsTheHostsMarksTargetAndStateFromItsFrame) {
  auto area = field_area(1);
  ASSERT_NE(area, nullptr);
  FieldState& s = *field_of(*area);
  s.map.emplace();
  s.map->shown = true;
  // The map's own target is an index into its objects, here the one just added. It adds quads only
  // while the frame's target is set too.
  s.map->objects.push_back(map::MapObject{.kind = 7, .cell = {10, 50}});
  s.map->target = 0;
  world::MapFrame frame{Volume::from_index(1)};
  frame.player = s.start;
  std::array<map::HostMark, 2> marks{map::HostMark{.x = 5, .y = 60, .counter = 100, .fading = true},
                                     map::HostMark{.x = 70, .y = 3, .counter = 7, .fading = false}};
  // The zoomed drawing without marks, target or state is the base that cases of mode 0 are
  // measured against.
  area->draw_map(frame);
  const std::size_t bare = quads_of(s.map->entries);

  // A mark or a target costs 1 quad zoomed and 9 over the whole field, so two marks give 2 or 18.
  // The fading counter drops by 1 or 9 to match: 100 becomes 99 or 91. With state 40 the target
  // adds 1 and the entrance loses 2, which makes -1.
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::int32_t state;
    std::uint8_t target;
    bool with_marks;
    std::ptrdiff_t more;  // quads beyond the bare frame of the same mode
    std::uint32_t faded;  // the fading mark's counter afterwards
  } kCases[] = {
      {"the marks, zoomed", 0, 0, 0, true, 2, 99},
      {"the marks, whole field", 1, 0, 0, true, 18, 91},
      {"the target", 0, 0, 1, false, 1, 100},
      {"the target over the whole field", 1, 0, 1, false, 9, 100},
      {"state 40 hides the entrance's two quads", 0, 40, 1, false, -1, 100},
      {"a negative state reads as 0", 0, -40, 0, false, 0, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Drawing changes the counters, and the frame keeps what the last case set, so both start
    // afresh. The plain drawing runs with no marks, which leaves the counters alone until the
    // drawing under test.
    marks[0].counter = 100;
    marks[1].counter = 7;
    frame.mode = c.mode;
    frame.state = 0;
    frame.target = 0;
    frame.marks = {};
    area->draw_map(frame);
    const std::size_t plain = c.mode == 0 ? bare : quads_of(s.map->entries);
    frame.state = c.state;
    frame.target = c.target;
    if (c.with_marks) frame.marks = marks;
    area->draw_map(frame);
    // Cast to signed first, because a case may have fewer quads than the plain drawing.
    EXPECT_EQ(static_cast<std::ptrdiff_t>(quads_of(s.map->entries)) - static_cast<std::ptrdiff_t>(plain), c.more);
    EXPECT_EQ(marks[0].counter, c.faded);
    EXPECT_EQ(marks[1].counter, c.with_marks ? 128u : 7u) << "a mark that is not fading shows at full";
  }
}

TEST(FieldOperations, TheMapsCaptionIsDrawnWithTheFramesFont) {
  auto area = field_area(1);
  ASSERT_NE(area, nullptr);
  FieldState& s = *field_of(*area);
  s.map.emplace();
  s.map->captions = {desktop::testing::text("FIELD"), desktop::testing::text("AREA")};
  const desktop::KanjiFont font = desktop::testing::blank_font();
  for (const bool with_font : {false, true}) {
    SCOPED_TRACE(with_font ? "with a font" : "without one");
    // New layers for each round, so the texture count starts from nothing. The frame's font is
    // left unset in the first round.
    desktop::Layers layers;
    world::MapFrame frame{Volume::from_index(1)};
    frame.player = s.start;
    frame.layers = &layers;
    if (with_font) frame.font = &font;
    area->draw_map(frame);
    // The map's picture, then the caption's.
    EXPECT_EQ(layers.textures.size(), with_font ? 2u : 1u);
  }
}

}  // namespace
}  // namespace tovel::field
