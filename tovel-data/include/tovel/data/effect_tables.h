/*
 * Declares the rows of the effect group as plain records and gives two ways to reach them by
 * volume. A record is written once as a member list, a macro that applies X to a type and a name
 * per member, and that list is handed to TOVEL_STORE_RECORD together with the record's name. The
 * small rows come first because Effect and StfRoll are built from them. Callers then take a const
 * reference from store::effect, or from store::stfroll a const pointer or an error text. Since the
 * lists follow the data's order, moving, widening or adding a member has to go together with the
 * same change in the data.
 */
#pragma once
// The effect group's record: what the effect engine reads (the effect files and rows, the
// particle system's generators, force fields, particles and objects, the spells', hits'
// and flying numbers' tables, the boss effects' rows), member for member in the order of
// the build's effect.bin. Console rows known only by their members' kinds name them by
// kind and place. Floats keep their bit patterns, denormal ones too.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// Rows of floats and the texture switch's pairs, named so the member lists can hold them.
using Floats3 = std::array<float, 3>;
using Floats4 = std::array<float, 4>;
using Floats8 = std::array<float, 8>;
using Floats16 = std::array<float, 16>;
using RowAndFlag = std::array<std::int32_t, 2>;

// `qrParticleGeneratorParam` (61 bytes in the file).
#define TOVEL_PARTICLE_GENERATOR_MEMBERS(X) \
  X(std::int16_t, s0) \
  X(std::int16_t, s1) \
  X(std::int16_t, s2) \
  X(std::uint8_t, b0) \
  X(std::uint8_t, b1) \
  X(std::uint8_t, b2) \
  X(std::int16_t, s3) \
  X(std::int16_t, s4) \
  X(float, f0) \
  X(std::int16_t, s5) \
  X(std::int16_t, s6) \
  X(std::int16_t, s7) \
  X(std::int16_t, s8) \
  X(float, f1) \
  X(float, f2) \
  X(float, f3) \
  X(float, f4) \
  X(float, f5) \
  X(std::int16_t, s9) \
  X(std::int16_t, s10) \
  X(std::int16_t, s11) \
  X(std::int16_t, s12) \
  X(std::int16_t, s13) \
  X(std::int16_t, s14) \
  X(std::int16_t, s15) \
  X(std::int16_t, s16)
// The widths add up to the 61 bytes: 9 up to b2, 13 after s4, 17 after f0, 25 after s8, 45 after
// f5 and 61 after s16. A plain struct of these members usually takes 64 bytes, with one byte of
// padding after b2 and two after s4, so an array of them cannot be filled by copying 61-byte rows
// over it. The s members are signed: a halfword of 0xFFFF is -1 here.
TOVEL_STORE_RECORD(ParticleGenerator, TOVEL_PARTICLE_GENERATOR_MEMBERS);

// `qrParticleForceFieldParam` (25 bytes in the file).
#define TOVEL_PARTICLE_FORCE_FIELD_MEMBERS(X) \
  X(std::uint8_t, b0) \
  X(std::uint8_t, b1) \
  X(std::uint8_t, b2) \
  X(std::int16_t, s0) \
  X(float, f0) \
  X(float, f1) \
  X(float, f2) \
  X(float, f3) \
  X(float, f4)
// Three bytes, a halfword and five floats give 3 + 2 + 20 = 25 bytes, while a plain struct usually
// pads to 28. A denormal float matters as a bit pattern: bits 0x00000001 read as about 1.4e-45,
// which arithmetic with flush-to-zero turns into 0. Take such a value out with a bit cast, not by
// converting the float to an integer, which gives 0.
TOVEL_STORE_RECORD(ParticleForceField, TOVEL_PARTICLE_FORCE_FIELD_MEMBERS);

// `qrEffThunderData` (53 bytes in the file).
#define TOVEL_THUNDER_EFFECT_MEMBERS(X) \
  X(float, f0) \
  X(float, f1) \
  X(float, f2) \
  X(float, f3) \
  X(std::int32_t, kind) \
  X(std::uint8_t, flag) \
  X(float, g0) \
  X(float, g1) \
  X(float, g2) \
  X(float, g3) \
  X(float, g4) \
  X(float, g5) \
  X(float, g6) \
  X(float, g7)
// Four floats and `kind` fill 20 bytes, `flag` is the 21st, and the eight g floats bring the sum
// to 53. The g floats therefore start at the odd offset 21 in the packed row but usually at 24 in
// a struct, so a pointer into packed bytes must not be read as a float directly.
TOVEL_STORE_RECORD(ThunderEffect, TOVEL_THUNDER_EFFECT_MEMBERS);

// An effect file (`FILEDATA`): its name and three words.
#define TOVEL_EFFECT_FILE_MEMBERS(X) X(std::string_view, fn) X(std::uint32_t, w0) X(std::uint32_t, w1) X(std::uint32_t, w2)
// `fn` is a view that owns no characters: a copy of the row still points at the same bytes, which
// have to outlive it. A view also promises no terminating zero, so go by its length and make a
// std::string before passing it to a C call.
TOVEL_STORE_RECORD(EffectFile, TOVEL_EFFECT_FILE_MEMBERS);

// An `effectTbl` row: the effect's file, its object and its kind.
#define TOVEL_EFFECT_ROW_MEMBERS(X) \
  X(std::optional<std::string_view>, qrs) X(std::optional<std::string_view>, name) X(std::int32_t, kind)
// Both texts may be absent, which differs from being present and empty, so test each one on its
// own before dereferencing it. Effect keeps three separate lists of this row, `rows`, `rows2` and
// `str_rows`; an index into one says nothing about the others, whose lengths may differ.
TOVEL_STORE_RECORD(EffectRow, TOVEL_EFFECT_ROW_MEMBERS);

// `qrParticleParam`: three halfwords.
#define TOVEL_PARTICLE_MEMBERS(X) X(std::uint16_t, s0) X(std::uint16_t, s1) X(std::uint16_t, s2)
// The halfwords are unsigned here, unlike the s members of ParticleGenerator: 0xFFFF reads as
// 65535, not -1. A test for a negative value would therefore always fail on them.
TOVEL_STORE_RECORD(Particle, TOVEL_PARTICLE_MEMBERS);

// `qrParticleEffectParam`: up to four generators about a character.
#define TOVEL_PARTICLE_EFFECT_MEMBERS(X) \
  X(std::int16_t, s0) X(std::int16_t, s1) X(std::int16_t, s2) X(std::int16_t, s3) X(std::int16_t, s4) \
  X(std::int16_t, s5) X(std::int16_t, s6) X(std::int16_t, s7) X(float, f0) X(float, f1) X(float, f2) X(float, f3)
// The eight signed halfwords come before the four floats, 16 + 16 = 32 bytes without padding. They
// are separate members and not an array, so code that wants to loop over them has to name each one
// or copy them into an array first.
TOVEL_STORE_RECORD(ParticleEffect, TOVEL_PARTICLE_EFFECT_MEMBERS);

// `P_QRS`: a particle object's file and name.
#define TOVEL_PARTICLE_OBJECT_MEMBERS(X) X(std::string_view, qrs) X(std::string_view, name)
// Unlike in EffectRow, neither text is optional, so this type cannot tell a missing text from an
// empty one. Effect holds these rows in `qrs_anm`.
TOVEL_STORE_RECORD(ParticleObject, TOVEL_PARTICLE_OBJECT_MEMBERS);

// `qrEffTimeTbl`: a thunder time pair.
#define TOVEL_THUNDER_TIME_MEMBERS(X) X(std::uint8_t, b0) X(std::uint8_t, b1)
// Both values run from 0 to 255. Subtraction promotes them to int, so 3 - 5 gives -2, but storing
// that back in a byte gives 254; keep differences in a signed type.
TOVEL_STORE_RECORD(ThunderTime, TOVEL_THUNDER_TIME_MEMBERS);

// `qrParticle::Setup`'s texture switch: from `first`, each id's (particleTbl row, CLUT flag).
#define TOVEL_TEX_SWITCH_MEMBERS(X) X(std::int32_t, first) X(std::vector<RowAndFlag>, map)
// The position in `map` is the id minus `first`. With `first` 10 and three pairs, ids 10 to 12 are
// covered and id 11 takes map[1], whose element 0 is the row and element 1 the flag. Check both
// ends before indexing: an id below `first` gives a negative difference, which becomes a huge
// index once converted to an unsigned size.
TOVEL_STORE_RECORD(TexSwitch, TOVEL_TEX_SWITCH_MEMBERS);

// The list is one logical line, so every row but the last needs its closing backslash, and a //
// comment inside would swallow the rows after it. A type containing a comma, such as
// std::array<float, 4>, would split into two macro arguments, hence the Floats aliases. A `_va`
// word follows the table or single row it belongs to; keep the two together. Most boss effects
// hold a vector of generators, but boss_eruption, boss_energy_out and boss_ice_smoke hold a single
// one, though their force fields are vectors.
#define TOVEL_EFFECT_MEMBERS(X) \
  X(std::vector<EffectFile>, files) \
  X(std::vector<EffectRow>, rows) \
  X(std::vector<EffectRow>, rows2) \
  X(std::vector<EffectRow>, str_rows) \
  X(std::vector<ParticleGenerator>, generators) \
  X(std::uint32_t, generators_va) \
  X(std::vector<ParticleForceField>, force_fields) \
  X(std::uint32_t, force_fields_va) \
  X(std::vector<Particle>, particles) \
  X(std::vector<ParticleEffect>, particle_effects) \
  X(std::vector<ParticleObject>, qrs_anm) \
  X(std::vector<Floats4>, polyhedron) \
  X(ParticleForceField, smoke_ff1) \
  X(std::uint32_t, smoke_ff1_va) \
  X(ParticleForceField, smoke_ff2) \
  X(std::uint32_t, smoke_ff2_va) \
  X(ParticleForceField, smoke_ff3) \
  X(std::uint32_t, smoke_ff3_va) \
  X(ParticleForceField, smoke_ff4) \
  X(std::uint32_t, smoke_ff4_va) \
  X(ParticleForceField, hit_photon_ff1) \
  X(std::uint32_t, hit_photon_ff1_va) \
  X(ParticleForceField, hit_photon_ff2) \
  X(std::uint32_t, hit_photon_ff2_va) \
  X(TexSwitch, tex_switch) \
  X(std::vector<ParticleGenerator>, element_generators) \
  X(std::uint32_t, element_generators_va) \
  X(std::vector<ParticleForceField>, element_ffs) \
  X(std::uint32_t, element_ffs_va) \
  X(float, panel_cam_dist) \
  X(std::string_view, miss) \
  X(std::string_view, ff_miss) \
  X(std::string_view, ff_exp) \
  X(std::string_view, ff_level_down) \
  X(std::vector<std::int32_t>, pow10) \
  X(std::vector<std::int32_t>, tornado_se) \
  X(std::vector<Floats4>, ring89) \
  X(std::vector<Floats8>, ring90) \
  X(std::vector<Floats16>, ring91) \
  X(std::vector<std::int16_t>, turn90) \
  X(std::vector<std::int16_t>, turn91) \
  X(std::vector<ParticleForceField>, tornado_smoke1) \
  X(std::uint32_t, tornado_smoke1_va) \
  X(std::vector<ParticleForceField>, tornado_smoke2) \
  X(std::uint32_t, tornado_smoke2_va) \
  X(std::vector<ParticleForceField>, tornado_smoke3) \
  X(std::uint32_t, tornado_smoke3_va) \
  X(std::vector<std::int32_t>, tornade_start1) \
  X(std::vector<std::int32_t>, tornade_start1b) \
  X(std::vector<std::int32_t>, tornade_start2) \
  X(std::vector<std::int32_t>, tornade_start2b) \
  X(std::vector<std::int32_t>, tornade_sndcode) \
  X(std::vector<std::int32_t>, tornade_sndcodeb) \
  X(ThunderEffect, thunder_eff) \
  X(ThunderEffect, thunder_eff2) \
  X(std::vector<ThunderTime>, thunder_times) \
  X(std::vector<std::int32_t>, thunder_offsets) \
  X(std::vector<std::int16_t>, fall_level) \
  X(std::vector<std::int16_t>, fall_delay) \
  X(std::vector<std::int16_t>, fall_et) \
  X(std::vector<std::int32_t>, fall_elements) \
  X(std::vector<float>, fall_dark_scale) \
  X(std::vector<std::int32_t>, fall_hits) \
  X(std::vector<std::int32_t>, fall_bolts) \
  X(std::vector<std::int32_t>, fall_bolt_hits) \
  X(std::vector<std::int32_t>, convergence_radiate) \
  X(std::vector<std::int32_t>, convergence_smoke) \
  X(std::vector<std::int32_t>, convergence_wait) \
  X(std::vector<std::int32_t>, convergence_pieces) \
  X(float, convergence_iv) \
  X(float, convergence_sr) \
  X(std::vector<std::int32_t>, convergence_elements) \
  X(std::vector<std::int16_t>, pillar_deg) \
  X(std::vector<std::int16_t>, hand_deg) \
  X(std::vector<std::int16_t>, tree_deg) \
  X(std::vector<std::int16_t>, rock_deg) \
  X(std::vector<std::int32_t>, ice_raise) \
  X(std::vector<std::int32_t>, ice_hit) \
  X(std::vector<std::string_view>, upheaval_rocks) \
  X(std::vector<std::string_view>, upheaval_trees) \
  X(std::vector<Floats3>, summons_wave) \
  X(std::vector<std::int32_t>, summoned_fire) \
  X(std::vector<std::int32_t>, summoned_water) \
  X(std::vector<std::int32_t>, summoned_thunder_rings) \
  X(std::vector<float>, summoned_spline_deg) \
  X(std::vector<std::int32_t>, summoned_soil) \
  X(std::vector<std::int32_t>, summoned_tree_rings) \
  X(std::vector<std::int32_t>, summoned_goblin_rings) \
  X(std::vector<std::string_view>, summoned_circle_clut) \
  X(std::int32_t, summoned_dark_star_tex) \
  X(std::vector<std::string_view>, summoned_needles) \
  X(std::vector<std::string_view>, summoned_energy_clut) \
  X(std::vector<std::string_view>, draw_rock) \
  X(std::vector<std::string_view>, draw_ice) \
  X(std::vector<std::string_view>, draw_blantch) \
  X(std::vector<std::string_view>, draw_subst) \
  X(std::vector<std::string_view>, draw_clut) \
  X(std::vector<std::string_view>, draw_suffix) \
  X(std::vector<std::int32_t>, draw_kinds) \
  X(std::vector<float>, exec_ring) \
  X(std::vector<float>, force_ring) \
  X(std::vector<float>, force_ring2) \
  X(std::vector<float>, circle) \
  X(std::vector<std::int32_t>, circle_fade) \
  X(std::vector<float>, wave2) \
  X(std::vector<std::int16_t>, wave2_turn) \
  X(std::vector<float>, wave3) \
  X(std::vector<std::int16_t>, wave3_turn) \
  X(std::vector<std::int32_t>, cure_a) \
  X(std::vector<std::int32_t>, cure_b) \
  X(std::vector<std::int32_t>, cure_c) \
  X(std::vector<std::int32_t>, cure_d) \
  X(std::vector<std::vector<std::int32_t>>, ability_up) \
  X(std::vector<std::vector<std::int32_t>>, ability_down) \
  X(ParticleGenerator, boss_eruption) \
  X(std::uint32_t, boss_eruption_va) \
  X(std::vector<ParticleForceField>, boss_eruption_ff) \
  X(std::uint32_t, boss_eruption_ff_va) \
  X(std::vector<ParticleGenerator>, boss_magic_square) \
  X(std::uint32_t, boss_magic_square_va) \
  X(std::vector<ParticleForceField>, boss_magic_square_ff) \
  X(std::uint32_t, boss_magic_square_ff_va) \
  X(ParticleGenerator, boss_energy_out) \
  X(std::uint32_t, boss_energy_out_va) \
  X(std::vector<ParticleForceField>, boss_energy_out_ff) \
  X(std::uint32_t, boss_energy_out_ff_va) \
  X(ParticleGenerator, boss_ice_smoke) \
  X(std::uint32_t, boss_ice_smoke_va) \
  X(std::vector<ParticleForceField>, boss_ice_smoke_ff) \
  X(std::uint32_t, boss_ice_smoke_ff_va) \
  X(std::vector<ParticleGenerator>, boss_dead) \
  X(std::uint32_t, boss_dead_va) \
  X(std::vector<ParticleForceField>, boss_dead_ff) \
  X(std::uint32_t, boss_dead_ff_va) \
  X(std::vector<ParticleGenerator>, boss_quil_field) \
  X(std::uint32_t, boss_quil_field_va) \
  X(std::vector<ParticleForceField>, boss_quil_field_ff) \
  X(std::uint32_t, boss_quil_field_ff_va) \
  X(std::vector<ParticleGenerator>, boss_tornado) \
  X(std::uint32_t, boss_tornado_va) \
  X(std::vector<ParticleForceField>, boss_tornado_ff) \
  X(std::uint32_t, boss_tornado_ff_va) \
  X(std::vector<ParticleGenerator>, boss_burst) \
  X(std::uint32_t, boss_burst_va) \
  X(std::vector<ParticleForceField>, boss_burst_ff) \
  X(std::uint32_t, boss_burst_ff_va) \
  X(std::vector<ParticleGenerator>, boss_missile_smoke) \
  X(std::uint32_t, boss_missile_smoke_va) \
  X(std::vector<ParticleForceField>, boss_missile_smoke_ff) \
  X(std::uint32_t, boss_missile_smoke_ff_va) \
  X(std::vector<ParticleGenerator>, boss_burst_smoke) \
  X(std::uint32_t, boss_burst_smoke_va) \
  X(std::vector<ParticleForceField>, boss_burst_smoke_ff) \
  X(std::uint32_t, boss_burst_smoke_ff_va) \
  X(std::vector<ParticleGenerator>, boss_zenthra) \
  X(std::uint32_t, boss_zenthra_va) \
  X(std::vector<ParticleForceField>, boss_zenthra_ff) \
  X(std::uint32_t, boss_zenthra_ff_va) \
  X(std::vector<ParticleGenerator>, boss_zenthra_dmg) \
  X(std::uint32_t, boss_zenthra_dmg_va) \
  X(std::vector<ParticleForceField>, boss_zenthra_dmg_ff) \
  X(std::uint32_t, boss_zenthra_dmg_ff_va) \
  X(std::vector<ParticleGenerator>, boss_core) \
  X(std::uint32_t, boss_core_va) \
  X(std::vector<ParticleForceField>, boss_core_ff) \
  X(std::uint32_t, boss_core_ff_va) \
  X(std::vector<ParticleGenerator>, boss_mobble) \
  X(std::uint32_t, boss_mobble_va) \
  X(std::vector<ParticleForceField>, boss_mobble_ff) \
  X(std::uint32_t, boss_mobble_ff_va) \
  X(std::vector<ParticleGenerator>, boss_mobble_aura) \
  X(std::uint32_t, boss_mobble_aura_va) \
  X(std::vector<ParticleForceField>, boss_mobble_aura_ff) \
  X(std::uint32_t, boss_mobble_aura_ff_va) \
  X(std::vector<ParticleGenerator>, boss_thunder) \
  X(std::uint32_t, boss_thunder_va) \
  X(std::vector<ParticleForceField>, boss_thunder_ff) \
  X(std::uint32_t, boss_thunder_ff_va) \
  X(std::vector<ParticleGenerator>, boss_energy_charge) \
  X(std::uint32_t, boss_energy_charge_va) \
  X(std::vector<ParticleForceField>, boss_energy_charge_ff) \
  X(std::uint32_t, boss_energy_charge_ff_va) \
  X(std::vector<ParticleGenerator>, boss_leaf_marker) \
  X(std::uint32_t, boss_leaf_marker_va) \
  X(std::vector<ParticleForceField>, boss_leaf_marker_ff) \
  X(std::uint32_t, boss_leaf_marker_ff_va) \
  X(std::vector<ParticleGenerator>, boss_leaf_dead) \
  X(std::uint32_t, boss_leaf_dead_va) \
  X(std::vector<ParticleForceField>, boss_leaf_dead_ff) \
  X(std::uint32_t, boss_leaf_dead_ff_va) \
  X(std::vector<ParticleGenerator>, boss_seed_shot_smoke) \
  X(std::uint32_t, boss_seed_shot_smoke_va) \
  X(std::vector<ParticleForceField>, boss_seed_shot_smoke_ff) \
  X(std::uint32_t, boss_seed_shot_smoke_ff_va) \
  X(std::vector<ParticleGenerator>, boss_trans_eff) \
  X(std::uint32_t, boss_trans_eff_va) \
  X(std::vector<ParticleForceField>, boss_trans_eff_ff) \
  X(std::uint32_t, boss_trans_eff_ff_va) \
  X(std::vector<ParticleGenerator>, boss_phantom) \
  X(std::uint32_t, boss_phantom_va) \
  X(std::vector<ParticleForceField>, boss_phantom_ff) \
  X(std::uint32_t, boss_phantom_ff_va) \
  X(std::vector<ParticleGenerator>, boss_seed_shot) \
  X(std::uint32_t, boss_seed_shot_va) \
  X(std::vector<ParticleForceField>, boss_seed_shot_ff) \
  X(std::uint32_t, boss_seed_shot_ff_va) \
  X(std::vector<ParticleGenerator>, boss_root_drain) \
  X(std::uint32_t, boss_root_drain_va) \
  X(std::vector<ParticleForceField>, boss_root_drain_ff) \
  X(std::uint32_t, boss_root_drain_ff_va) \
  X(std::vector<ParticleGenerator>, boss_transform) \
  X(std::uint32_t, boss_transform_va) \
  X(std::vector<ParticleForceField>, boss_transform_ff) \
  X(std::uint32_t, boss_transform_ff_va) \
  X(std::vector<ParticleGenerator>, boss_generate_eye) \
  X(std::uint32_t, boss_generate_eye_va) \
  X(std::vector<ParticleForceField>, boss_generate_eye_ff) \
  X(std::uint32_t, boss_generate_eye_ff_va) \
  X(std::vector<ParticleGenerator>, boss_tera_charge) \
  X(std::uint32_t, boss_tera_charge_va) \
  X(std::vector<ParticleForceField>, boss_tera_charge_ff) \
  X(std::uint32_t, boss_tera_charge_ff_va) \
  X(std::vector<ParticleGenerator>, boss_tera_fall) \
  X(std::uint32_t, boss_tera_fall_va) \
  X(std::vector<ParticleForceField>, boss_tera_fall_ff) \
  X(std::uint32_t, boss_tera_fall_ff_va)
// This has to stay below the smaller records: ParticleGenerator, ParticleForceField, TexSwitch and
// ThunderEffect are members by value and must be complete types here. Vectors carry their own
// lengths, also the inner ones of `ability_up` and `ability_down`, so take no length from a
// neighbouring table. Copying the record duplicates its vectors, while the texts go on viewing the
// same characters.
TOVEL_STORE_RECORD(Effect, TOVEL_EFFECT_MEMBERS);

// A line of the fourth volume's staff roll: where it starts (the roll rewrites `y` as it
// places the line) and its text (none ends its table).
#define TOVEL_STFROLL_LINE_MEMBERS(X) X(float, x) X(float, y) X(std::optional<std::string_view>, text)
// store::stfroll hands the table out as const, so code that rewrites `y` needs its own copy of the
// line. Test whether `text` is present, not whether it is empty: a present text of length 0 is
// still a line and does not end the table.
TOVEL_STORE_RECORD(StfRollLine, TOVEL_STFROLL_LINE_MEMBERS);

// The fourth volume's staff roll: its generators and force fields with their console
// addresses, the comets' random ranges, the credits and the end pages. Empty on the
// other volumes.
#define TOVEL_STFROLL_MEMBERS(X)                  \
  X(std::vector<ParticleGenerator>, gens)         \
  X(std::uint32_t, gens_va)                       \
  X(std::vector<ParticleForceField>, ffs)         \
  X(std::uint32_t, ffs_va)                        \
  X(std::vector<float>, rand_x)                   \
  X(std::vector<float>, rand_y)                   \
  X(std::vector<float>, rand_y2)                  \
  X(std::vector<StfRollLine>, lines)              \
  X(std::vector<StfRollLine>, end_lines)
// An empty roll on another volume is a successful answer, separate from the error of a group that
// does not decode, so check both before taking a first element. The three random tables are
// independent vectors and may differ in length; draw an index within the size of the one being
// read.
TOVEL_STORE_RECORD(StfRoll, TOVEL_STFROLL_MEMBERS);

namespace store {

// Bind the result to a const reference; plain `auto` would copy the whole record with its many
// vectors. The return type has no room for an error, unlike that of stfroll below, whose caller
// can look at the message and carry on.
const Effect& effect(Volume volume);
// The staff roll through the checked reader: a group that does not decode is an answer.
std::expected<const StfRoll*, std::string> stfroll(Volume volume);

}  // namespace store
}  // namespace tovel
