// The combat group's later stretches: Duskel, Veyla, Kormat and Ulvareth, whose pattern
// tables mix opcodes with operand words (an operand may itself be -1), then the cinemas'
// names, the enemies' weapon-trail, dust and breath blocks and a turtle's feet.
#include "combat_decl.h"
#include "tovel/gen/combat_readers.h"
#include "tovel/gen/dtype.h"

namespace tovel::manifest::combat {

namespace {

using Operands = std::vector<std::pair<std::int64_t, std::uint32_t>>;

// The opcodes of each boss's script that take operand words, and how many.
const Operands kTableA = {{2, 1}, {6, 1}, {10, 1}, {11, 1}, {12, 1}, {9, 2}};
// Unlike kTableA, 10 is absent here and so takes no operand, 11 takes two words instead of one,
// and 15 takes one.
const Operands kTableB = {{2, 1}, {6, 1}, {9, 2}, {11, 2}, {12, 1}, {15, 1}};
// The second form's set is kTableB without 15, so a 15 in its patterns stands alone.
const Operands kTableC = {{2, 1}, {6, 1}, {9, 2}, {11, 2}, {12, 1}};
// kTableC plus 18 with one operand; both of the third form's pattern tables are read with it.
const Operands kTableD = {{2, 1}, {6, 1}, {9, 2}, {11, 2}, {12, 1}, {18, 1}};
// The eyes' set is kTableC plus 7 with one operand.
const Operands kTableE = {{2, 1}, {6, 1}, {7, 1}, {9, 2}, {11, 2}, {12, 1}};

// Stopping at the first -1 would cut a table short where an operand is -1. Under kTableA the words
// 10, -1, -1 are an opcode, its operand and the closing -1, so all three are rows. Operands stay
// in the flat i32 list beside the opcodes, and a reader of the result has to step over them with
// the same counts.
Layout pattern(const Operands& table) { return Layout::rows_through(i32(), pattern_end(table)); }

}  // namespace

// Appends 45 fields, numbers 58 to 102 of the group. Addresses are those of Saltwhirl, and the
// rows of a counted table must end before the next object begins, or they take in its words.
void add_later_bosses(std::vector<GroupField>& f) {
  const auto g = [&](std::string name, Layout layout, std::uint32_t address, std::string doc) {
    f.push_back(at(std::move(name), std::move(layout), kGcmn, address, std::move(doc)));
  };
  g("duskel_anims", opt_texts(25), 0x005ebf10, "`Boss05AnmTbl`: Duskel's clip by act.");
  g("duskel_brother_anims", opt_texts(25), 0x005ebf80, "`boss05SlaveAnmTbl1`: the first brother's clip by act.");
  g("duskel_brother2_anims", opt_texts(25), 0x005ebff0, "`boss05SlaveAnmTbl2`: the second brother's clip by act.");
  g("duskel_normal", pattern(kTableA), 0x005ec060,
    "`boss05NormalActTbl`: Duskel's patterns, through the -1 that closes it (pattern 10's own operand is a -1 too).");
  g("duskel_super", pattern(kTableA), 0x005ec100,
    "`boss05SuperActTbl`: Duskel's once its gauge is half full, through its closing -1 (Fernhold's runs 4 words past "
    "Saltwhirl's).");
  g("duskel_epitaph", pattern(kTableA), 0x005ec1c0, "`boss05EpitaphActTbl`: Duskel's once drained, through its closing -1.");
  // Masking with 3 leaves 0 to 3 whatever the draw's sign, so four words cover each possible
  // index.
  g("duskel_magic_skills", i32s(4), 0x005ec240,
    "`@1672`: `OnThinkMagic`'s spells, one by `abs(qrRand()) & 3`, cast by the second brother.");
  g("duskel_skills", i32s(4), 0x005ec250,
    "`@1777`: `OnThinkSkill`'s spells, one by `qrRand() & 3` (157 and 158 the first brother's, 159 and 160 the "
    "second's).");
  g("duskel_tornade_skills", i32s(4), 0x005ec260,
    "`@2074`: `SendMessage`'s msg 7, the brother's spell in the Tornade, one by `qrRand() & 3`.");
  g("veyla_anims", opt_texts(25), 0x005ec270, "`BOSS06AnmTbl`: Veyla's clip by act.");
  g("veyla_normal", pattern(kTableA), 0x005ec2e0,
    "`boss06NormalActTbl`: Veyla's patterns, through the -1 that closes it (pattern 10's own operand is a -1 too).");
  g("veyla_expert", pattern(kTableA), 0x005ec330,
    "`boss06ExpertActTbl`: Veyla's once its gauge is half full, through its closing -1.");
  g("veyla_epitaph", pattern(kTableA), 0x005ec390, "`boss6EpitaphActTbl`: Veyla's once drained, through its closing -1.");
  g("veyla_rand_skills", i32s(3), 0x005ec3f0, "`@1198`: pattern 10's skills, one drawn by `qrRand() % 3` and dropped.");
  g("veyla_magic_skills", i32s(4), 0x005ec410, "`@1913`: `OnThinkMagic`'s spells, by `abs(qrSys.count & 3)`.");
  // 28 pointers take 0x70 bytes and end at 0x005ec490, exactly where kormat_normal starts; one row
  // more would read a pattern word as a text pointer.
  g("kormat_anims", opt_texts(28), 0x005ec420, "`boss0xAnmTbl` (boss07): Kormat's clip by act.");
  g("kormat_normal", pattern(kTableA), 0x005ec490, "`boss07NormalActTbl`: Kormat's patterns, through the -1 that closes it.");
  g("kormat_super", pattern(kTableA), 0x005ec510,
    "`boss07SuperActTbl`: Kormat's once its gauge is half full, through its closing -1.");
  g("kormat_epitaph", pattern(kTableA), 0x005ec5a0, "`boss07EpitaphActTbl`: Kormat's once drained, through its closing -1.");
  g("kormat_rand_skills", i32s(3), 0x005ec5f8, "`@1178`: pattern 10's skills, one drawn by `qrRand() % 3` and dropped.");
  // The remainder is taken before abs, so a draw of -5 gives abs(-2) = 2 and the index stays
  // within the three rows.
  g("kormat_skills", i32s(3), 0x005ec618, "`@1517`: `OnThinkSkill`'s skill, one by `abs(qrRand() % 3)`.");
  // Pushed without g because g names kGcmn, while this field names no module: its address lies
  // below 0x400000, where overlay addresses begin.
  f.push_back(at("kormat_magic_skills", i32s(2), std::nullopt, 0x003781e0,
                 "`@1568`: the two words `OnThinkMagic` copies; it casts the second."));
  g("ulvareth_anims", opt_texts(22), 0x005ec630, "`boss08AnmTbl` (boss08): Ulvareth's first form's clip by act.");
  g("ulvareth_seed_anims", opt_texts(19), 0x005ec690, "`boss08SeedAnmTbl`: a seed's clip by act.");
  g("ulvareth_normal", pattern(kTableB), 0x005ec6e0,
    "`boss08ActNormalTbl`: the first form's patterns, through the -1 that closes it.");
  // The 24 pointers end at 0x005ec840, the first root's table, so there is no slack for a 25th.
  // The form's two pattern tables lie before this one in memory; the order of the fields here need
  // not follow the addresses.
  g("ulvareth_b_anims", opt_texts(24), 0x005ec7e0, "`boss08bAnmTbl` (boss08_b): the second form's clip by act.");
  g("ulvareth_b_normal", pattern(kTableC), 0x005ec730,
    "`boss08BNormalActTbl`: the second form's patterns, through the -1 that closes it.");
  g("ulvareth_b_super", pattern(kTableC), 0x005ec790, "`boss08BSuperActTbl`: its patterns from half its HP.");
  g("ulvareth_root_anims_a", opt_texts(19), 0x005ec840, "`boss08RootAnmTblA`: a root's clip by act (`qrRand() & 1` set).");
  g("ulvareth_root_anims_b", opt_texts(19), 0x005ec890, "`boss08RootAnmTblB`: the other root's.");
  g("ulvareth_dmg_barrier", opt_texts(1), 0x003781e8, "`boss08DmgBarriar`: the barrier's clip as a blow lands on it.");
  g("ulvareth_c_anims", opt_texts(23), 0x005ec8f0, "`boss08cAnmTbl` (boss08_c): the third form's clip by act.");
  // One field covers two differently named tables, since what ties them together is their role as
  // the third form's opening patterns. Its later patterns are the separate field that follows.
  g("ulvareth_c_first", pattern(kTableD), 0x005ec9a0,
    "Saltwhirl's `boss08CNormalActTbl`, Brackmoore's nameless `SetPatternMode(0)` table: the third form's first "
    "patterns.");
  // The address is given twice, to the reader and to the field, and so is the layout, to the
  // reader and as the declared result. Each pair has to be changed together, or the reader would
  // work from something other than what the field declares.
  f.push_back(custom("ulvareth_c_normal", read_built_table(pattern(kTableD), 0x004b2610), pattern(kTableD), 0x004b2610,
                     "Brackmoore's `boss08CNormalActTbl` (`SetPatternMode(1)`'s, built after the first): the third "
                     "form's patterns from half its HP."));
  // 20 pointers fill 0x50 bytes, up to ulvareth_c_first at 0x005ec9a0.
  g("ulvareth_killer_anims", opt_texts(20), 0x005ec950, "`boss08KillerEyeAnmTbl`: a killer eye's clip by act.");
  g("ulvareth_eye_anims", opt_texts(15), 0x005eca60, "`boss08EyeAnmTbl`: an eye's clip by act.");
  // One row per eye table, holding just what differs between the three: the field's name, the
  // symbol it is read by, its address and its doc.
  struct Eye {
    const char* name;
    const char* symbol;
    std::uint32_t address;
    const char* doc;
  };
  static constexpr Eye kEyes[] = {
      {"ulvareth_killer_acts", "boss08KillerEyeActTbl", 0x005ecae0, "`boss08KillerEyeActTbl`: the first killer eye's patterns."},
      {"ulvareth_downner_acts", "boss08DownnerEyeActTbl", 0x005ecaf0, "`boss08DownnerEyeActTbl`: the second's."},
      {"ulvareth_rips_acts", "boss08RipsEyeActTbl", 0x005ecb00, "`boss08RipsEyeActTbl`: the third's."}};
  // These go through a reader that is given the symbol's name, so the symbol column must keep the
  // program's own spelling, Downner included. Each turn appends one field, and the three count
  // towards the group's total.
  for (const Eye& e : kEyes)
    f.push_back(custom(e.name, read_symbol_rows(pattern(kTableE), e.symbol), pattern(kTableE), e.address, e.doc));
  // The 13 rows match the modulus: abs(qrRand() % 13) runs from 0 to 12.
  g("ulvareth_killer_skills", i32s(13), 0x005ecb10,
    "`@2388`: a killer eye's pattern 14 asks one of these, by `abs(qrRand() % 13)`.");
  g("ulvareth_killer_compels", i32s(3), 0x005ecb48, "`@2391`: its pattern 15 compels one of these, by `abs(qrRand() % 3)`.");
  g("ulvareth_slave_ids", i32s(3), 0x005eca50,
    "`@1714`: the killer eyes' rows a slave attack picks from, by `abs(qrRand() % 3)`.");
  // The stored number is a multiple of pi/6, so 1.0 means 30 degrees off the heading and a
  // negative value turns the other way.
  g("ulvareth_killer_turns", floats(3), 0x005ecb58, "`@2448`: each killer eye's throw, in sixths of pi off its heading.");
  g("ulvareth_refrect_radii", floats(3), 0x005ecac0,
    "`@2016`: the three rings' radii the eyes take up round the laser's target.");
  // Four floats for three rings: the first word is kept so that the rows match the table in
  // memory, which puts the heights in rows 1 to 3.
  g("ulvareth_refrect_heights", floats(4), 0x005ecad0, "`@2017`: the rings' heights (the first word unread).");
}

// Appends the group's last 13 fields, numbers 103 to 115. Four of them are address fields that
// accompany the breath tables.
void add_enemy_blocks(std::vector<GroupField>& f) {
  const auto g = [&](std::string name, Layout layout, std::uint32_t address, std::string doc) {
    f.push_back(at(std::move(name), std::move(layout), kGcmn, address, std::move(doc)));
  };
  // Adds a companion field, such as el_br_info_va for el_br_info, that yields the table's address
  // instead of its contents. The argument must be spelled exactly as the table's field name,
  // because it serves as the anchor; offset 0 makes it the table's own start.
  const auto where = [&](std::string table) {
    f.push_back(anchored(table + "_va", form::Address{}, table, 0, kGcmn, "Where the volume keeps it."));
  };
  const Layout name = form::RowStruct::make(
      "CinemaSkillName", 12, {{"file", 0, opt_text()}, {"tex", 4, opt_text()}, {"row", 8, i32()}},
      "A boss cinema's skill name: the file and texture it is in, and its row.");
  // The last three columns are those of CinemaSkillName moved 8 bytes on, behind the field and
  // skill that select the row.
  const Layout row = form::RowStruct::make(
      "CinemaSkillRow", 20,
      {{"field", 0, i32()}, {"sid", 4, i32()}, {"file", 8, opt_text()}, {"tex", 12, opt_text()}, {"row", 16, i32()}},
      "A boss cinema's name for a skill in a field: the file and texture it is in, and its row.");
  // 72 rows of 12 bytes are 0x360 bytes, from 0x005eb040 to 0x005eb3a0.
  g("cinema_skill_names", Layout::rows_fixed(name, 72), 0x005eb040, "`_g_cinemaSkillName`: `OnCinemaMode(n)`'s name, by `n`.");
  // No address is given because Saltwhirl, whose addresses the fields use, has no such table; the
  // reader has to cope with its absence.
  f.push_back(custom("cinema_skill_rows", read_cinema_skill_rows(), listed(row), std::nullopt,
                     "The cinema's names by `game.field` and skill (`OnCinemaMode` with a skill, from Fernhold on); none "
                     "before."));
  // The type name is given both to the reader and to the row layout; the two must agree, or the
  // blocks would be read as one type and declared as another.
  f.push_back(custom("weapon_infos", read_symbol_blocks("WpInfo", "qrEnemyWpInfo", 96),
                     listed(named_rows("WpInfos", "qrEnemyWpInfo",
                                       "An enemy weapon block (`*WpInfo`, `qrEnemyWpInfo[]`) by name, where the volume "
                                       "keeps it.")),
                     std::nullopt, "Every `*WpInfo`: the races' weapon trail blocks, by name."));
  f.push_back(custom("dust_infos", read_symbol_blocks("DustInfo", "qrEnemyDustInfo", 32),
                     listed(named_rows("DustInfos", "qrEnemyDustInfo",
                                       "An enemy dust block (`*DustInfo`, `qrEnemyDustInfo[]`) by name, where the volume "
                                       "keeps it.")),
                     std::nullopt, "Every `*DustInfo`: the races' dust blocks, by name."));
  // The members objp and qrsc are left out of the result. Both breath tables share this layout, so
  // a change here alters ehk_breath_info and el_br_info together.
  const Layout breath = dwarf_row("qrEnemyBrInfo", {{"objp", form::Omit{}}, {"qrsc", form::Omit{}}});
  g("ehk_breath_info", Layout::rows_fixed(breath, 2), 0x005e27a0, "`ehkBreathInfo`: `qrEnemyH`'s two fire breaths.");
  where("ehk_breath_info");
  g("el_br_info", Layout::rows_fixed(breath, 17), 0x005e5ae0, "`elBrInfo`: `qrEnemyL`'s breaths.");
  where("el_br_info");
  const Layout param = dwarf_row("qrEnemyBrParam");
  g("ehk_br_param", Layout::rows_fixed(param, 1), 0x005e2760, "`ehkBrParam`: the fire breath's timing and parameters.");
  where("ehk_br_param");
  g("el_br_param", Layout::rows_fixed(param, 3), 0x005e5a20, "`elBrParam`: `qrEnemyL`'s.");
  where("el_br_param");
  // The texts lie in the table itself, 30 bytes apart whatever their length, so foot 2 starts at
  // 0x005e0640 + 60 = 0x005e067c.
  g("foot_objs", fixed_texts(4, 30), 0x005e0640, "`footObjTbl` (`char[4][30]`): a turtle's feet, by foot.");
}

}  // namespace tovel::manifest::combat
