/*
 * Declares the Combat record and the small row records it is made of, each from an X-macro member
 * list. Two accessors lead to it, one for a Volume the caller names and one that takes no
 * argument. The weapon-trail, dust and breath tables keep a console address beside their rows, so
 * code that holds such an address can be matched to the decoded rows. Dust and breath parameter
 * rows can also be written back as console-layout bytes. Texts are views into storage held
 * elsewhere.
 */
#pragma once
// The combat group's record: what the frames of Coryl, the party members and the ride
// read besides the battle's parameters, the bosses' patterns, clips and skill lists, the
// cinemas' names and the enemies' weapon-trail, dust and breath blocks; and its accessors.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// A boss cinema's skill name: the file and texture it is in, and its row.
#define TOVEL_CINEMA_SKILL_NAME_MEMBERS(X) \
  X(std::optional<std::string_view>, file) X(std::optional<std::string_view>, tex) X(std::int32_t, row)
// file and tex can each be absent, but row is a plain integer and holds a number even then. Test
// the two texts before using row.
TOVEL_STORE_RECORD(CinemaSkillName, TOVEL_CINEMA_SKILL_NAME_MEMBERS);

// The name the cinema shows for a skill in a field (`game.field`).
#define TOVEL_CINEMA_SKILL_ROW_MEMBERS(X)                                                             \
  X(std::int32_t, field) X(std::int32_t, sid) X(std::optional<std::string_view>, file)               \
  X(std::optional<std::string_view>, tex) X(std::int32_t, row)
// Carries the same file, tex and row as CinemaSkillName, with field and sid in front as the key.
// Both have to match, since the name shown depends on the field as well as the skill.
TOVEL_STORE_RECORD(CinemaSkillRow, TOVEL_CINEMA_SKILL_ROW_MEMBERS);

// An enemy's weapon-trail row (`qrEnemyWpInfo`): 24 floats, 96 bytes.
#define TOVEL_WP_INFO_MEMBERS(X)                                                                        \
  X(float, e0) X(float, e1) X(float, e2) X(float, e3) X(float, e4) X(float, e5) X(float, e6) X(float, e7) \
  X(float, e8) X(float, e9) X(float, e10) X(float, e11) X(float, e12) X(float, e13) X(float, e14)         \
  X(float, e15) X(float, e16) X(float, e17) X(float, e18) X(float, e19) X(float, e20) X(float, e21)       \
  X(float, e22) X(float, e23)
// Field eN lies at byte 4 * N of the console row: e5 at 20, and e23 at 92, which ends the row at
// 96.
TOVEL_STORE_RECORD(qrEnemyWpInfo, TOVEL_WP_INFO_MEMBERS);

// An enemy's dust row (`qrEnemyDustInfo`): four bytes, two halfwords, six floats; its
// 32 console bytes have no gaps.
#define TOVEL_DUST_INFO_MEMBERS(X)                                                                      \
  X(std::uint8_t, e0) X(std::uint8_t, e1) X(std::uint8_t, e2) X(std::uint8_t, e3) X(std::int16_t, e4)   \
  X(std::int16_t, e5) X(float, e6) X(float, e7) X(float, e8) X(float, e9) X(float, e10) X(float, e11)
// In the console row e0 to e3 take bytes 0 to 3, e4 byte 4, e5 byte 6, and e6 to e11 run from byte
// 8 to 31. The declaration of write is passed as a macro argument, so a second method declared
// here must keep any comma inside parentheses.
TOVEL_STORE_RECORD_WITH(DustInfoRow, TOVEL_DUST_INFO_MEMBERS,
                        // Into a console-layout block of at least 32 bytes.
                        void write(std::span<std::uint8_t> dest) const;);

// A fire breath's timing and parameters (`qrEnemyBrParam`): four halfwords, then from
// byte 16 twelve floats.
#define TOVEL_BREATH_PARAM_MEMBERS(X)                                                                    \
  X(std::int16_t, e0) X(std::int16_t, e1) X(std::int16_t, e2) X(std::int16_t, e3) X(float, e4) X(float, e5) \
  X(float, e6) X(float, e7) X(float, e8) X(float, e9) X(float, e10) X(float, e11) X(float, e12)            \
  X(float, e13) X(float, e14) X(float, e15)
// e0 to e3 take bytes 0 to 7, e4 starts at 16 and e15 at 60, which ends the row at 64. The members
// laid end to end take only 56 bytes and would put e4 at byte 8, so a plain block copy does not
// give the console layout. As bytes 8 to 15 are left as they were, a caller that needs known
// values there must set them itself.
TOVEL_STORE_RECORD_WITH(BreathParamRow, TOVEL_BREATH_PARAM_MEMBERS,
                        // Into a console-layout block of at least 64 bytes; bytes 8 to 15 stay.
                        void write(std::span<std::uint8_t> dest) const;);

// A breath (`qrEnemyBrInfo`): two words and three optional texts (its object and QRS
// pointers are the console's own).
#define TOVEL_BREATH_INFO_MEMBERS(X)                                                                  \
  X(std::int32_t, e0) X(std::int32_t, e1) X(std::optional<std::string_view>, e2)                     \
  X(std::optional<std::string_view>, e3) X(std::optional<std::string_view>, e4)
// The members are not the whole console row, since its object and QRS pointers are left out. Field
// numbers therefore must not be turned into console offsets, as can be done for qrEnemyWpInfo. e2
// to e4 may each be absent on their own.
TOVEL_STORE_RECORD(qrEnemyBrInfo, TOVEL_BREATH_INFO_MEMBERS);

// A `*WpInfo` or `*DustInfo` block: the volume-1 symbol's name, where it lies on this
// volume, its rows.
#define TOVEL_WP_INFOS_MEMBERS(X) X(std::string_view, name) X(std::uint32_t, va) X(std::vector<qrEnemyWpInfo>, rows)
// name is the volume-1 symbol on either volume, while va belongs to the volume of the record, so
// match blocks across volumes by name and use va only within one. With 96-byte rows laid end to
// end, rows[2] starts 192 bytes past va.
TOVEL_STORE_RECORD(WpInfos, TOVEL_WP_INFOS_MEMBERS);
#define TOVEL_DUST_INFOS_MEMBERS(X) X(std::string_view, name) X(std::uint32_t, va) X(std::vector<DustInfoRow>, rows)
// Same form as WpInfos but with 32-byte rows, so rows[2] starts 64 bytes past va. The two types
// are kept apart, and a lookup by address has to search the list of the right kind.
TOVEL_STORE_RECORD(DustInfos, TOVEL_DUST_INFOS_MEMBERS);

namespace combat_types {
using Texts = std::vector<std::string_view>;
using OptTexts = std::vector<std::optional<std::string_view>>;
using I16s = std::vector<std::int16_t>;
using I32s = std::vector<std::int32_t>;
using Floats = std::vector<float>;
using Mobbles = std::vector<std::vector<std::int16_t>>;
using Clips22 = std::array<std::string_view, 22>;
using OptClips15 = std::array<std::optional<std::string_view>, 15>;
}  // namespace combat_types

// Nesting differs between tables with like names: zenthra_mobble_lists takes two indices to reach
// a number, but zenthra_mobble_lists_2 to _4 take three. A row of fellow_anims has 22 clips that
// cannot be absent, while a row of quillan_monster_anims has 15 that can. WpInfos and DustInfos
// carry their own va, but the breath tables have theirs in a separate member next to the rows, so
// ehk_br_param must be used with ehk_br_param_va and not with that of el_br_param.
#define TOVEL_COMBAT_MEMBERS(X)                                                                              \
  X(combat_types::Texts, player_anims) X(combat_types::I16s, dam_actu) X(float, tsp)                         \
  X(std::vector<combat_types::Clips22>, fellow_anims) X(std::vector<std::uint16_t>, fp_angle_offset) \
  X(std::uint16_t, fp_angle_before) X(float, fp_ok_range) X(float, cfofp) X(combat_types::Texts, ride_anims)  \
  X(combat_types::Texts, ride_anims_pg) X(combat_types::Texts, ride_files) X(combat_types::I16s, ride_angles) \
  X(combat_types::I32s, ride_seek_types) X(combat_types::Floats, ride_seek_ranges)                          \
  X(combat_types::Texts, ride_seek_found) X(combat_types::Texts, ride_seek_none)                            \
  X(combat_types::Texts, ride_seek_cancel) X(combat_types::Texts, ride_seek_near)                           \
  X(std::vector<combat_types::I32s>, vorrakh_acts) X(combat_types::OptTexts, vorrakh_anims)                 \
  X(combat_types::I32s, vorrakh_rand_skills) X(combat_types::I32s, quillan_pattern)                         \
  X(combat_types::I32s, quillan_epitaph) X(combat_types::OptTexts, quillan_anims)                           \
  X(combat_types::I16s, quillan_various_skills) X(combat_types::I16s, quillan_downer_skills)                \
  X(std::vector<combat_types::OptClips15>, quillan_monster_anims)                    \
  X(combat_types::I32s, quillan_ring_models) X(combat_types::OptTexts, zenthra01_anims)                     \
  X(combat_types::OptTexts, zenthra02_anims) X(combat_types::OptTexts, zenthra03_anims)                     \
  X(combat_types::OptTexts, zenthra04_anims) X(combat_types::OptTexts, zenthra04_anims_ex)                  \
  X(combat_types::I16s, zenthra_skills_various) X(combat_types::OptTexts, zenthra_core_anims)               \
  X(combat_types::OptTexts, zenthra_mobble_anims) X(combat_types::I16s, zenthra_various_skills)             \
  X(combat_types::I16s, zenthra_downer_skills) X(combat_types::Mobbles, zenthra_mobble_lists)               \
  X(std::vector<combat_types::Mobbles>, zenthra_mobble_lists_2)                                             \
  X(std::vector<combat_types::Mobbles>, zenthra_mobble_lists_3)                                             \
  X(std::vector<combat_types::Mobbles>, zenthra_mobble_lists_4) X(combat_types::I32s, tessik_epitaph)      \
  X(combat_types::OptTexts, tessik_anims) X(combat_types::OptTexts, tessik_leaf_anims)                      \
  X(combat_types::I32s, tessik_skills) X(combat_types::I32s, tessik_drop_skills)                            \
  X(combat_types::I32s, brannoch_normal) X(combat_types::I32s, brannoch_super)                              \
  X(combat_types::I32s, brannoch_epitaph) X(combat_types::OptTexts, brannoch_anims)                         \
  X(combat_types::OptTexts, brannoch_pred_texts) X(combat_types::I32s, brannoch_pred_voices)                \
  X(combat_types::I32s, brannoch_rand_skills) X(combat_types::I32s, brannoch_pred_skills)                   \
  X(combat_types::I32s, brannoch_skills) X(combat_types::I32s, brannoch_magic_skills)                       \
  X(combat_types::OptTexts, duskel_anims) X(combat_types::OptTexts, duskel_brother_anims)                   \
  X(combat_types::OptTexts, duskel_brother2_anims) X(combat_types::I32s, duskel_normal)                     \
  X(combat_types::I32s, duskel_super) X(combat_types::I32s, duskel_epitaph)                                 \
  X(combat_types::I32s, duskel_magic_skills) X(combat_types::I32s, duskel_skills)                           \
  X(combat_types::I32s, duskel_tornade_skills) X(combat_types::OptTexts, veyla_anims)                       \
  X(combat_types::I32s, veyla_normal) X(combat_types::I32s, veyla_expert) X(combat_types::I32s, veyla_epitaph) \
  X(combat_types::I32s, veyla_rand_skills) X(combat_types::I32s, veyla_magic_skills)                        \
  X(combat_types::OptTexts, kormat_anims) X(combat_types::I32s, kormat_normal)                              \
  X(combat_types::I32s, kormat_super) X(combat_types::I32s, kormat_epitaph)                                 \
  X(combat_types::I32s, kormat_rand_skills) X(combat_types::I32s, kormat_skills)                            \
  X(combat_types::I32s, kormat_magic_skills) X(combat_types::OptTexts, ulvareth_anims)                      \
  X(combat_types::OptTexts, ulvareth_seed_anims) X(combat_types::I32s, ulvareth_normal)                     \
  X(combat_types::OptTexts, ulvareth_b_anims) X(combat_types::I32s, ulvareth_b_normal)                      \
  X(combat_types::I32s, ulvareth_b_super) X(combat_types::OptTexts, ulvareth_root_anims_a)                  \
  X(combat_types::OptTexts, ulvareth_root_anims_b) X(combat_types::OptTexts, ulvareth_dmg_barrier)          \
  X(combat_types::OptTexts, ulvareth_c_anims) X(combat_types::I32s, ulvareth_c_first)                       \
  X(combat_types::I32s, ulvareth_c_normal) X(combat_types::OptTexts, ulvareth_killer_anims)                 \
  X(combat_types::OptTexts, ulvareth_eye_anims) X(combat_types::I32s, ulvareth_killer_acts)                 \
  X(combat_types::I32s, ulvareth_downner_acts) X(combat_types::I32s, ulvareth_rips_acts)                    \
  X(combat_types::I32s, ulvareth_killer_skills) X(combat_types::I32s, ulvareth_killer_compels)              \
  X(combat_types::I32s, ulvareth_slave_ids) X(combat_types::Floats, ulvareth_killer_turns)                  \
  X(combat_types::Floats, ulvareth_refrect_radii) X(combat_types::Floats, ulvareth_refrect_heights)         \
  X(std::vector<CinemaSkillName>, cinema_skill_names) X(std::vector<CinemaSkillRow>, cinema_skill_rows)     \
  X(std::vector<WpInfos>, weapon_infos) X(std::vector<DustInfos>, dust_infos)                               \
  X(std::vector<qrEnemyBrInfo>, ehk_breath_info) X(std::uint32_t, ehk_breath_info_va)                       \
  X(std::vector<qrEnemyBrInfo>, el_br_info) X(std::uint32_t, el_br_info_va)                                 \
  X(std::vector<BreathParamRow>, ehk_br_param) X(std::uint32_t, ehk_br_param_va)                            \
  X(std::vector<BreathParamRow>, el_br_param) X(std::uint32_t, el_br_param_va)                              \
  X(combat_types::Texts, foot_objs)
// The combat_types aliases and the row records must be declared before this line, where the list
// is expanded. Clips22 and OptClips15 also hide the comma of std::array, which would otherwise
// split an X entry into three arguments. A new member needs just an entry in the list here, and a
// new array shape needs an alias first.
TOVEL_STORE_RECORD(Combat, TOVEL_COMBAT_MEMBERS);

namespace store {

// Use this one where the volume is known, for instance to compare two volumes, as the result then
// depends on the argument given. Hold it by const reference, since the record has well over a
// hundred tables to copy.
const Combat& combat(Volume volume);
// The caller does not choose the volume here. A C++ reference cannot be made to refer to another
// object, so one kept from an earlier call does not follow a change of volume: call again instead
// of storing it for long.
const Combat& combat_current();

}  // namespace store
}  // namespace tovel
