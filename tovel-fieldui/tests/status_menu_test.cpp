// The Status page's grid and slots, its detail button, its drawing of values and skills,
// the detail page's grid, and the party window's list and candidate.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "equip_rig.h"
#include "item_rig.h"
#include "status_rig.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/panel.h"

namespace tovel::fieldui {
namespace status_menu_tests {

// The tests go from single functions to whole menus: the two grid functions are checked as plain
// tables of moves, then StatusRig runs frames with pad words and the tests read back the requested
// menu, the sounds and the shared words. Drawing tests skip the driver, build a frame by hand and
// count records in the layers. The last part floods the same menus and the equipment preview with
// random saves and pads, where only bounds are checked.
constexpr MenuId kStatus = 8;
// Each direction is a bit of its own, so a case can hold two at once by joining them.
constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000, kL1 = 0x0004, kR1 = 0x0008;

TEST(StatusGrid, TheCursorMovesCellByCell) {
  struct Case {
    GridCell from;
    std::uint32_t pad;
    std::optional<GridCell> to;
  } kCases[] = {
      {{0, 0}, kRight, GridCell{1, 8}},   {{0, 3}, kRight, GridCell{1, 9}},   {{0, 4}, kDown, GridCell{0, 11}},
      {{0, 4}, kRight, GridCell{1, 10}},  {{0, 0}, kUp, std::nullopt},        {{0, 2}, kLeft, std::nullopt},
      {{0, 7}, kDown, std::nullopt},      {{1, 3}, kLeft, GridCell{0, 0}},    {{2, 3}, kLeft, GridCell{1, 3}},
      {{2, 5}, kRight, std::nullopt},     {{1, 9}, kLeft, GridCell{0, 3}},    {{2, 10}, kDown, GridCell{3, 11}},
      {{1, 7}, kDown, GridCell{1, 8}},    {{3, 11}, kUp, GridCell{2, 10}},    {{1, 11}, kUp, GridCell{0, 4}},
      {{0, 11}, kLeft, std::nullopt},     {{3, 12}, kRight, std::nullopt},    {{2, 14}, kDown, std::nullopt},
      {{2, 13}, kUp, GridCell{2, 12}},    {{1, 0}, kUp, std::nullopt},
      // Right is tested before down when both are held.
      {{0, 4}, kRight | kDown, GridCell{1, 10}},
  };
  // An empty result means the cursor stays. Moves need not undo each other: right from (0, 0)
  // leads to (1, 8), while (0, 0) is reached by left from (1, 3).
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.from.column << ", " << c.from.row << ") pad " << std::hex << c.pad);
    EXPECT_EQ(status_grid_move(c.from, c.pad), c.to);
  }
}

TEST(StatusGrid, TheDetailPagesCursorKeepsToItsCells) {
  struct Case {
    GridCell from;
    std::uint32_t pad;
    std::optional<GridCell> to;
  } kCases[] = {
      {{0, 0}, kRight, GridCell{1, 0}}, {{0, 0}, kDown, GridCell{0, 6}},  {{1, 2}, kLeft, GridCell{0, 0}},
      {{2, 5}, kDown, GridCell{3, 6}},  {{2, 6}, kUp, GridCell{1, 5}},    {{1, 6}, kUp, GridCell{0, 0}},
      {{3, 9}, kDown, std::nullopt},    {{0, 3}, kRight, std::nullopt},
  };
  // The lower block starts at row 6 here, so down from (0, 0) lands on (0, 6). The case from (0,
  // 3), a row which that move skips, must give no move.
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.from.column << ", " << c.from.row << ")");
    EXPECT_EQ(detail_grid_move(c.from, c.pad), c.to);
  }
}

using testing::StatusRig;

TEST(StatusPage, LOneAndROneStepThroughTheFilledSlots) {
  struct Case {
    const char* name;
    std::size_t filled;
    std::vector<std::uint32_t> pads;
    std::int16_t page;
    std::size_t sounds;
  } kCases[] = {
      {"one slot stays", 1, {kR1, kL1, kR1}, 0, 0},
      {"three slots wrap forward", 3, {kR1, kR1, kR1}, 0, 3},
      {"and back", 3, {kL1}, 2, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StatusRig rig(c.filled);
    rig.run();
    std::size_t sounds = 0;
    // The rig's sound list covers the latest run only, so the sounds are added up after each pad.
    // With three slots R1 goes 0, 1, 2, 0 and sounds three times; with one slot there is no step
    // and no sound.
    for (const std::uint32_t pad : c.pads) {
      rig.run(0, pad);
      sounds += std::size_t(std::ranges::count(rig.sounds(), 17));
    }
    // The page keeps the number of the slot it shows in cursor_column.
    EXPECT_EQ(rig.menu().cursor_column, c.page);
    EXPECT_EQ(sounds, c.sounds);
  }
}

TEST(StatusPage, TriangleOnAWornPieceSelectsItAndAnEmptySlotSelectsMinusOne) {
  struct Case {
    const char* name;
    std::int16_t row;
    std::uint32_t selected;
  } kCases[] = {
      {"the weapon of job 2", 0, 2u << 16 | 31},
      {"the body piece", 2, 7u << 16 | 12},
      {"an empty leg slot", 4, 0xFFFFFFFFu},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StatusRig rig(2);
    rig.run();
    rig.run(0, kR1);  // the second slot: member 4
    // The worn indices are not in the order of the cursor's rows: the weapon on row 0 is the last
    // of the five, and the body piece on row 2 is the second.
    testing::set_block(rig.save(), 4, {-1, 12, -1, -1, 31});
    // This word is the member's job, which serves as the weapon's category: job 2 and index 31
    // give 2 << 16 | 31.
    rig.save().set_u16(battle::Param::save_offset(4) + 216, 2);
    rig.menu().value_x = 0, rig.menu().value_y = c.row;
    rig.run(0x10);
    EXPECT_EQ(rig.state->ctrl.item_words.selected_item, c.selected);
    // The detail page is requested for an empty slot too, with the same sound as for a worn piece.
    EXPECT_EQ(rig.state->ctrl.requested, 64);
    EXPECT_EQ(rig.sounds(), std::vector<std::int32_t>{18});
  }
}

TEST(StatusPage, SquareOpensTheMembersItemsAndCancelHandsBack) {
  StatusRig rig(3);
  rig.menu().parent = 1;
  rig.run();
  rig.run(0, kR1);
  rig.run(0x80);
  // This is the slot's number and not the member's: the second slot gives 1 although member 4
  // stands in it.
  EXPECT_EQ(rig.state->ctrl.item_words.chosen_member, 1);
  EXPECT_EQ(rig.state->ctrl.requested, 31);
  StatusRig back(1);
  back.list(kStatus).parent = 1;
  back.run();
  back.run(back.cancel());
  // Cancel requests whatever menu is in the parent word, here 1.
  EXPECT_EQ(back.state->ctrl.requested, 1);
  EXPECT_EQ(back.sounds(), std::vector<std::int32_t>{19});
}

// The texts the count pen holds at the parameter block's first column, in order.
std::vector<Bytes> block_values(FieldUiState& state) {
  std::vector<Bytes> out;
  // The limit on y leaves out numbers the same pen writes higher up in that column.
  for (const SprRecord& r : state.ctrl.layers.plain[16].records)
    if (r.text && r.x == 98 && r.y >= 288) out.push_back(*r.text);
  return out;
}

TEST(StatusPage, ATenthIsRoundedDownAfterTheFirstVolume) {
  // Only a negative value tells the two roundings apart: -15 / 10 is -1 when cut toward zero and
  // -2 when rounded down, while 15 would give 1 both ways.
  for (const auto& [volume, shown] : {std::pair{0, std::string("  -1")}, {1, std::string("  -2")}}) {
    SCOPED_TRACE(volume);
    StatusRig rig(1);
    rig.state->personal.volume = volume;
    // Stored as 0xFFF1, so the word has to be read back as signed.
    rig.save().set_u16(battle::Param::save_offset(0) + 72, std::uint16_t(-15));
    // The drawing is called without the update driver, so the frame and its context are made here
    // first, after the save has been set.
    FieldUiFrame f = FieldUiFrame::build(rig.input);
    rig.state->fill_context(f, rig.pad, rig.context, 0);
    status_draw(*rig.state, f);
    const auto values = block_values(*rig.state);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], Bytes(shown.begin(), shown.end()));
  }
}

TEST(StatusPage, OnlyTheFirstSixteenHeldSkillsAreDrawn) {
  StatusRig rig(1);
  SkillList list;
  list.fill(0xFFFF);
  // Twenty places with a gap at place 1 leave 19 held skills. If the gap used up one of the
  // sixteen cells, only 15 would be drawn.
  for (std::size_t j = 0; j < 20; ++j) list[j] = j == 1 ? 0xFFFF : std::uint16_t(j);
  testing::set_skills(rig.save(), 0, list);
  FieldUiFrame f = FieldUiFrame::build(rig.input);
  rig.state->fill_context(f, rig.pad, rig.context, 0);
  status_draw(*rig.state, f);
  std::size_t skills = 0;
  // Eight rows of 17 from y 48 end at 184, so sixteen skills fit only as two columns; the header
  // above is not counted.
  for (const SprRecord& r : rig.state->ctrl.layers.plain[6].records)
    skills += r.text && r.x >= 230 && r.y >= 48 && r.y < 48 + 17 * 8 ? 1 : 0;
  EXPECT_EQ(skills, 16u);
}

// A skill cell's help is the skill row's three texts: its name over its description.
TEST(StatusPage, ASkillCellsHelpIsTheRowsNameAndDescription) {
  StatusRig rig(1);
  battle::Tables tables = battle::Tables::build(battle::TableSources::blank(), 0);
  // Skill 40 needs 41 rows. The rows are filled before the tables move into a pointer to const,
  // after which they can't be changed through it.
  tables.skills.resize(41);
  tables.skills[40].name = {'H', 'e', 'a', 'l'};
  tables.skills[40].texts = {{'M', 'e', 'n', 'd', 's'}, {'1', '0', ' ', 'S', 'P'}};
  rig.state->personal.menus.tables = std::make_shared<const battle::Tables>(std::move(tables));
  SkillList list;
  list.fill(0xFFFF);
  list[3] = 40;  // the first held skill, whatever its place in the list
  testing::set_skills(rig.save(), 0, list);
  rig.menu().value_x = 1, rig.menu().value_y = 0;
  rig.run();
  // The box's first line is its title, which the Status page leaves out.
  const auto& lines = rig.state->ctrl.box.lines;
  EXPECT_FALSE(lines[0].has_value());
  EXPECT_EQ(lines[1], (Bytes{'H', 'e', 'a', 'l'}));
  EXPECT_EQ(lines[2], (Bytes{'M', 'e', 'n', 'd', 's'}));
  EXPECT_EQ(lines[3], (Bytes{'1', '0', ' ', 'S', 'P'}));
}

TEST(PartyWindow, TheListNamesAtMostOneMoreThanTheRowsShown) {
  StatusRig rig(1);
  rig.input.party_rows = {0, -1, -1};
  // Sets the low 18 bits, one for each of members 0 to 17. Member 0 is already in the party rows,
  // which leaves 17 for the list.
  rig.save().set_u32(8736, 0x3FFFF);
  rig.list(kStatus).first_row = 2, rig.list(kStatus).rows_shown = 3;
  FieldUiFrame f = FieldUiFrame::build(rig.input);
  rig.state->fill_context(f, rig.pad, rig.context, 0);
  party_window_draw(*rig.state, f);
  // Members 1 to 17 count from 0; from number 2 on, four names of sixteen cells.
  EXPECT_EQ(rig.state->ctrl.layers.texts[5].size(), 4u * 16u);
}

TEST(PartyWindow, ThePlayersFaceFollowsTheFaceFlagAndThePanelIsFull) {
  // With the flag clear the player's face is 18, and with it set the face is 0, the member's own
  // number.
  for (const std::uint8_t flag : {std::uint8_t(0), std::uint8_t(1)}) {
    SCOPED_TRACE(int(flag));
    StatusRig rig(1);
    rig.state->ctrl.status_words.candidate = 0;
    rig.save().set_u8(26481, flag);
    const std::size_t r = battle::Param::save_offset(0);
    // The two figures differ on purpose of the check below: 320 and 45 must both give a bar of 56,
    // so a bar's width can't follow the size of its figure.
    rig.save().set_u16(r + 36, 320);
    rig.save().set_u16(r + 38, 45);
    rig.save().set_u16(r + 216, 999);  // a class past the table
    FieldUiFrame f = FieldUiFrame::build(rig.input);
    rig.state->fill_context(f, rig.pad, rig.context, 0);
    party_window_draw(*rig.state, f);
    EXPECT_EQ(rig.state->ctrl.status_words.candidate_face, flag ? 0 : 18);
    // Both bars full, without a rest.
    std::size_t full = 0;
    for (const SprRecord& s : rig.state->ctrl.layers.panels[kCandidateSlot].records)
      full += !s.text && s.height == 8 && s.width == 56 ? 1 : 0;
    EXPECT_EQ(full, 2u);
  }
}

TEST(MemberItems, ConfirmOnlySoundsTriangleOpensAPieceAndAnEmptySlotHandsBack) {
  StatusRig rig(2);
  // With both words equal no change of menu is pending, so the first frame already runs menu 31.
  rig.state->ctrl.current = rig.state->ctrl.requested = 31;
  rig.list(31).parent = 8;
  rig.state->ctrl.item_words.chosen_member = 1;  // member 4
  rig.list(31).cursor_column = 1;                 // the equipment page
  rig.set_slot(4, 0, 6, 7, 1);
  rig.run();
  // A full copy of the save, so the comparison below catches a change to any byte and not just to
  // the item list.
  const SaveData before = rig.save();
  rig.run(rig.confirm());
  EXPECT_EQ(rig.sounds(), std::vector<std::int32_t>{18});
  EXPECT_TRUE(std::ranges::equal(rig.save().bytes(), before.bytes()));
  EXPECT_EQ(rig.state->ctrl.requested, 31);
  rig.run(0x10);
  // Slot 0 was set to index 6 of category 7, and the two are packed like a worn piece.
  EXPECT_EQ(rig.state->ctrl.item_words.selected_item, 7u << 16 | 6u);
  EXPECT_EQ(rig.state->ctrl.requested, 64);
  StatusRig gone(1);
  gone.state->ctrl.current = gone.state->ctrl.requested = 31;
  gone.list(31).parent = 8;
  // Only slot 0 is filled, so slot 2 names nobody, and one frame without any button must hand back
  // to the parent, menu 8.
  gone.state->ctrl.item_words.chosen_member = 2;
  gone.run();
  EXPECT_EQ(gone.state->ctrl.requested, 8);
}

// Random pads over random members: every frame returns with the sanitizers quiet, and the
// preview keeps its sums within -999..999 and its skills in the table's range, whatever the
// worn indices and words hold.
TEST(StatusMenusSoak, RandomPadsOverRandomMembers) {
  // A fixed seed makes a failing run repeatable with the same build.
  std::mt19937 rng(1070);
  // The last word, 0x6000, is down and right held together.
  constexpr std::array<std::uint32_t, 12> kPads = {0,      0x1000, 0x4000, 0x8000, 0x2000, 0x0004,
                                                   0x0008, 0x0010, 0x0080, 0x0020, 0x0040, 0x6000};
  for (const MenuId id : {MenuId(8), MenuId(31), MenuId(63), MenuId(64), MenuId(77)}) {
    SCOPED_TRACE(id);
    StatusRig rig(1 + rng() % 3);
    rig.state->personal.menus.equipment = testing::small_equip_tables();
    rig.state->ctrl.current = rig.state->ctrl.requested = id;
    // Members run to 21 here, past the last real one, 17, so the menus have to cope with a number
    // that has no record.
    rig.state->ctrl.status_words.member = std::int16_t(rng() % 22);
    for (std::int32_t m = 0; m < 18; ++m) {
      const std::size_t r = battle::Param::save_offset(std::size_t(m));
      // Six worn words from -10 to 79, which takes in empty slots, valid indices and ones the
      // small tables don't hold.
      for (std::size_t i = 0; i < 6; ++i) rig.save().set_u16(r + 200 + 2 * i, std::uint16_t(std::int32_t(rng() % 90) - 10));
      rig.save().set_u16(r + 216, std::uint16_t(rng() % 8));
      // These 48 words run from +36 to +130 and can hold any 16-bit value, so the sums would leave
      // -999..999 if they were not held.
      for (std::size_t i = 0; i < 48; ++i) rig.save().set_u16(r + 36 + 2 * i, std::uint16_t(rng()));
      for (std::size_t j = 0; j < 20; ++j) rig.save().set_u16(skill_slots_offset(m) + 2 * j, std::uint16_t(rng()));
      for (std::size_t j = 0; j < 8; ++j)
        rig.set_slot(m, j, std::int16_t(rng() % 80), std::uint8_t(rng() % 12), std::uint8_t(1 + rng() % 99));
    }
    for (int f = 0; f < 400; ++f) {
      rig.run(kPads[rng() % kPads.size()] | (rng() % 7 == 0 ? rig.confirm() : 0), kPads[rng() % kPads.size()]);
      // Keep the menu under test open when a button handed it on.
      if (rig.state->ctrl.requested != id) {
        // Setting both words back drops the requested change, and window state 2 marks the window
        // as open; otherwise later frames would test another menu.
        rig.state->ctrl.current = rig.state->ctrl.requested = id;
        rig.state->ctrl.window_state = 2, rig.state->ctrl.step = 0;
      }
    }
    // Read again after the frames, because the pads may have moved to another member.
    const std::int32_t m = rig.state->ctrl.status_words.member;
    for (std::int32_t k = 0; k < 12; ++k) {
      // The tried index goes from -1, no piece, in steps of 7 up to 76.
      const EquipPreview p = equip_preview(rig.save(), rig.state->personal.menus.equipment, m, k, std::int16_t(k * 7 - 1));
      for (const std::int16_t v : p.totals) EXPECT_TRUE(v >= -999 && v <= 999);
      for (const PreviewSkill& sk : p.skills) EXPECT_LT(sk.id, 304);
    }
  }
}

// A thousand seeded save images, a few frames each, through the Status page, the
// equipment menu and the detail page with the panel drawn over random HP words, and the
// rules' preview of every slot: the sanitizers stay quiet, every total stays within
// -999..999 and no preview lists a skill id of 304 or more.
TEST(StatusMenusSoak, AThousandSeededSavesThroughThePagesThePanelAndThePreview) {
  std::mt19937 rng(1071);
  // One rig serves all the images, so menu words left by one save carry over into the next, apart
  // from those set again below.
  StatusRig rig(3);
  rig.state->personal.menus.equipment = testing::small_equip_tables();
  std::vector<std::uint8_t> bytes(rig.save().bytes().size());
  constexpr std::array<MenuId, 4> kMenus = {8, 63, 64, 31};
  constexpr std::array<std::uint32_t, 8> kPads = {0, 0x1000, 0x4000, 0x8000, 0x2000, 0x0008, 0x0010, 0x0020};
  int images = 0;
  while (images < 1000) {
    // The helper may give no image for a draw; such a draw is not counted, so the loop ends at
    // exactly 1000 usable saves.
    std::optional<SaveData> image = testing::random_save_image(rng, bytes);
    if (!image) continue;
    ++images;
    *rig.context.save = std::move(*image);
    for (auto& card : rig.input.party) {
      if (!card) continue;
      // The four words are drawn independently, so HP can exceed its maximum and the maximum can
      // be 0, which the bars must survive.
      card->hp = std::uint16_t(rng()), card->max_hp = std::uint16_t(rng());
      card->sp = std::uint16_t(rng()), card->max_sp = std::uint16_t(rng());
      for (auto& e : card->effects) e = std::int16_t(rng() % 3);
    }
    // The count is raised before this line, so the first image opens menu 63; over 1000 images
    // each menu gets 250.
    const MenuId id = kMenus[std::size_t(images) % kMenus.size()];
    MenuController& c = rig.state->ctrl;
    c.current = c.requested = id, c.window_state = 2, c.step = 0;
    c.status_words.member = std::int16_t(rng() % 20);
    // Any 32 bits, so both the category and the index can lie far outside the tables.
    c.item_words.selected_item = std::uint32_t(rng());
    for (int f = 0; f < 3; ++f) rig.run(kPads[rng() % kPads.size()], kPads[rng() % kPads.size()]);
    const std::int32_t m = clamp_member(std::int32_t(rng() % 18));
    for (std::int32_t k = 0; k < 10; ++k) {
      const EquipPreview p = equip_preview(rig.save(), rig.state->personal.menus.equipment, m, k, std::int16_t(rng()));
      for (const std::int16_t v : p.totals) EXPECT_TRUE(v >= -999 && v <= 999);
      for (const PreviewSkill& sk : p.skills) EXPECT_LT(sk.id, 304);
    }
  }
  EXPECT_EQ(images, 1000);
}

TEST(StatusPage, AddedEffectsShowWhatStaysComesAndGoes) {
  StatusRig rig(1);
  rig.state->personal.menus.effect_names = {{'a'}, {'b'}, {'c'}, {'d'}, {'e'}};
  // Effect a is in both sets and counts as kept although its number goes from 1 to 2. Effects d
  // and e are zero in both and are not drawn.
  const std::array<std::int16_t, 5> now{1, 0, 3, 0, 0}, next{2, 4, 0, 0, 0};
  effect_cells_draw(*rig.state, 220, 196, &now, &next);
  const auto& r = rig.state->ctrl.layers.plain[6].records;
  ASSERT_EQ(r.size(), 4u);  // the header, then a (kept), b (gained), c (lost)
  const auto colour = [&](std::size_t n) {
    const ColourRow& c = rig.state->font.colours[n];
    return std::array<std::uint8_t, 3>{c[0], c[1], c[2]};
  };
  EXPECT_EQ(r[1].colour, colour(7));
  EXPECT_EQ(r[2].colour, colour(20));
  EXPECT_EQ(r[3].colour, colour(23));
  EXPECT_EQ(r[3].x, 230);
  // The first effect stands 18 below the block's top and each next one 17 lower, so the third is
  // at 196 + 18 + 2 x 17 = 248.
  EXPECT_EQ(r[3].y, 196 + 18 + 34);
  // Drawing adds to the layer, so it is emptied before the second count.
  rig.state->ctrl.layers.plain[6].records.clear();
  // Without a second set nothing is compared: the header and the two effects present now, a and c,
  // make three records.
  effect_cells_draw(*rig.state, 220, 196, &now, nullptr);
  EXPECT_EQ(rig.state->ctrl.layers.plain[6].records.size(), 3u);
}

}  // namespace status_menu_tests
}  // namespace tovel::fieldui
