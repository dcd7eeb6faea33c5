// A visit to the status and equipment menus through the whole update driver: the player
// opens the Status page, moves to the weapon cell, opens its detail page, goes back, opens
// the equipment menu, swaps the sword for the one in the bag and leaves. The save changes
// only in the worn index, the bag, the skills and the two parameter blocks; the events are
// exact and two runs give the same.
#include <gtest/gtest.h>

#include <algorithm>

#include "equip_rig.h"
#include "status_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/menus/equip.h"

namespace tovel::fieldui {
namespace status_session_tests {

using testing::StatusRig;
namespace it = battle::items;

constexpr std::int32_t kJob = 2, kWorn = 5, kChosen = 9;
constexpr std::int16_t kWornSkill = 40, kChosenSkill = 41;
constexpr std::int32_t kReference = 0x01000000;
constexpr std::uint32_t kLeft = 0x8000, kDown = 0x4000, kTriangle = 0x10;
const std::size_t kRecord = battle::Param::save_offset(0);

struct Session : StatusRig {
  Session() : StatusRig(1) {
    EquipTables tables = testing::small_equip_tables();
    testing::teach(tables, kJob, kWorn, {kWornSkill, -1, -1});
    testing::teach(tables, kJob, kChosen, {kChosenSkill, -1, -1});
    state->personal.menus.tables = std::make_shared<const battle::Tables>(testing::battle_tables_of(tables));
    state->personal.menus.equipment = std::move(tables);
    state->personal.menus.category_order = it::CategoryOrder{{{kJob, 99}, {6, 99}, {7, 99}, {8, 99}, {9, 99}}};
    input.party[0]->reference = kReference;
    SaveData& s = save();
    for (std::int32_t m = 0; m < 18; ++m) testing::set_block(s, m, {-1, -1, -1, -1, -1});
    testing::set_block(s, 0, {-1, -1, -1, -1, std::int16_t(kWorn)});
    s.set_u16(kRecord + 216, kJob);
    s.set_u32(kRecord + 8, 1);  // on the party's side
    for (std::size_t j = 0; j < 16; ++j) s.set_u16(kRecord + 40 + 2 * j, std::uint16_t(100 + j));
    SkillList skills;
    skills.fill(0xFFFF);
    skills[0] = kWornSkill;
    testing::set_skills(s, 0, skills);
    set_slot(0, 0, std::int16_t(kChosen), std::uint8_t(kJob), 1);
    menu().parent = -1;
    menu().value_x = 1, menu().value_y = 3;  // a skill cell
  }
  bool until(auto done, int limit = 120) {
    for (int i = 0; i < limit && !done(); ++i) run();
    return done();
  }
  bool open(MenuId id) {
    return until([&] { return state->ctrl.current == id && state->ctrl.window_state == 2; });
  }
  bool shown_text(float x, float y, std::string_view text) const {
    for (const DrawEntry& e : state->draw)
      for (const SprRecord& r : e.records)
        if (r.text && r.x == x && r.y == y && std::string(r.text->begin(), r.text->end()).starts_with(text)) return true;
    return false;
  }
};

struct Outcome {
  std::vector<std::uint8_t> before, after;
  std::vector<FieldUiEvent> events;
};

Outcome session() {
  Session s;
  const ByteView before = s.save().bytes();
  Outcome out{{before.begin(), before.end()}, {}, {}};
  s.run();
  s.run(0, kLeft);  // to the weapon cell
  EXPECT_EQ(s.menu().value_x, 0);
  EXPECT_EQ(s.menu().value_y, 0);
  s.run(kTriangle);
  EXPECT_EQ(s.state->ctrl.item_words.selected_item, std::uint32_t(kJob << 16 | kWorn));
  EXPECT_TRUE(s.open(64));
  s.run();
  EXPECT_TRUE(s.shown_text(66, 90, "c2i5"));
  s.run(s.cancel());
  EXPECT_TRUE(s.open(8));
  s.run(s.cancel());
  EXPECT_TRUE(s.until([&] { return s.state->ctrl.current == kNoMenu; }));
  // The equipment menu opens for the player as the top menu opens it.
  s.state->ctrl.status_words.member = 0;
  s.state->ctrl.host_open = 1;
  s.state->open_menu(63);
  EXPECT_TRUE(s.open(63));
  s.run(0, kDown);  // into the list, on the one sword it offers
  EXPECT_EQ(s.state->ctrl.status_words.mode, 1);
  s.run(s.confirm());
  s.run();
  EXPECT_EQ(s.state->ctrl.step, 1);
  s.run(s.cancel());
  EXPECT_TRUE(s.until([&] { return s.state->ctrl.current == kNoMenu; }));
  const ByteView after = s.save().bytes();
  out.after.assign(after.begin(), after.end());
  out.events = s.all;
  return out;
}

TEST(StatusSession, StatusDetailEquipmentSwapAndLeave) {
  const Outcome first = session();
  ASSERT_EQ(first.after.size(), first.before.size());
  SaveData expected = SaveData::from_bytes(first.before).value();
  // The sword worn, the old one in the emptied entry, the skill it teaches in place of the
  // old one's, and both blocks rebuilt: row 9 of category 2 gives 29 + j.
  expected.set_u16(kRecord + 208, kChosen);
  expected.set_u16(inventory_offset(0), kWorn);
  expected.set_u16(skill_slots_offset(0), std::uint16_t(kChosenSkill));
  for (std::size_t j = 0; j < 16; ++j) {
    expected.set_u16(kRecord + 72 + 2 * j, std::uint16_t(100 + j + 29 + j));
    expected.set_u16(kRecord + 104 + 2 * j, std::uint16_t(29 + j));
  }
  const ByteView want = expected.bytes();
  for (std::size_t i = 0; i < want.size(); ++i)
    if (first.after[i] != want[i])
      ADD_FAILURE() << "byte " << i << " (record +" << std::int64_t(i) - std::int64_t(kRecord) << ") is "
                    << int(first.after[i]) << ", not " << int(want[i]);
  std::vector<FieldUiEvent> kept;
  for (const FieldUiEvent& e : first.events)
    if (e.kind == event_kind::kSound || e.kind == 62 || e.kind == 63) kept.push_back(e);
  const std::vector<FieldUiEvent> kWant = {
      {.kind = event_kind::kSound, .a = 17},  // left to the weapon cell
      {.kind = event_kind::kSound, .a = 18},  // its detail
      {.kind = event_kind::kSound, .a = 19},  // back
      {.kind = event_kind::kSound, .a = 19},  // leave
      {.kind = event_kind::kSound, .a = 16},  // the equipment menu opens
      {.kind = event_kind::kSound, .a = 17},  // into the list
      {.kind = event_kind::kSound, .a = 18},  // the swap
      {.kind = 62, .a = kReference},
      {.kind = 63, .a = kReference, .b = kJob, .c = kChosen},
      {.kind = event_kind::kSound, .a = 19},  // leave
  };
  EXPECT_EQ(kept, kWant);
  const Outcome second = session();
  EXPECT_EQ(second.after, first.after);
  EXPECT_EQ(second.events, first.events);
}

}  // namespace status_session_tests
}  // namespace tovel::fieldui
