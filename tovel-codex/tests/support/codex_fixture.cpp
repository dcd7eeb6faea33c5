/*
 * Builds the table groups of two fixture volumes in memory and turns them into container files.
 * case_volume sets a few rows by hand, many at an edge such as a blank name or an index past a
 * list, while full_size_volume fills its tables by loops. Formatted texts go through
 * FixtureGroups::keep, which stores the string that a row then refers to. write_codex_container
 * serialises the groups, and page_text flattens a codex page into lines a test can compare.
 */
#include "codex_fixture.h"

#include <bit>

#include <fmt/format.h>

#include "container_builder.h"
#include "dungeon_blob.h"
#include "record_writer.h"
#include "tovel/data/table_reader.h"

namespace tovel::codex::test {

namespace {

qrNpcTable npc_row(std::string_view name, std::int32_t id) {
  qrNpcTable row;
  row.e0 = name;
  row.e6 = id;
  return row;
}

// The signed count is kept as its byte, so a caller may pass a negative one: -2 is stored as 254.
TradeEntry trade(std::int16_t index, std::uint8_t category, std::int8_t count, std::int32_t restock) {
  return {ItemEntry{index, category, static_cast<std::uint8_t>(count)}, restock};
}

ItemEntry entry(std::int16_t index, std::uint8_t category, std::int8_t count) {
  return {index, category, static_cast<std::uint8_t>(count)};
}

// The weight goes into the row's level field. All three skill slots start at -1, and a row that
// has skills sets them afterwards.
qrEquipmentParam equipment(PackedTexts str, std::int16_t weight, std::int32_t price) {
  qrEquipmentParam row;
  row.str = std::move(str);
  row.level = weight;
  row.price = price;
  row.skill_id = {-1, -1, -1};
  return row;
}

}  // namespace

// The view points into the string stored in texts, not into the argument, so a caller may pass a
// temporary. It holds as long as that stored string stays in place.
std::string_view FixtureGroups::keep(std::string text) { return texts.emplace_back(std::move(text)); }

// The bytes move into the member before the reader is made over them, since the argument is empty
// after the move. They are kept because the container writes these same bytes as dungeon.bin.
void FixtureGroups::set_dungeon(std::vector<std::uint8_t> bytes) {
  dungeon_bytes = std::move(bytes);
  store::TableReader reader("dungeon", dungeon_bytes);
  dungeon = std::make_unique<DungeonTable>(DungeonTable::read(reader));
}

// Writes the area group by hand, so the order of the calls is the file's layout. The keywords and
// both area lists have a 32-bit count in front; dungeon_data has none. A field added to Keyword or
// EventArea reaches the file only if it is added here, at its place in the order.
std::vector<std::uint8_t> area_bytes(const AreaTable& t) {
  using tovel::test::record_writer::member;
  std::vector<std::uint8_t> out;
  member(out, static_cast<std::uint32_t>(t.keywords.size()));
  for (const Keyword& k : t.keywords) {
    member(out, k.word);
    member(out, k.position);
    member(out, k.table);
    for (std::int32_t v : {k.id, k.rank, k.field_type, k.dungeon_size, k.sky, k.hills, k.scenery, k.area_level,
                           k.enemy_strength, k.treasure_worth, k.magic_circles})
      member(out, v);
  }
  for (const auto& pair : t.dungeon_data) member(out, pair);
  // The two lists share one row layout and follow each other, story areas first, each with its own
  // count. An empty list still writes its count of 0.
  for (const std::vector<EventArea>* list : {&t.event_areas, &t.code_areas}) {
    member(out, static_cast<std::uint32_t>(list->size()));
    for (const EventArea& e : *list) {
      member(out, e.code);
      for (const auto& w : e.words) member(out, w);
      for (std::int32_t v : {e.server, e.magic_circles, e.enemy_strength, e.treasure_worth, e.value_4, e.dungeon_kind,
                             e.field_type, e.sky, e.value_8, e.value_9, e.flag, e.value_11, e.value_12, e.value_13,
                             e.value_14, e.value_15, e.value_16})
        member(out, v);
    }
  }
  member(out, t.volume_num);
  return out;
}

// Keeps all three texts, empty ones too, so a row has three entries whatever the caller gave.
PackedTexts FixtureGroups::packed(std::string name, std::string help0, std::string help1) {
  return std::vector<std::string_view>{keep(std::move(name)), keep(std::move(help0)), keep(std::move(help1))};
}

FixtureGroups case_volume() {
  FixtureGroups f;
  Battle& b = f.battle;
  // People: the first row of an id names it; negative ids name nobody.
  b.npcs = {npc_row("#YAlda#R", 30), npc_row("Second Alda", 30), npc_row("Nobody", -1),
            npc_row("Empty", 31),    npc_row("Zeroes", 32),       npc_row("Swapper", 66),
            npc_row("Late swap", 67), npc_row("Moggle", 145),     npc_row("Pen", 146),
            npc_row("   ", 33)};
  // These six ids are also the ones listed in walk_extra_rows below, so each of those has a name
  // here.
  for (std::int32_t n : {120, 121, 180, 181, 182, 183}) b.npcs.push_back(npc_row(f.keep(fmt::format("PC {}", n)), n));

  // Weapons: a blade within its class's limit, one over it; armour of weight 2.
  qrEquipmentParam blade = equipment(f.packed("%9Blade", "Sharp.", ""), 2, 120);
  blade.elm.e0 = 15;    // physical attack
  blade.elm.e8 = -3;    // Earth
  blade.elm.e15 = 4;    // body resistance
  blade.beff.e2 = 7;
  // The numbers index the skills set below: 1 is Heal, the second of two, and -1 is the value
  // equipment() gives an unused slot.
  blade.skill_id = {1, -1, 3};  // 3 is past the skill list
  b.weapon1 = {blade, equipment(f.packed("Heavy edge", " ", "Too heavy."), 3, 500)};
  b.weapon3 = {equipment(f.packed("Maul"), 3, 80)};
  b.head = {equipment(f.packed("Cap", "Warm.", "  "), 2, 40)};
  b.body = {equipment(f.packed("Mail"), 1, 90)};
  b.arm = {equipment(f.packed("Glove"), 1, 10)};
  b.leg = {equipment(f.packed("Boot"), 1, 12)};
  // Other items: the table of a key and the names the sort reads.
  b.item_r = {{f.packed("Bread２"), 1, 30}, {f.packed("Ale"), -1, 20}};
  b.item_d = {{f.packed("Scroll"), 2, 15}};  // a skill past the list
  // 70000 does not fit in sixteen bits: a reader that cut it to them would get 4464 instead.
  b.item_x = {{f.packed("Rope\U000F8540"), 70000, 5}, {f.packed("Lamp"), 0, 6}};
  b.item_e.resize(291);  // as many key items as the synthetic programs hold
  for (std::size_t i = 0; i < b.item_e.size(); ++i) b.item_e[i].str = f.packed(fmt::format("Key {}", i));

  // Skills: a physical attack on foes, a recovery on the party.
  qrSkillParam strike;
  strike.str = f.packed("Strike", "Hits hard.", "");
  strike.element = {0, 0, 30, 0, 0, 0};
  strike.flags = 0x1 | 0x2000;
  strike.sp_cost = 4;
  // The block holds raw 32-bit words, so a float goes in as its bit pattern: 2.5 is 0x40200000 and
  // 1.0 is 0x3F800000. A plain cast would store 2 and 1.
  strike.block = {0, std::bit_cast<std::uint32_t>(2.5f), std::bit_cast<std::uint32_t>(1.0f), 0};
  strike.tail = {80, 5, 0, 0};
  qrSkillParam heal;
  heal.str = f.packed("Heal", "", "");
  heal.flags = 0x40000 | 0x4000;
  heal.block = {3, 0, 0, 0};
  // The order gives the indexes used by the rows around: Strike is 0 and Heal is 1. With a third
  // or fourth skill, the indexes meant to lie past the list would begin to name one.
  b.skills = {strike, heal};

  // Enemies in families of 2 and 3, and a boss.
  b.races = {{2, 0}, {3, 0}};
  // Five rows, the sum of the family sizes 2 and 3. The references taken below stay valid only
  // because the vector does not grow after this.
  b.enemies.resize(5);
  for (std::size_t i = 0; i < b.enemies.size(); ++i) b.enemies[i].e0.name = f.keep(fmt::format("Foe {}", i));
  qrEnemyTable& guarded = b.enemies[1];
  guarded.e0.immunity = 0x0103;
  guarded.e0.kind_source = 250;
  guarded.e0.level = 12;
  guarded.e0.exp = 40;
  guarded.e0.max_hp = 300;
  guarded.e0.max_sp = 20;
  guarded.e0.base = {9, 0, 0, 0, 0, 0, 0, -2, 0, 0, 0, 50, 0, 0, 0, 7};
  guarded.e0.guard = {0, 3, 0, 0, 0};
  // Split into 16-bit halves, the three words are 10 and 5, 16 and 0, and 6 and 2, so the halves
  // differ within each word and a swap of them would show.
  guarded.e0.drain_a = 0xA0005;
  guarded.e0.drain_b = 0x100000;
  guarded.e0.drain_c = 0x60002;
  guarded.e0.spare = 0x0010'0020;
  guarded.skill.atc0.str = f.packed("Bite");
  // A text of blanks only, where the attacks beside it have a real name.
  guarded.skill.atc1.str = f.packed("  ");
  guarded.skill.ski1.str = f.packed("Roar");
  guarded.skill.e2 = 1;
  guarded.skill.e3 = 5;  // past the skill list
  // Floats and integers share this array: 30, 60, 15 and 2 are stored as float bit patterns, 90
  // and 7 as plain integers.
  guarded.words = {std::bit_cast<std::uint32_t>(30.0f), std::bit_cast<std::uint32_t>(60.0f),
                   std::bit_cast<std::uint32_t>(15.0f), 90, std::bit_cast<std::uint32_t>(2.0f), 7};
  guarded.e0.protect_max = -1;
  qrEnemyTable& linked = b.enemies[3];
  linked.e0.flags = 64;
  linked.e0.kind_source = 17;
  qrBossParamData boss;
  boss.name = f.keep("#RGreat Eye");
  boss.kind_source = 5000;
  boss.drain_a = 0x0F0001;
  boss.drain_b = 0x10002;
  boss.protect_max = 120;
  boss.level = 40;
  b.bosses = {boss};

  // Level-up rows for the first member only.
  qrLevelUpTbl growth;
  growth.e0 = 3;
  growth.e9 = 1;
  growth.e16 = 25;
  growth.e17 = 4;
  b.level_up = {growth};

  // Members: one with no head piece, one of class code 6.
  NewGame& n = f.newgame;
  CharacterRow first;
  first.field1 = f.keep("#0");
  first.field5 = 5;
  first.field11 = 200;
  first.field12 = 40;
  first.field13.e1 = 20;
  // This is the missing head piece; the second member has 0 here, a real row.
  first.field14 = -1;
  first.field15 = 0;
  first.field16 = 0;
  first.field17 = 70;  // past the leg table: left out
  first.field18 = 0;
  first.field21 = 0;
  CharacterRow second;
  second.field1 = f.keep("Odd one");
  second.field14 = 0;
  second.field18 = 0;
  second.field21 = 6;
  n.chars = {first, second};

  // Walking trade lists by trade-table index (n - 30, 145-153 n - 109, the later
  // volumes' own): every list offers something but 31's (empty) and 32's (all count 0).
  n.npc_trade.resize(160);
  // Each list gets one plain entry first, and the three special lists then replace theirs, so this
  // loop has to come before them. By the numbering above, id 145 takes index 36, right after the
  // 35 of id 65.
  for (auto& list : n.npc_trade) list = {trade(1, 10, 2, 0)};
  // Index 0 belongs to id 30, Alda. Her second entry has count 0 and her third has index -1,
  // between entries with neither, and the last is the only one with a restock value other than 0.
  n.npc_trade[0] = {trade(0, 0, 1, 0), trade(1, 10, 0, 0), trade(-1, 11, 3, 0), trade(2, 16, 1, 0),
                    trade(5, 15, 3, 1)};
  n.npc_trade[1] = {};
  n.npc_trade[2] = {trade(0, 0, 0, 0), trade(1, 10, -2, 0)};
  // Swaps of 66 and 67: 67's first swap has category byte 128.
  TownTrades swaps{};
  // The braces in the declaration zero the whole table first, so any row not set here holds zero
  // entries.
  swaps[0] = {entry(0, 10, 2), entry(1, 10, 1), entry(0, 6, 1), entry(0, 16, 1)};
  swaps[1] = {entry(1, 15, 1), entry(0, 0, 1), entry(0, 0, 0), entry(0, 0, 0)};
  TownTrades late = swaps;
  // 128 is the least byte that turns negative when read as signed. The other swaps are copied from
  // 66, so this entry is the only difference.
  late[0][0] = entry(0, 128, 2);
  n.tpc_trade = {swaps, late};

  FieldUi& u = f.fieldui;
  TradeRates rates;
  // The rates run 5, 6, 7 and on, so each position has a value of its own and a read from the
  // wrong one shows.
  for (std::size_t i = 0; i < rates.size(); ++i) rates[i] = static_cast<std::int16_t>(5 + i);
  u.npc_trade_rate = {rates};
  u.f_limit = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, -4, 3, 4, 4, 4, 4, 6};
  u.fe_tbl.resize(10);
  for (std::size_t r = 0; r < u.fe_tbl.size(); ++r) u.fe_tbl[r] = {3, -2, 1, 0, 7, 8, 9, 10};
  // Row 9 is emptied after the loop has filled it: nine rows hold eight values and the last holds
  // none.
  u.fe_tbl[9] = {};

  f.world.walk_extra_rows = {120, 121, 180, 181, 182, 183};
  f.loaddisp.card = {{"Sel", "#YSel#RVarin"}, {"Brae", "Brae　Tolland"}};
  f.loaddisp.symbol = {"%0", "ＴＨ"};

  // Two words at each position, one story area on server 1 and the least dungeon group.
  f.area.keywords = {
      {.word = "Hidden", .position = 0, .table = 1, .id = 1, .rank = 2, .field_type = 7, .sky = 5},
      {.word = "Twin", .position = 0, .table = 1, .id = 131, .rank = 1, .dungeon_size = 3},
      {.word = "Holy", .position = 1, .table = 1, .id = 2, .area_level = 2},
      {.word = "Bright", .position = 1, .table = 2, .id = 3, .enemy_strength = -3},
      {.word = "Ground", .position = 2, .table = 1, .id = 4, .treasure_worth = 4},
      {.word = "Rain", .position = 2, .table = 3, .id = 5, .dungeon_size = 2},
  };
  // The words are spelled just as in the keyword rows with ids 1, 2 and 4, the first at each
  // position.
  f.area.event_areas = {{.code = 20, .words = {"Hidden", "Holy", "Ground"}, .server = 1, .flag = 1}};
  f.area.volume_num = 1;
  f.set_dungeon(tovel::test::DungeonBlob{}.bytes());
  return f;
}

FixtureGroups full_size_volume() {
  FixtureGroups f;
  Battle& b = f.battle;
  // Makes the three texts of a row: for "Arm" and 7 they are "#YArm#R 7 %9", "The Arm numbered 7."
  // and a single blank.
  const auto name = [&](std::string_view kind, std::size_t i) {
    return f.packed(fmt::format("#Y{}#R {} %9", kind, i), fmt::format("The {} numbered {}.", kind, i), " ");
  };
  // 3000 item rows: 1000 equipment rows over the ten tables, 2000 other items over six.
  const std::array<std::vector<qrEquipmentParam>*, 10> equipment_tables = {
      &b.weapon1, &b.weapon2, &b.weapon3, &b.weapon4, &b.weapon5, &b.weapon6, &b.head, &b.body, &b.arm, &b.leg};
  // Ten tables of 100 rows. The weight cycles through 0 to 3, and the first skill index stays
  // below 100, within the 600 skills added further down.
  for (std::size_t t = 0; t < equipment_tables.size(); ++t)
    for (std::size_t i = 0; i < 100; ++i) {
      qrEquipmentParam row = equipment(name("Arm", i), static_cast<std::int16_t>(i % 4), static_cast<std::int32_t>(i));
      row.elm.e0 = static_cast<std::int16_t>(i);
      row.elm.e9 = 3;
      row.beff.e1 = 2;
      row.skill_id = {static_cast<std::int16_t>(i), -1, 2};
      equipment_tables[t]->push_back(row);
    }
  const std::array<std::vector<qrItemParam>*, 6> item_tables = {&b.item_r, &b.item_d, &b.item_u,
                                                                &b.item_x, &b.item_t, &b.item_e};
  // The first two tables take 334 rows and the other four 333, which is 668 + 1332 = 2000. The
  // skill index cycles from -1 to 5, so one row in seven has none.
  for (std::size_t t = 0; t < item_tables.size(); ++t)
    for (std::size_t i = 0; i < (t < 2 ? 334u : 333u); ++i)
      item_tables[t]->push_back({name("Item", i), static_cast<std::int32_t>(i % 7) - 1, 10, 0, 0});
  for (std::size_t i = 0; i < 600; ++i) {
    qrSkillParam s;
    s.str = name("Skill", i);
    s.element = {static_cast<std::int16_t>(i % 3), 0, 4, 0, 0, 0};
    // The product spreads the bits over the rows: skill 0 has no flag, skill 1 has 0x2003 and
    // skill 2 has 0x4006.
    s.flags = static_cast<std::uint32_t>(i) * 0x2003;
    b.skills.push_back(s);
  }
  // 25 families of 10 account for the 250 enemies of the next line; change both together.
  b.races.assign(25, {10, 0});
  b.enemies.resize(250);
  for (std::size_t i = 0; i < b.enemies.size(); ++i) {
    qrEnemyTable& e = b.enemies[i];
    e.e0.name = f.keep(fmt::format("#GFoe#R {}", i));
    e.e0.base = {1, 2, 3, 0, 5, 0, 7, 0, 9, 0, 11, 0, 13, 0, 15, 0};
    e.e0.immunity = static_cast<std::uint16_t>(i);
    // The index stays below 250, so it never carries into the upper half, which is 1 in every row.
    e.e0.drain_a = 0x10000 + static_cast<std::uint32_t>(i);
    e.skill.atc0.str = name("Attack", i);
    e.skill.ski0.str = name("Spell", i);
  }
  b.bosses.resize(50);
  for (std::size_t i = 0; i < b.bosses.size(); ++i) b.bosses[i].name = f.keep(fmt::format("Boss {}", i));
  // 180 NPC rows named and a trade list for every index; on a later volume 65
  // characters trade, as many as the numbering allows: 36 walking PCs with lists, 14
  // swappers, 6 late joiners and 9 grown Moggles.
  for (std::int32_t r = 0; r < 180; ++r) {
    // Row 175 is id 175 and row 176 is id 180, so ids 176 to 179 have no name.
    const std::int32_t n = r < 176 ? r : r + 4;  // the last four rows are the late joiners 180-183
    b.npcs.push_back(npc_row(f.keep(fmt::format("#BPerson#R {}", n)), n));
  }
  f.newgame.npc_trade.resize(160);
  for (auto& list : f.newgame.npc_trade)
    for (std::int16_t k = 0; k < 8; ++k) list.push_back(trade(k, static_cast<std::uint8_t>(k), 1, k % 2));
  f.newgame.tpc_trade.resize(14);
  for (auto& t : f.newgame.tpc_trade)
    for (auto& row : t) row = {entry(1, 10, 1), entry(2, 11, 1), entry(3, 12, 1), entry(4, 13, 1)};
  f.newgame.chars.resize(21);
  f.fieldui.npc_trade_rate.resize(54);
  f.fieldui.f_limit.assign(20, 40);
  f.fieldui.fe_tbl.assign(10, std::vector<std::int16_t>(80, 1));
  f.world.walk_extra_rows = {120, 121, 180, 181, 182, 183};
  for (int t = 0; t < 5; ++t) f.loaddisp.card.push_back({"Town", "#YTown#R"});
  for (int s = 0; s < 5; ++s) f.loaddisp.symbol.push_back("%0");
  // Every story area a volume has, each on a word of its own at each position.
  f.area.volume_num = 2;
  // The codes run from 20 to 146. Each area adds three keywords with ids 10 + 3i + p, so area 0
  // has 10, 11 and 12, area 1 starts at 13, and no id occurs twice.
  for (std::int32_t i = 0; i < 127; ++i) {
    EventArea story{.code = static_cast<std::uint32_t>(20 + i), .server = i % 5, .flag = 1};
    for (std::uint32_t p = 0; p < 3; ++p) {
      const std::string_view word = f.keep(fmt::format("Word{}{}", "ABC"[p], i));
      f.area.keywords.push_back({.word = word, .position = p, .table = 1,
                                 .id = 10 + 3 * i + static_cast<std::int32_t>(p),
                                 .rank = static_cast<std::int32_t>(p), .dungeon_size = 1 + i % 10});
      story.words[p] = word;
    }
    // The list takes a copy, so this has to follow the loop that fills in the three words.
    f.area.event_areas.push_back(story);
  }
  // The letter is 71 as a number, which is also the story area's code at i = 51; the two are told
  // apart by the list they are in.
  f.area.code_areas = {{.code = 'G', .server = 0}};
  f.set_dungeon(tovel::test::DungeonBlob{}.bytes());
  return f;
}

std::filesystem::path write_codex_container(const std::filesystem::path& folder, Volume volume,
                                            const FixtureGroups& groups, std::size_t cut,
                                            std::vector<std::uint8_t> field) {
  std::vector<std::uint8_t> battle = tovel::test::record_bytes(groups.battle);
  // Takes the bytes off the end. The cut is limited to the size, so one that is too large leaves
  // an empty file instead of wrapping around to a huge size.
  battle.resize(battle.size() - std::min(cut, battle.size()));
  tovel::test::ContainerFiles files = {
      {"TOVEL/TABLES/battle.bin", battle},
      {"TOVEL/TABLES/fieldui.bin", tovel::test::record_bytes(groups.fieldui)},
      {"TOVEL/TABLES/newgame.bin", tovel::test::record_bytes(groups.newgame)},
      {"TOVEL/TABLES/loaddisp.bin", tovel::test::record_bytes(groups.loaddisp)},
      {"TOVEL/TABLES/world.bin", tovel::test::record_bytes(groups.world)},
      {"TOVEL/TABLES/area.bin", area_bytes(groups.area)},
      {"TOVEL/TABLES/dungeon.bin", groups.dungeon_bytes},
  };
  // Without field bytes the container has no field.bin at all, not an empty one.
  if (!field.empty()) files.emplace_back("TOVEL/TABLES/field.bin", std::move(field));
  return tovel::test::write_container(folder, volume, files);
}

// Gives each section a "## " line, each row a line of its own, and each table a line with its
// title and columns, followed by its rows. Sections and blocks keep the page's order, so a change
// of order changes the text.
std::string page_text(const CodexPage& page) {
  std::string out;
  for (const CodexSection& s : page.sections) {
    out += "## " + std::string(s.title) + "\n";
    for (const CodexBlock& b : s.blocks) {
      if (const auto* row = std::get_if<CodexRow>(&b)) {
        out += row_text(*row) + "\n";
        continue;
      }
      // A block that is neither a row nor a table would throw here, so a new kind of block needs
      // its own branch above.
      const CodexTable& t = std::get<CodexTable>(b);
      out += "[" + t.title + "]";
      for (const std::string& c : t.columns) out += " | " + c;
      out += "\n";
      for (const CodexTableRow& r : t.rows) {
        out += row_text(r.cells);
        // Marks follow the cells as further columns: marks of 1 and 0 append " | x | .".
        for (std::uint8_t m : r.marks) out += m ? " | x" : " | .";
        out += "\n";
      }
    }
  }
  return out;
}

}  // namespace tovel::codex::test
