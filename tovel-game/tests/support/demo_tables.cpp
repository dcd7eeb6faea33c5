#include "demo_tables.h"

#include <bit>

#include <fmt/format.h>

#include "board_fixture.h"
#include "desktop_kit.h"
#include "effect_fixture.h"
#include "field_blob.h"
#include "field_fixture.h"
#include "fieldui_fixture.h"
#include "kanji_fixture.h"
#include "late_disc.h"
#include "manifest_values.h"
#include "new_game_kit.h"
#include "record_writer.h"
#include "story_tables.h"
#include "tovel/battle/races.h"
#include "tovel/data/fatal.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/tables.h"
#include "tovel/gen/manifest.h"
#include "tovel/world/combat/setup.h"

namespace tovel::test {
namespace {

const Volume kVolume = Volume::from_index(0);

// The field menus' help texts of the demonstration's events 2, 3 and 4: a line for each
// entry the menus may ask for, saying which one it is.
Value demo_help_events() {
  Value::List events;
  for (int event = 2; event <= 4; ++event) {
    Value::List lines;
    for (int entry = 0; entry < 40; ++entry) lines.push_back(Value::text(fmt::format("Help {}.{}", event, entry)));
    events.push_back(Value::list(std::move(lines)));
  }
  return Value::list(std::move(events));
}

// The field menus of the demonstration: the three top lists (a field opens the second)
// lead to the items, the status page, the key items, the skills, the party, the options
// and the equipment, so a press script can walk them; each child list's name is its row's
// text. The volume's thirteen rows end before the equipment's list, whose row is blank.
std::vector<FieldMenuElement> demo_menu_elements() {
  constexpr std::int16_t kEquipment = 63;
  const FieldMenuData top{.disp = 7, .width = 10, .items = {5, 8, 6, 4, 9, 12, kEquipment}};
  const auto named = [](std::string_view name) { return FieldMenuElement{.name = name, .title = {}, .data = {}}; };
  std::vector<FieldMenuElement> rows;
  for (std::string_view name : {"Menu", "Menu", "Menu"}) rows.push_back({.name = name, .title = "Menu", .data = top});
  for (std::string_view name : {"Chat", "Skills", "Items", "Key Items", "Key Item", "Status", "Party", "Leave",
                                "Leave", "Options"})
    rows.push_back(named(name));
  return rows;
}

// The skills the demonstration's items start, at the numbers the battle gives such skills:
// a spell of fire on a foe (the first attack spell), a heal of a party member (the first
// heal) and a spell that lulls a foe (the condition of skill 161). The program's table
// holds 304 skills.
constexpr std::int32_t kDemoFireSkill = 193, kDemoHealSkill = 150, kDemoSleepSkill = 161;
constexpr std::size_t kDemoSkills = 304;
// The foes' bite, a skill of no number the battle treats apart.
constexpr std::int32_t kDemoBiteSkill = 10;
// The target masks of a skill's block: the party's side bits, the foes'.
constexpr std::uint32_t kPartyTargets = 0x07, kFoeTargets = 0xE0;

// A skill row: its texts, the clip it plays, its flags (bit 0 a weapon's blow, bit 1 a
// spell, bits 2 to 7 its element, the highest set bit winning; bit 16 a heal, bit 17 a
// condition), whom it may aim at, its reach, SP cost and tail (power, accuracy bonus,
// rate).
qrSkillParam demo_skill(std::vector<std::string_view> texts, std::string_view motion, std::uint32_t flags,
                        std::uint32_t targets, float reach, std::int32_t sp, Halves4 tail, Halves6 element = {}) {
  qrSkillParam s;
  s.str = std::move(texts);
  s.motion_name = motion;
  s.element = element;
  s.block = {targets, std::bit_cast<std::uint32_t>(reach), 0, 0};
  s.sp_cost = sp;
  s.flags = flags;
  s.tail = tail;
  return s;
}

// A foe: its name, the clip its model stands in (the seventh of its entry's names, a
// literal the record is written from at once), level, experience, HP and its blows'
// strength; it stands on the foes' side (flag 0x20) with a body 90.0 across and comes
// alone (a group maximum of 1).
qrEnemyTable demo_foe(std::string_view name, std::string_view model, std::int16_t level, std::uint16_t exp,
                      std::int16_t hp, std::int16_t attack, const qrSkillParam& blow) {
  qrEnemyTable e;
  e.e0.name = name;
  e.e0.flags = 0x20;
  e.e0.kind_source = -1;
  e.e0.body_radius = 90.0f;
  e.e0.word32 = 1;
  e.e0.level = level;
  e.e0.exp = exp;
  // Attack, defence, accuracy and evasion, then the same four of spells.
  e.e0.base = {attack, 20, 60, 10, static_cast<std::int16_t>(attack / 2), 15, 40, 10};
  e.e0.max_hp = hp;
  e.e0.max_sp = 20;
  e.skill.atc0 = blow;
  e.skill.atc1 = blow;
  e.entry.anm = std::vector<std::string_view>{"", "", "", "", "", "", model};
  e.entry.clut = "";
  return e;
}

// The fight of the demonstration: the skills the player and the foes use, three foes
// repeated over the program's 303 foe kinds, and the races' first rows and sizes as the
// races table has them.
constexpr std::size_t kDemoFoeKinds = 303, kDemoGimmicks = 45;
void add_demo_fight(Battle& b) {
  const qrSkillParam none = demo_skill({"-", "", ""}, "", 0, 0, 0.0f, 0, {});
  const qrSkillParam strike = demo_skill({"Strike", "A blow of the blade.", "Strikes one foe."}, "ANM_attack", 0x1,
                                         kFoeTargets, 300.0f, 0, {40, 20, 100, 0});
  const qrSkillParam ember = demo_skill({"Ember", "A spell of fire.", "Burns one foe."}, "ANM_emagic", 0x12, kFoeTargets,
                                        900.0f, 6, {60, 30, 120, 0}, {0, 0, 100, 0, 0, 0});
  const qrSkillParam bite =
      demo_skill({"Bite", "A foe's bite.", ""}, "ANM_ebite", 0x1, kPartyTargets, 250.0f, 0, {20, 10, 100, 0});
  const qrSkillParam heal = demo_skill({"Mend", "Heals one of the party.", ""}, "ANM_emagic", 0x2, kPartyTargets,
                                       900.0f, 4, {80, 0, 100, 0});
  const qrSkillParam sleep = demo_skill({"Slumber", "Puts one foe to sleep.", ""}, "ANM_emagic", 0x20002, kFoeTargets,
                                        900.0f, 4, {0, 40, 100, 0});
  b.skills.assign(kDemoSkills, none);
  b.skills[1] = strike;
  b.skills[kDemoBiteSkill] = bite;
  b.skills[kDemoFireSkill] = ember;
  b.skills[kDemoHealSkill] = heal;
  b.skills[kDemoSleepSkill] = sleep;
  // Every kind of the table is one of the three, so whichever kinds an area's lists name
  // come into it.
  const qrEnemyTable foes[] = {demo_foe("Grey Whelp", kDemoFoes[0].clip, 2, 12, 90, 30, bite),
                               demo_foe("Fen Wisp", kDemoFoes[1].clip, 3, 18, 120, 36, bite),
                               demo_foe("Bog Shell", kDemoFoes[2].clip, 4, 25, 160, 40, bite)};
  b.enemies.clear();
  static_assert(kDemoFoes[0].kind % 3 == 0, "a listed kind is its foe by its remainder");
  for (std::size_t kind = 0; kind < kDemoFoeKinds; ++kind) b.enemies.push_back(foes[kind % std::size(foes)]);
  // Every area's lists name the three, back to back: the program keeps them in the little
  // room below their table, and a draw that starts past its own list reads on into the
  // next ones, as the console did.
  b.enemy_lists.assign(5, EnemyLists{});
  for (EnemyLists& row : b.enemy_lists)
    for (qrEnemyList& group : row)
      group.list = std::vector<std::int32_t>{kDemoFoes[0].kind, kDemoFoes[1].kind, kDemoFoes[2].kind};
  // No gimmick: every row places nothing.
  b.gimmicks.assign(kDemoGimmicks, qrGimmickTable{});
  b.races.clear();
  for (const battle::races::Race& race : battle::races::table()) b.races.push_back({race.first_row, race.rows});
}

// The demonstration's battle rows: the kit's, with four named usable items the player's
// starting list gives a new game, and the item menu's five pages (the usable items
// first, as every volume has them).
Battle demo_battle() {
  Battle b = fieldui::testing::small_battle();
  struct Item {
    std::vector<std::string_view> texts;
    std::uint32_t price;
    std::uint8_t count;
    // The skill the item starts on its target; -1 none.
    std::int32_t skill = -1;
  };
  static const Item kItems[] = {
      {{"Healing Herb", "Restores a little HP."}, 20, 5, kDemoHealSkill},
      {{"Spirit Water", "Restores a little SP."}, 40, 3},
      {{"Antidote", "Cures poison."}, 15, 2},
      {{"Gate Charm", "Leads out of an area."}, 120, 1},
      {{"Fire Charm", "Casts Ember on a foe."}, 60, 3, kDemoFireSkill},
      {{"Sleep Dust", "Puts a foe to sleep."}, 45, 2, kDemoSleepSkill},
  };
  b.item_r.clear();
  b.player_default_items.clear();
  for (const Item& item : kItems) {
    const auto id = static_cast<std::int16_t>(b.item_r.size());
    b.item_r.push_back({.str = item.texts, .skill = item.skill, .price = item.price, .code = 0, .e4 = 0});
    b.player_default_items.push_back({.e0 = id, .e1 = 10, .e2 = item.count});
  }
  // The rest of the 24 starting entries unused, as the console marks them.
  b.player_default_items.resize(24, ItemEntry{.e0 = -1, .e1 = 0xFF, .e2 = 0});
  b.item_pages = {-1, -2, 11, 12, 15};
  add_demo_fight(b);
  return b;
}

// The player's own rows of the combat group: his acts play the clips of the body the
// demonstration gives him, he walks 12.5 a frame, and a hit rumbles the pad lightly,
// more, or most. The group's other rows keep their seeded values.
Combat demo_player_combat() {
  Combat c;
  for (const std::string_view clip : combat::special_motions()) c.player_anims.push_back(clip);
  c.dam_actu = {10, 20, 30};
  c.tsp = 12.5f;
  return c;
}
constexpr std::string_view kPlayerCombatFields[] = {"combat.player_anims", "combat.dam_actu", "combat.tsp"};

}  // namespace

FieldTable demo_field_table() {
  // The world's test field, whose files DATA.BIN holds. It is lit for one sky; an area
  // may ask for any of the eight a field type has, each of which takes its first row.
  FieldTable t = render_field_table();
  for (auto& rows : t.back.bgtbl)
    if (!rows.empty()) {
      const BgRow first = rows.front();
      rows.resize(kDemoSkies, first);
    }
  return t;
}

std::map<std::string, std::vector<std::uint8_t>> demo_group_files() {
  // The kits keep their tables as the second volume's; the demonstration is the first, so
  // its area table names console volume 1.
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (auto& [key, bytes] : new_game_groups(1))
    if (key.first == desktop::testing::kKitVolume) out[std::string(store::group_name(key.second))] = std::move(bytes);
  // The field menus' lists are the demonstration's own.
  FieldUi fieldui = fieldui::testing::small_fieldui();
  fieldui.elements = demo_menu_elements();
  fieldui.item_tags = {"Items", "Equipment", "Kind 11", "Kind 12", "Key Items"};
  out[std::string(store::group_name(store::Group::FieldUi))] = record_bytes(fieldui);
  out[std::string(store::group_name(store::Group::Battle))] = record_bytes(demo_battle());
  // The effects' group: the tables the effect code reads, naming the effect file the
  // volume carries; the program ends the file list with its own empty row.
  Effect effects = effect_group().group;
  effects.files.pop_back();
  out[std::string(store::group_name(store::Group::Effect))] = record_bytes(effects);
  // The story's areas and the fight's field, whose foes come into it: area 14's field
  // keeps its foes away, as the console's field of that number does.
  out[std::string(store::group_name(store::Group::Area))] =
      story_area_bytes(1, {EventAreaRow{.code = kDemoFightArea, .words = {"Deep", "Quiet", "Gate"}, .server = 2}});
  // The story kit's three characters become the demonstration's own: the player, a
  // companion no area loads, and the member the console's invite brings into the next
  // area, whose body is the volume's file of that name and whose battle values are the
  // player's.
  Bytes& newgame_bytes = out.at(std::string(store::group_name(store::Group::NewGame)));
  store::TableReader reader("the demonstration's new-game table", newgame_bytes);
  NewGame newgame = NewGame::read(reader);
  if (newgame.chars.size() != 3)
    fatal(fmt::format("the demonstration's new-game table has {} characters, not the kit's three", newgame.chars.size()));
  newgame.chars[1].field1 = "Wren";
  CharacterRow member = newgame.chars[0];
  member.field1 = kDemoMemberName;
  member.field2 = kDemoMemberBody;
  newgame.chars[2] = member;
  Bytes with_member = record_bytes(newgame);
  newgame_bytes = std::move(with_member);
  // The sprite colours the field menus draw their windows and rows with: the kit's are
  // all but black, so a menu's rows would not be seen. A dark blue for windows, the
  // kit's yellow, and white for the text of a list's rows.
  std::vector<Rgba> colours(kSpriteColours, Rgba{0x20, 0x28, 0x48, 0x80});
  colours[6] = {0x80, 0x80, 0x00, 0x80};
  colours[7] = {0x80, 0x80, 0x80, 0x80};
  out[std::string(store::group_name(store::Group::Kanji))] = desktop::testing::kanji_file(
      std::vector<std::int16_t>(128, 5), {6, 6, 6}, std::vector<std::int16_t>(128, 7), {8, 8, 8}, colours);
  // The top page's board: the kit's three threads of two posts, and its idle animation.
  out[std::string(store::group_name(store::Group::TopPage))] =
      record_bytes(toppage::testing::BoardTable(3, 2).table);
  return out;
}

const GivenValues& demo_values() {
  static const GivenValues kValues = [] {
    const auto groups = synthetic_groups();
    std::map<std::string, Bytes> built;
    auto files = demo_group_files();
    for (auto& [name, bytes] : files)
      if (manifest::find_group(*groups, name) != nullptr) built.emplace(name, bytes);
    auto values = given_values(*groups, built);
    if (!values) fatal(values.error());
    auto player = given_values(*groups, {{"combat", record_bytes(demo_player_combat())}});
    if (!player) fatal(player.error());
    for (const std::string_view field : kPlayerCombatFields) values->emplace(std::string(field), player->at(std::string(field)));
    // The story's areas (area 14 among them) come in through the programs' area globals.
    values->emplace(std::string(kGivenAreaFile), Value::bytes(std::move(files.at("area"))));
    values->emplace(std::string(kGivenFieldFile), Value::bytes(field_table_bytes(demo_field_table())));
    values->emplace(std::string(kGivenHelpEvents), demo_help_events());
    return std::move(*values);
  }();
  return kValues;
}

const ManifestPrograms& demo_programs() { return made_programs(kVolume, demo_values()); }

GcmnRow demo_programs_row() { return manifest_disc_row(kVolume, demo_values()); }

IsoTree demo_series_disc(Bytes data_bin) { return manifest_series_disc(kVolume, std::move(data_bin), demo_values()); }

}  // namespace tovel::test
