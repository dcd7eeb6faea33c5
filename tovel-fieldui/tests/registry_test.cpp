/*
 * Checks that registering a save's bag, storage, worn pieces and key items sets a flag for each
 * new entry and reports the right counts, then drives the menu built on that pass phase by phase.
 * The pass tests call registry_register directly on a save image. The menu tests go through
 * RegistryRig, which feeds button masks to registry_update one frame at a time; a step that comes
 * back has to be handed to registry_resume before the menu goes on. Save contents are written at
 * raw byte offsets, so these tests depend on the save layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu_rig.h"
#include "tovel/battle/param.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/registry.h"

namespace tovel::fieldui {
namespace registry_test {

using testing::MenuRig;
using testing::text_bytes;

// Button masks for the pressed and repeat words. RegistryRig also writes kOk and kBack into the
// save as the confirm and cancel buttons, so the two must stay in agreement.
constexpr std::uint32_t kOk = 0x20, kBack = 0x40, kLeft = 0x8000, kRight = 0x2000;
// The sum of entries() over the categories. Adding or removing a registrable entry changes it, and
// with it the "Missing" line expected on an empty list.
constexpr std::int32_t kTotal = 758;
// Where a member's record keeps its worn head, body, arm, leg and weapon words.
constexpr std::size_t kWornAt = 200;

// Slots are four bytes: the id word, the kind byte, then a byte set to 1 here. Slot 5 of the
// storage at 2928 starts at 2948, so its kind lies at 2950.
void put_entry(SaveData& save, std::size_t base, std::size_t slot, std::int32_t kind, std::int16_t id) {
  save.set_u16(base + 4 * slot, std::uint16_t(id));
  save.set_u8(base + 4 * slot + 2, std::uint8_t(kind));
  save.set_u8(base + 4 * slot + 3, 1);
}

// An empty bag, storage and worn block.
void clear_inventories(SaveData& save) {
  // Zeroing is not enough for slots: a zeroed one reads as id 0 of kind 0, so empty slots carry
  // all ones in both fields.
  for (std::size_t i = 0; i < 40; ++i) save.set_u16(48 + 4 * i, 0xFFFF), save.set_u8(48 + 4 * i + 2, 255);
  for (std::size_t i = 0; i < 99; ++i) save.set_u16(2928 + 4 * i, 0xFFFF), save.set_u8(2928 + 4 * i + 2, 255);
  const std::size_t worn = battle::Param::save_offset(0) + kWornAt;
  for (std::size_t i = 0; i < 5; ++i) save.set_u16(worn + 2 * i, 0xFFFF);
  // Key items are one byte per item with no id, the position being the item, so here zero does
  // mean none held.
  for (std::size_t i = 0; i < 12; ++i) save.set_u8(3324 + i, 0);
  for (std::size_t i = 0; i < 16; ++i) save.set_u8(3350 + i, 0);
  // The registry's flag groups run to the end of the image.
  for (std::size_t at = 35972; at < SaveData::kSize; ++at) save.set_u8(at, 0);
}

SaveData fresh_save() {
  SaveData save = SaveData::zeroed();
  clear_inventories(save);
  return save;
}

// Every registrable entry set but the ones listed.
void complete_but(SaveData& save, std::initializer_list<std::pair<std::int32_t, std::int32_t>> missing) {
  for (const RegistryCategory& c : registry_categories())
    for (std::int32_t i = 0; i < c.walked; ++i) {
      // The walk also covers indexes that never register, such as weapons 60 to 82; their flags
      // stay clear, as registry_register leaves them.
      if (!c.registrable(i)) continue;
      bool skip = false;
      // Pairs match on the flag group, not the category number; the two can differ, as categories
      // 10 and 13 both use group -2.
      for (const auto& [g, n] : missing) skip |= g == c.group && n == i;
      if (!skip) save.set_flag(c.group, std::uint32_t(i));
    }
}

TEST(RegistryPass, TheListCountsItsRegistrableEntries) {
  SaveData save = fresh_save();
  std::int32_t sum = 0;
  for (const RegistryCategory& c : registry_categories()) sum += c.entries();
  EXPECT_EQ(sum, kTotal);
  EXPECT_EQ(registry_register(save), (RegistryCount{0, 0, 0, kTotal}));
}

TEST(RegistryPass, WhatIsRegisteredAndWhatNeverIs) {
  const std::size_t worn = battle::Param::save_offset(0) + kWornAt;
  struct Case {
    const char* name;
    void (*fill)(SaveData&);
    // In order: new in the bag, new in storage, registered so far, and the total. Worn pieces and
    // key items count with the bag.
    RegistryCount want;
    int group;
    // The flag read back after the pass. For category 13 it is the index plus 24, so index 1 is
    // bit 25 of group -2.
    std::uint32_t bit;
    bool set;
  } kCases[] = {
      {"a bag weapon of job 0", [](SaveData& s) { put_entry(s, 48, 0, 0, 12); }, {1, 0, 1, kTotal}, 0, 12, true},
      {"a job-0 weapon of 60 to 82 never", [](SaveData& s) { put_entry(s, 48, 0, 0, 70); }, {0, 0, 0, kTotal}, 0, 70,
       false},
      {"category 10 index 22 never", [](SaveData& s) { put_entry(s, 48, 0, 10, 22); }, {0, 0, 0, kTotal}, -2, 22,
       false},
      {"category 13 goes past the 24 of category 10",
       [](SaveData& s) { put_entry(s, 2928, 5, 13, 1); }, {0, 1, 1, kTotal}, -2, 25, true},
      {"an index past the flag group is not written", [](SaveData& s) { put_entry(s, 48, 0, 11, 200); },
       {0, 0, 0, kTotal}, 11, 72, false},
      {"another member's bag is not read",
       [](SaveData& s) { put_entry(s, inventory_offset(1), 0, 11, 3); }, {0, 0, 0, kTotal}, 11, 3, false},
      {"a key item held", [](SaveData& s) { s.set_u8(3324 + 4, 2); }, {1, 0, 1, kTotal}, -4, 4, true},
      {"a later key item held", [](SaveData& s) { s.set_u8(3350 + 15, 1); }, {1, 0, 1, kTotal}, -3, 15, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = fresh_save();
    c.fill(save);
    EXPECT_EQ(registry_register(save), c.want);
    EXPECT_EQ(save.flag(c.group, c.bit), c.set);
    // A second visit finds nothing new.
    const RegistryCount again = registry_register(save);
    EXPECT_EQ(again.new_in_bag + again.new_in_storage, 0u);
    // The registered count covers flags set on earlier visits too, so it holds while the new
    // counts drop to zero.
    EXPECT_EQ(again.registered, c.want.registered);
  }
  {
    SCOPED_TRACE("worn pieces");
    SaveData save = fresh_save();
    save.set_u16(worn + 0, 3);    // head
    save.set_u16(worn + 8, 65);   // a weapon of 60 to 82: never
    save.set_u16(worn + 6, 61);   // a leg piece of 60 to 67: never
    EXPECT_EQ(registry_register(save), (RegistryCount{1, 0, 1, kTotal}));
    EXPECT_TRUE(save.flag(6, 3));
    EXPECT_FALSE(save.flag(0, 65));
  }
}

TEST(RegistryPass, SetSaveBitReachesTheRightWord) {
  SaveData save = SaveData::zeroed();
  save.set_u32(8784, 0), save.set_u32(8788, 0), save.set_u32(8792, 0);
  // Bit 89 is 2 * 32 + 25, so it falls in the third word, at 8784 + 8, as bit 25. A negative bit
  // writes nothing.
  set_save_bit(save, 8784, 89);
  EXPECT_EQ(save.u32_at(8792), 1u << 25);
  set_save_bit(save, 8784, -1);
  EXPECT_EQ(save.u32_at(8784), 0u);
}

// A registry menu, number 91, with menu 90 as its parent, short recognisable texts and empty
// inventories. It keeps events and steps across frames so that a test can count them over a whole
// run.
struct RegistryRig {
  MenuRig rig;
  explicit RegistryRig(std::int32_t volume = 1) : rig(91) {
    rig.state->personal.volume = volume;
    RegistryTexts& t = rig.state->personal.registry;
    t.none = {text_bytes("Not yet"), text_bytes("complete")};
    t.bag = {text_bytes("Got "), text_bytes(" new"), text_bytes("pieces")};
    t.haven = {text_bytes("Stored "), text_bytes(" new")};
    t.count = {text_bytes("Have "), text_bytes("Missing ")};
    t.book = {text_bytes("Added."), text_bytes("Wallpaper "), text_bytes("Music "), text_bytes("Movie ")};
    // Four labels, each padded with spaces to 16 characters; a change in one must keep that width
    // or the later ones shift.
    t.rows = text_bytes("Weapons         Armour          Items           Keys            ");
    rig.list().parent = 90;
    rig.save().set_u16(33806, std::uint16_t(kOk));
    rig.save().set_u16(33808, std::uint16_t(kBack));
    clear_inventories(rig.save());
  }
  MenuController& c() { return rig.ctrl(); }
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    std::optional<MenuStep> s = rig.step(registry_update, pressed, repeat);
    // Gathered after each frame, since a test looking only at the last frame's events would miss
    // the earlier announcements.
    for (const FieldUiEvent& e : rig.state->events) seen.push_back(e);
    return s;
  }
  std::string line(std::size_t n) {
    const auto& l = c().box.lines[n];
    return l ? std::string(l->begin(), l->end()) : std::string();
  }
  // Runs until the phase is `phase`, pressing confirm every other frame; fails past the budget.
  std::optional<MenuStep> run_to(std::int16_t phase, int budget = 400) {
    // Confirm is released on even frames so that each press is a fresh one. If the phase is
    // already reached, no frame runs at all.
    for (int i = 0; i < budget && c().step != phase; ++i) {
      std::optional<MenuStep> s = step(i % 2 ? kOk : 0);
      if (s) {
        seen_steps.push_back(*s);
        // The menu waits on the step it returned, so it is answered at once. The result is dropped
        // and run_to itself always returns nothing.
        s = registry_resume(*rig.state, rig.next(), *s);
      }
    }
    EXPECT_EQ(c().step, phase);
    return std::nullopt;
  }
  std::vector<FieldUiEvent> seen;
  std::vector<MenuStep> seen_steps;
};

TEST(RegistryMenu, NothingNewAndIncompleteShowsOnlyTheNoneMessage) {
  RegistryRig r;
  r.step();
  EXPECT_EQ(r.c().step, 1);
  EXPECT_EQ(r.line(0), "Not yet");
  EXPECT_EQ(r.line(1), "");  // the second volume leaves the second line out
  r.run_to(2);
  // Phase 2 lasts eight frames without input: seven leave it in place and the eighth moves on to
  // the groups.
  for (int i = 0; i < 7; ++i) r.step();
  EXPECT_EQ(r.c().step, 2);
  r.step();
  EXPECT_EQ(r.c().step, 40);
  r.step();
  EXPECT_EQ(r.c().step, 41);
  r.step();
  EXPECT_EQ(r.line(1), "Have 0");
  EXPECT_EQ(r.line(2), "Missing 758");
}

TEST(RegistryMenu, ACompleteListTellsTheNewPiecesThenGivesItsRewards) {
  RegistryRig r;
  SaveData& save = r.rig.save();
  // Just two entries are missing, one placed in the bag and one in storage, so the first frame
  // both finds new pieces and completes the list.
  complete_but(save, {{11, 5}, {7, 2}});
  put_entry(save, 48, 0, 11, 5);
  put_entry(save, 2928, 0, 7, 2);
  for (const std::size_t at : {8760, 8764, 8772, 8776, 8784, 8788, 8792, 8796}) save.set_u32(at, 0);
  save.set_u8(25900, 7);
  r.step();
  EXPECT_EQ(r.c().registry_words.registered, kTotal);
  EXPECT_EQ(r.c().step, 3);
  r.step();
  EXPECT_EQ(r.line(0), "Got 1 new");
  EXPECT_EQ(r.line(1), "pieces");
  r.run_to(6);
  r.step();
  EXPECT_EQ(r.line(0), "Stored 1 new");
  r.run_to(10);
  r.run_to(19, 2000);
  ASSERT_EQ(r.seen_steps.size(), 2u);
  for (const MenuStep& s : r.seen_steps) EXPECT_EQ((std::array{s.payload[0], s.payload[1]}), (std::array<std::uint8_t, 2>{8, 0}));
  // Wallpapers count from 1: number 56 is bit 55 from 8760, which is bit 23 of the second word.
  EXPECT_EQ(save.u32_at(8764), 1u << 23);  // wallpaper 56
  // Music counts from 0: number 51 is bit 51 from 8772, so bit 19 of the second word.
  EXPECT_EQ(save.u32_at(8772 + 4), 1u << 19);  // music 51
  // Movies count from 1 again: 90 to 96 are bits 89 to 95 from 8784, the top seven bits of the
  // third word.
  EXPECT_EQ(save.u32_at(8784 + 8), 0x7Fu << 25);  // movies 90 to 96
  EXPECT_EQ(save.u8_at(25900), 0);
  std::size_t announced = 0;
  for (const FieldUiEvent& e : r.seen) announced += e.kind == 2 && e.a == 74;
  // One wallpaper, one piece of music and seven movies, each announced once.
  EXPECT_EQ(announced, 9u);
  for (int i = 0; i < 91; ++i) EXPECT_FALSE(r.step());
  EXPECT_TRUE(r.step());  // then the menus close
}

TEST(RegistryMenu, CancelOnTheGroupsHandsBackToTheKeeper) {
  RegistryRig r;
  r.c().step = 40;
  r.step();
  const std::optional<MenuStep> s = r.step(kBack);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->payload[1], 1);
  // The update only returns the step; the parent menu is requested when that step is resumed.
  registry_resume(*r.rig.state, r.rig.next(), *s);
  EXPECT_EQ(r.c().requested, 90);
}

TEST(RegistryMenu, ThePageListWrapsAndAShortPagePullsTheFirstRowBack) {
  RegistryRig r;
  r.c().registry_words.group = 0;
  r.c().step = 50;
  r.step();
  EXPECT_EQ(r.c().registry_words.pages, 6);
  EXPECT_EQ(r.rig.list().item_count, 60);
  r.step(0, kLeft);
  // The column is the page, so left from page 0 of 6 lands on 5 and right from there returns to 0.
  EXPECT_EQ(r.rig.list().cursor_column, 5);
  r.step(0, kRight);
  EXPECT_EQ(r.rig.list().cursor_column, 0);
  // Group 2: the items of 10 and 13, of 11 (72 entries) and of 14 (10 entries).
  r.c().registry_words.group = 2;
  r.c().step = 50;
  r.step();
  r.step(0, kRight);
  ASSERT_EQ(r.rig.list().item_count, 72);
  // The third page has 10 entries and eight rows show, so the first row falls from 60 to 10 - 8 =
  // 2. The cursor keeps its place five rows below it, going from 65 to 7.
  r.rig.list().first_row = 60, r.rig.list().cursor_row = 65;
  r.step(0, kRight);
  EXPECT_EQ(r.rig.list().item_count, 10);
  EXPECT_EQ(r.rig.list().first_row, 2);
  EXPECT_EQ(r.rig.list().cursor_row, 7);
  r.step(kBack);
  EXPECT_EQ(r.c().step, 52);
}

TEST(RegistryMenu, TheFirstVolumeHasNoList) {
  RegistryRig r(0);
  put_entry(r.rig.save(), 48, 0, 11, 5);
  r.step();
  EXPECT_EQ(r.c().step, 40);
  // Volume 0 goes straight to the groups without a pass, so even a registrable piece in the bag
  // leaves its flag clear.
  EXPECT_FALSE(r.rig.save().flag(11, 5));
}

TEST(RegistryMenu, RegisteredRowsAreBrightAndKeyItemsGoWithoutIcons) {
  struct Case {
    const char* name;
    std::int16_t group;
    int flag_group;
    bool icons;
  } kCases[] = {{"the key items", 3, -3, false}, {"the items of 10 and 13", 2, -2, true}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    RegistryRig r;
    r.rig.save().set_flag(k.flag_group, 1);
    r.c().registry_words.group = k.group;
    r.c().step = 50;
    r.step();
    static const auto kColours = [] {
      std::array<Rgba, 32> t{};
      // Each palette entry is a grey of its own index, so a drawn record's red value tells which
      // entry it used.
      for (std::size_t n = 0; n < t.size(); ++n) t[n] = {std::uint8_t(n), std::uint8_t(n), std::uint8_t(n), 128};
      return t;
    }();
    r.rig.state->font.colours = kColours;
    r.c().levels.text = 128;
    // Emptied so that the counts below come from this one draw.
    for (SprList& l : r.c().layers.plain) l.records.clear();
    registry_draw(*r.rig.state, r.rig.frame);
    std::vector<int> colours;
    for (const SprRecord& rec : r.c().layers.plain[6].records) colours.push_back(rec.colour[0]);
    ASSERT_EQ(colours.size(), 8u);
    // Only entry 1 is registered, so the second row alone takes colour 7 and its neighbours take
    // 0.
    EXPECT_EQ((std::vector<int>(colours.begin(), colours.begin() + 3)), (std::vector<int>{0, 7, 0}));
    EXPECT_EQ(r.c().layers.plain[4].records.empty(), !k.icons);
  }
}

TEST(RegistryKeeper, WithoutAPartnerTheMenusCloseAtOnce) {
  MenuRig rig(90);
  // With no subject the keeper has nobody to serve, and its first update already returns the
  // close, with no further menu requested.
  rig.input.subject = std::nullopt;
  const std::optional<MenuStep> s = rig.step(registry_keeper_update);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->payload[0], 0);  // a close
  ASSERT_NE(rig.first_of(event_kind::kMenuOpen), nullptr);
  EXPECT_EQ(rig.first_of(event_kind::kMenuOpen)->a, 1);
  EXPECT_EQ(rig.ctrl().requested, kNoMenu);
}

}  // namespace registry_test
}  // namespace tovel::fieldui
