// The combat group: what Coryl's, the members' and the ride's frames read besides the
// battle's parameters (clips, the following's constants, the ride's search), and the
// bosses' act and pattern tables, clips and skill lists, the cinemas' names and the
// enemies' weapon-trail, dust and breath blocks.
#include <utility>

#include "combat_decl.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/combat_readers.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

namespace combat {

// The module is fixed to kGcmn. Passing no address leaves the field without a place to locate, and
// the reader must then find its data by itself. The result layout describes what the reader
// returns, so the two have to be changed together.
GroupField custom(std::string name, CustomReader reader, Layout result, std::optional<std::uint32_t> address,
                  std::string doc) {
  // Designated initializers must follow the order in which GroupField declares its members;
  // members not named here keep their defaults.
  return GroupField{.layout = form::Custom{std::move(reader), std::move(result)},
                    .module = kGcmn,
                    .name = std::move(name),
                    .doc = std::move(doc),
                    .address = address};
}

// Sets no address of its own: the place is the anchor field's plus offset, which is signed so that
// a field can lie before its anchor. The anchor is a field name, so renaming that field means
// changing the string here too.
GroupField anchored(std::string name, Layout layout, std::string anchor, std::int32_t offset,
                    std::optional<std::string> module, std::string doc) {
  return GroupField{.layout = std::move(layout),
                    .module = std::move(module),
                    .name = std::move(name),
                    .doc = std::move(doc),
                    .anchor = std::move(anchor),
                    .anchor_offset = offset};
}

}  // namespace combat

namespace {

using namespace combat;

// Fields 1-18: Coryl, the party's following, the ride and its search.
void add_party(std::vector<GroupField>& f) {
  // Inline texts of 21 bytes each, not pointers: act 2's clip starts 42 bytes into the table,
  // however short the texts before it are.
  f.push_back(at("player_anims", fixed_texts(26, 21), kGcmn, 0x006f0560,
                 "`playerAnimTbl` (`char[26][21]`): Coryl's clip for each act."));
  f.push_back(at("dam_actu", i16s(3), std::nullopt, 0x003782b8,
                 "`DamActuTbl`: the pad's rumble for a light, medium and heavy hit."));
  f.push_back(at("tsp", form::Float{}, std::nullopt, 0x003782b0, "`tsp`: Coryl's walking speed a frame."));
  // Each array of 22 pointers takes 0x58 bytes but the next starts 0x60 on, so the stride is given
  // explicitly; packed rows would drift by 8 bytes a row. Result row 0 is charTbl row 1, and the
  // last, row 16, starts at 0x005d4050 + 0x600 = 0x005d4650.
  f.push_back(at("fellow_anims", Layout::rows_fixed(Layout::array(22, text_ptr()), 17, 0x60), kGcmn, 0x005d4050,
                 "`fellowAnimTbl` (one per `fellowNN`, 0x60 apart): the 22 clips of `charTbl` rows 1-17."));
  // Four halfwords take 8 bytes and end at 0x003782a8, where fp_ok_range starts.
  f.push_back(at("fp_angle_offset", Layout::rows_fixed(Layout::int_of(IntKind::U16), 4), std::nullopt, 0x003782a0,
                 "`fpAngleOffset[4]`."));
  // Index -1 into a table of halfwords is 2 bytes before it, 0x0037829e in Saltwhirl. Anchoring it
  // to fp_angle_offset keeps the two adjacent wherever the table is found in another volume.
  f.push_back(anchored("fp_angle_before", Layout::int_of(IntKind::U16), "fp_angle_offset", -2, std::nullopt,
                       "The halfword before `fpAngleOffset`, which `checkPartyMenberNum` -1 indexes."));
  f.push_back(at("fp_ok_range", form::Float{}, std::nullopt, 0x003782a8, "`fpOkRange`: how near a member keeps."));
  f.push_back(at("cfofp", form::Float{}, std::nullopt, 0x003782ac, "`CFOFP`."));
  f.push_back(at("ride_anims", fixed_texts(7, 21), kGcmn, 0x006aea50, "`mogglesuAnimTbl`: Coryl's clips on the Moggle."));
  f.push_back(at("ride_anims_pg", fixed_texts(7, 21), kGcmn, 0x005ee870, "`mogglesuAnimTblPG`: the Moggle's own."));
  f.push_back(at("ride_files", Layout::rows_fixed(text_ptr(), 9), kGcmn, 0x005ee840,
                 "`mogglesuCharTbl`: the Moggle's model file by kind."));
  f.push_back(at("ride_angles", i16s(5), kGcmn, 0x005ee908, "`mogglesuAngleTbl`."));
  // The six search fields each pick one member of RideSeekTables through a member pointer. This
  // one maps a kind to its type, and the type, not the kind, then indexes the ranges: a kind of
  // type 2 uses ride_seek_ranges row 2.
  f.push_back(ride_seek_field("ride_seek_types", &RideSeekTables::types, i32s(9),
                              "The ride's search by kind: 0 foods, 1 the dungeon, 2 portals (GLE 0x0061d180)."));
  // Three rows rather than nine, one for each of the types 0 to 2.
  f.push_back(ride_seek_field("ride_seek_ranges", &RideSeekTables::ranges, Layout::rows_fixed(form::Float{}, 3),
                              "How near the search counts as there, by type (0x0061d1a8)."));
  // This and the three fields after it hold one line for each of the nine kinds, so they are
  // indexed by the same kind as ride_seek_types.
  f.push_back(ride_seek_field("ride_seek_found", &RideSeekTables::found, Layout::rows_fixed(text_ptr(), 9),
                              "The Moggle's line by kind when it finds one (0x00684b50)."));
  f.push_back(ride_seek_field("ride_seek_none", &RideSeekTables::none, Layout::rows_fixed(text_ptr(), 9),
                              "When it finds none (0x00684b80)."));
  f.push_back(ride_seek_field("ride_seek_cancel", &RideSeekTables::cancel, Layout::rows_fixed(text_ptr(), 9),
                              "When Triangle calls it off (0x00684bb0)."));
  f.push_back(ride_seek_field("ride_seek_near", &RideSeekTables::near, Layout::rows_fixed(text_ptr(), 9),
                              "When it is there (0x00684be0)."));
}

// Fields 19-57: Vorrakh, Quillan, Zenthra and its mobbles, Tessik, Brannoch.
void add_first_bosses(std::vector<GroupField>& f) {
  const auto g = [&](std::string name, Layout layout, std::uint32_t address, std::string doc) {
    f.push_back(at(std::move(name), std::move(layout), kGcmn, address, std::move(doc)));
  };
  // The result is a list of tables, one per mode, each a list of its own length. The word past the
  // -1 is kept, so a table's last element is not its terminator.
  f.push_back(custom("vorrakh_acts", read_vorrakh_acts(), listed(listed(i32())), 0x005eb598,
                     "Vorrakh's act tables (normal, super, Epitaph): each to its -1 and the word past it."));
  g("vorrakh_anims", opt_texts(22), 0x005eb5b0, "`Boss01AnmTbl`: Vorrakh's clip by act, none for some.");
  g("vorrakh_rand_skills", i32s(3), 0x005eb608, "The skills Vorrakh picks from at random.");
  // The length is a fixed count because 29 closes each of the three runs: reading through the
  // first 29 would lose the other two. 150 words are 0x258 bytes and end at 0x005eb8b8, just short
  // of quillan_epitaph.
  g("quillan_pattern", i32s(150), 0x005eb660,
    "`Pattern`: Quillan's action words, three runs by protect gauge, each ended by a 29.");
  g("quillan_epitaph", i32s(53), 0x005eb8c0, "`EPITAPH_Pattern`: Quillan's words once drained.");
  g("quillan_anims", opt_texts(15), 0x005eb620, "`boss02AnmTbl`: Quillan's clip by act.");
  g("quillan_various_skills", i16s(7), 0x005eb998,
    "`Skill_VARIOUS_QUIL`: the skills Quillan picks from in its first mode.");
  g("quillan_downer_skills", i16s(12), 0x005eb9b0, "`Skill_DOWNER_QUIL`: the skills Quillan picks from in its second.");
  // 15 pointers take 0x3c bytes in a stride of 0x40, leaving 4 bytes between images. Three strides
  // end at 0x005eba90, where quillan_ring_models begins.
  g("quillan_monster_anims", Layout::rows_fixed(Layout::array(15, opt_text()), 3, 0x40), 0x005eb9d0,
    "`Mon1`-`Mon3`: the clips of the three images Quillan sends out, by act.");
  g("quillan_ring_models", i32s(3), 0x005eba90, "`EnemyBurst`'s rings' model (`particle` clump) by image.");
  g("zenthra01_anims", opt_texts(15), 0x005ecb70, "`Zenthra01AnmTbl`: Zenthra's clip by act in its first fight.");
  g("zenthra02_anims", opt_texts(15), 0x005ecbb0, "`Zenthra02AnmTbl`: Zenthra's clip by act in its second fight.");
  g("zenthra03_anims", opt_texts(22), 0x005ecbf0, "`Zenthra03AnmTbl`: Zenthra's clip by act in its third fight.");
  // The row count is worked out per volume, 24 or 25, because the tables grew by one act. In
  // Saltwhirl 24 pointers fill 0x60 bytes, from 0x005ecc60 to zenthra04_anims_ex at 0x005eccc0, so
  // a fixed 25 would take the EX table's first clip as act 24.
  const Layout by_volume = form::Rows{opt_text(), std::nullopt, form::Computed{count_by_volume(24, 25)}, std::nullopt,
                                      4096, false};
  g("zenthra04_anims", by_volume, 0x005ecc60,
    "`Zenthra04AnmTbl`: Zenthra's clip by act in its fourth fight (25 from Gleamrot: the rebirth's act 24).");
  // The same limit holds here: 24 rows end at 0x005ecd20, the start of zenthra_core_anims.
  g("zenthra04_anims_ex", by_volume, 0x005eccc0,
    "`Zenthra04AnmTbl_EX`: those of its EX mode (25 from Gleamrot: act 24's `ANM_ex04dmg0`).");
  g("zenthra_skills_various", i16s(7), 0x005ecc48,
    "`Skill_ZENTHRA_VARIOUS`: the spells Zenthra's fourth fight picks from.");
  g("zenthra_core_anims", opt_texts(18), 0x005ecd20, "`zenthraCoreAnmTbl`: the core's clip by act.");
  g("zenthra_mobble_anims", opt_texts(15), 0x005ecf30, "`zenthraMobbleAnmTbl`: a mobble's clip by act.");
  g("zenthra_various_skills", i16s(7), 0x005ecef8, "`Skill_VARIOUS`: the spells a mobble of attribute 1 picks from.");
  g("zenthra_downer_skills", i16s(12), 0x005ecf10, "`Skill_DOWNER`: those of attribute 2.");
  // Two levels: the outer picks a list, the inner gives a mobble's attribute by slave. The three
  // later fields wrap this in one more list, so there the core's deaths come first, then the list,
  // then the slave.
  const Layout mobbles = listed(listed(i16()));
  f.push_back(custom("zenthra_mobble_lists", read_mobble_lists(), mobbles, std::nullopt,
                     "`AllMobbleList_1[0]`: Zenthra 01's mobble lists, each mobble's attribute (4 none) by slave."));
  f.push_back(custom("zenthra_mobble_lists_2", read_mobble_lists_2(), listed(mobbles), 0x005eced0,
                     "`AllMobbleList_2`: Zenthra 02's mobble lists by the core's deaths, as `zenthra_mobble_lists`."));
  // With no such table in Saltwhirl there is no address to declare, and an empty result there is
  // expected.
  f.push_back(custom("zenthra_mobble_lists_3", read_mobble_lists_3(), listed(mobbles), std::nullopt,
                     "`ListStepUp`'s third level's lists by the core's deaths (Gleamrot on; none in Saltwhirl)."));
  f.push_back(custom("zenthra_mobble_lists_4", read_mobble_lists_4(), listed(mobbles), 0x005ecee0,
                     "`AllMobbleList_4`: Zenthra 04's mobble lists by the core's deaths."));
  // A plain stop at the first -1 fits only patterns in which no operand is -1; such an operand
  // would end the rows early. The later bosses use a layout that knows the operand counts instead.
  g("tessik_epitaph", through_minus_one(), 0x005ebaa0,
    "`boss03EpitaphActTbl`: Tessik's patterns once drained, up to and with its -1.");
  g("tessik_anims", opt_texts(32), 0x005ebb20, "`Boss03AnmTbl`: Tessik's clip by act.");
  g("tessik_leaf_anims", opt_texts(24), 0x005ebbc0, "`Boss03SlaveAnmTbl`: a leaf's clip by act.");
  g("tessik_skills", i32s(3), 0x005ebba0, "`@1538`: pattern 10's skills, one by `qrRand() % 3`.");
  g("tessik_drop_skills", i32s(3), 0x005ebbb0, "`@2301`: the skills `OnThinkLeafDrop` casts as its sixth leaf falls.");
  g("brannoch_normal", through_minus_one(), 0x005ebc20, "`boss04NormalActTbl`: Brannoch's patterns, up to and with its -1.");
  g("brannoch_super", through_minus_one(), 0x005ebcf0, "`boss04SuperActTbl`: Brannoch's once its gauge is half full.");
  g("brannoch_epitaph", through_minus_one(), 0x005ebdc0, "`boss04EpitaphActTbl`: Brannoch's once drained.");
  g("brannoch_anims", opt_texts(26), 0x005ebe60, "`boss0xAnmTbl`: Brannoch's clip by act.");
  // The prediction's text, voice and skill tables have four rows each and share the index
  // m_predId, so row n in all three describes one prediction.
  g("brannoch_pred_texts", opt_texts(4), 0x005ebe40, "`@1038`: the prediction's text clip (x41) by `m_predId`.");
  g("brannoch_pred_voices", i32s(4), 0x005ebe50,
    "`@1039`: the prediction's voice (`qrEvVoiceRequest(-40, n)`) by `m_predId`.");
  g("brannoch_rand_skills", i32s(3), 0x005ebec8, "`@1272`: pattern 10's skills (read, never used).");
  g("brannoch_pred_skills", i32s(4), 0x005ebee0, "`@1441`: the skill the prediction lays on each member, by `m_predId`.");
  g("brannoch_skills", i32s(3), 0x005ebef0, "`@2048`: `OnThinkSkill`'s skills, one by `qrRand() % 3`.");
  // Four words for an index of 0 to 3; they end at 0x005ebf10, where Duskel's first table starts.
  g("brannoch_magic_skills", i32s(4), 0x005ebf00, "`@2081`: `OnThinkMagic`'s spells, by `qrSys.count & 3`.");
}

}  // namespace

// The four parts are added in the order of their field numbers, and each appends to the same
// vector. Once all fields are present, those with a custom reader have it wrapped in place, so a
// reader added in any part gets its field's name in errors without doing anything itself.
Group combat_group() {
  std::vector<GroupField> f;
  f.reserve(kCombatFields);
  add_party(f);
  add_first_bosses(f);
  add_later_bosses(f);
  add_enemy_blocks(f);
  // The parts add 18 + 39 + 45 + 13 = 115 fields. Adding or removing one without changing
  // kCombatFields ends here, which catches a field lost or doubled by an edit to one of the lists.
  if (f.size() != kCombatFields) fatal(fmt::format("the combat group declares {} fields", f.size()));
  // A reader's failure names the field it stopped.
  for (GroupField& field : f)
    if (auto* c = std::get_if<form::Custom>(&field.layout.form()))
      c->reader = naming("combat", field.name, std::move(c->reader));
  // The vector is moved into the group, so this has to come after the loop that rewraps the
  // readers.
  return Group{"combat", "Combat",
               "What Coryl's, the members' and the ride's frames read besides the battle's parameters: their clips, "
               "the following's constants, the bosses' patterns and clips.",
               std::move(f)};
}

}  // namespace tovel::manifest
