// The effect group's boss blocks: each boss effect's generators and force fields with
// their companions, in gcmn. The tera laser's two blocks exist from Gleamrot on only,
// right after `g_generateEyeFF`.
#include "manifest_effect.h"

#include "tovel/gen/dtype.h"
#include "tovel/gen/effect_readers.h"

namespace tovel::manifest {

namespace {

// The generator rows of a block: one row in place (no count), a list, or a list counted
// by code.
enum class GenRows { One, List, Counted };

struct Block {
  const char* name;
  // Chooses the layout in generators_of: a bare row, a list of `generators` rows, or a list whose
  // length is computed when it is read.
  GenRows rows;
  // Read for List blocks alone. The One rows hold 1 and the Counted row holds 0, but generators_of
  // looks at neither number, so changing them there alters no layout.
  std::uint32_t generators;
  std::uint32_t generator_address;
  const char* generator_doc;
  // There is no choice of form for force fields: a count of 1, as in boss_transform, still gives a
  // list of one row.
  std::uint32_t forces;
  std::uint32_t force_address;
  const char* force_doc;
};

// The spacing of the addresses lets you check a count: they fit 56 bytes a generator row and 32 a
// force row, with tables starting on 16-byte boundaries. boss_magic_square's 8 generators take 448
// bytes, from 0x005eff60 to 0x005f0120, and its 13 force fields take 416, up to 0x005f02c0 where
// boss_ice_smoke starts.
constexpr Block kBlocks[] = {
    {"boss_eruption", GenRows::One, 1, 0x005eea30, "`g_eruptionGenerator`.", 2, 0x005eea70, "`g_eruptionForceField`."},
    {"boss_magic_square", GenRows::List, 8, 0x005eff60, "`MagicSquareGenerator`.", 13, 0x005f0120, "`MagicSquareForceField`."},
    {"boss_energy_out", GenRows::One, 1, 0x005f0580, "`g_energyOutGenerator`.", 3, 0x005f05c0, "`g_energyOutForceField`."},
    {"boss_ice_smoke", GenRows::One, 1, 0x005f02c0, "`g_IceSmokeGenerator`.", 3, 0x005f0300, "`g_IceSmokeForceField`."},
    {"boss_dead", GenRows::List, 3, 0x005eeed0, "`BossDeadGenerator`.", 7, 0x005eef80, "`BossDeadForceField`."},
    {"boss_quil_field", GenRows::List, 5, 0x005eeab0, "`QuilFieldGenerator`: Quillan's field and its skill's glow.", 4,
     0x005eebd0, "`QuilFieldForceField`."},
    {"boss_tornado", GenRows::List, 1, 0x005eec50, "`TornadoGenerator`: Quillan's escape.", 3, 0x005eec90,
     "`TornadoForceField`."},
    {"boss_burst", GenRows::List, 5, 0x005eecf0, "`BurstGenerator`: Quillan's fall and its images' bursts.", 6, 0x005eee10,
     "`BurstForceField`."},
    {"boss_missile_smoke", GenRows::List, 30, 0x005ef060, "`MissileSmokeGenerator`: the missiles' trails.", 24, 0x005ef6f0,
     "`MissileSmokeForceField`."},
    {"boss_burst_smoke", GenRows::List, 14, 0x005ef9f0, "`BurstSmokeGenerator`: the missiles' landings.", 19, 0x005efd00,
     "`BurstSmokeForceField`."},
    {"boss_zenthra", GenRows::Counted, 0, 0x005f0db0,
     "`ZenthraGenerator`: Zenthra's beams, light and smoke (28 rows on Gleamrot, 30 from Fernhold: to "
     "`ZenthraDmgGenerator`).",
     29, 0x005f14e0, "`ZenthraGeneratorForceField`."},
    {"boss_zenthra_dmg", GenRows::List, 2, 0x005f13d0, "`ZenthraDmgGenerator`: the body's hurt smoke.", 5, 0x005f1440,
     "`ZenthraDmgGeneratorForceField`."},
    {"boss_core", GenRows::List, 9, 0x005f0b30, "`CoreGenerator`: Zenthra's core, its auras and its death.", 4, 0x005f0d30,
     "`CoreGeneratorForceField`."},
    {"boss_mobble", GenRows::List, 7, 0x005f0620, "`MobbleGenerator`: a mobble's coming, attacks and death.", 11, 0x005f07b0,
     "`MobbleGeneratorForceField`."},
    {"boss_mobble_aura", GenRows::List, 8, 0x005f0910,
     "`MobbleAuraGenerator`: a mobble's aura by level, then its attack's by attribute.", 3, 0x005f0ad0,
     "`MobbleAuraGeneratorForceField`."},
    {"boss_thunder", GenRows::List, 1, 0x005ee9b0, "`g_thunderGenerator`: Tessik's laser's thunder.", 2, 0x005ee9f0,
     "`g_thunderForceField`."},
    {"boss_energy_charge", GenRows::List, 5, 0x005f0360, "`g_energyChargeGenerator`: the charge of Tessik's leaves as they grow.",
     8, 0x005f0480, "`g_energyChargeForceField`."},
    {"boss_leaf_marker", GenRows::List, 1, 0x005f1880, "`g_leafMarkerGen`: a leaf's marker.", 3, 0x005f18c0, "`g_leafMarkerFF`."},
    {"boss_leaf_dead", GenRows::List, 1, 0x005f1920, "`g_leafDeadGen`: a dying leaf's smoke.", 2, 0x005f1960, "`g_leafDeadFF`."},
    {"boss_seed_shot_smoke", GenRows::List, 1, 0x005f1a90, "`g_seedShotSmokeGen`: Ulvareth's seeds thrown.", 2, 0x005f1ad0,
     "`g_seedShotSmokeFF`."},
    {"boss_trans_eff", GenRows::List, 1, 0x005f19a0, "`g_transEffGen`: Kormat's transfer.", 1, 0x005f19e0, "`g_transEffFF`."},
    {"boss_phantom", GenRows::List, 2, 0x005f1a00, "`g_phantomGen`: the phantom's lights, circling then thrown out.", 1,
     0x005f1a70, "`g_phantomFF`."},
    // The same rows as boss_seed_shot_smoke's, declared a second time: the file holds both.
    {"boss_seed_shot", GenRows::List, 1, 0x005f1a90, "`g_seedShotSmokeGen`: Ulvareth's seeds thrown.", 2, 0x005f1ad0,
     "`g_seedShotSmokeFF`."},
    {"boss_root_drain", GenRows::List, 3, 0x005f1b10, "`g_rootDrainGen`: the second form's root drain, in four turns.", 7,
     0x005f1bc0, "`g_rootDrainFF`."},
    {"boss_transform", GenRows::List, 1, 0x005f1ca0, "`g_transformGen`: the barrier's transform.", 1, 0x005f1ce0,
     "`g_transformFF`."},
    {"boss_generate_eye", GenRows::List, 1, 0x005f1d00, "`g_generateEyeGen`: where the killer eyes are born.", 1, 0x005f1d40,
     "`g_generateEyeFF`."},
};

// The tera laser's rows, from Gleamrot on this many bytes after `g_generateEyeFF`.
struct Tera {
  const char* name;
  // Counted from the start of the anchor field, not from its end, so the anchor's own row has to
  // be included.
  std::int64_t generator_offset;
  const char* generator_doc;
  std::int64_t force_offset;
  const char* force_doc;
};

// The offsets form a chain: 32 passes the eye's one force row, 96 adds the charge's generator (56
// bytes rounded up to 64), 128 adds its 32-byte force row, and 192 adds the fall's generator, 64
// again. A change to one table's size shifts those after it.
constexpr Tera kTera[] = {
    {"boss_tera_charge", 32,
     "The tera laser's charge's own generator (BRA gcmn 0x00515490), from Gleamrot on right after `g_generateEyeFF`.", 96,
     "Its force field (BRA 0x005154d0)."},
    {"boss_tera_fall", 128, "The tera laser's beam's fall (BRA 0x005154f0), following the beam.", 192,
     "Its force field (BRA 0x00515530)."},
};

// The switch names each enumerator and has no default, so a compiler that warns about unhandled
// cases can point out a new one. Counted leaves the switch and takes the return below it.
Layout generators_of(const Block& b) {
  switch (b.rows) {
    case GenRows::One: return dwarf_row("qrParticleGeneratorParam");
    case GenRows::List: return generator_rows(b.generators);
    case GenRows::Counted: break;
  }
  // The count comes from Zenthra's own counter whatever the block is, so a second Counted block
  // would get Zenthra's number of rows. A fixed number would not do, since the table is 28 rows on
  // one volume and 30 on a later one.
  return form::Rows{dwarf_row("qrParticleGeneratorParam"), std::nullopt, form::Computed{zenthra_generator_count()},
                    std::nullopt, 4096, false};
}

// A tera field: absent on Saltwhirl, anchored at the eye's force fields elsewhere.
GroupField tera(std::string name, Layout layout, std::int64_t offset, std::string doc) {
  // No address is set; the place comes from the anchor instead. The anchor is a field name that
  // add_boss_blocks builds from the "boss_generate_eye" row plus "_ff", so renaming that row means
  // changing the string here too.
  GroupField f{.layout = std::move(layout),
               .module = "gcmn",
               .name = std::move(name),
               .doc = std::move(doc),
               .anchor = "boss_generate_eye_ff",
               .anchor_offset = offset};
  // Index 0 is Saltwhirl. The empty list stands in for the table there, since its bytes after the
  // eye's force fields are not tera rows.
  f.fixed_values.emplace_back(0, Value::list({}));
  return f;
}

// Does for a tera table what add_with_companion does for a block, but gives the companion a
// Saltwhirl value of its own.
void add_tera(std::vector<GroupField>& f, GroupField table) {
  // The companion has to be made before the table is moved into the vector below; afterwards
  // `table` is left in a moved-from state.
  GroupField va = companion(table);
  // Assigned rather than appended, so whatever the companion held is replaced: it is an address,
  // and its absent value is the integer 0, not the table's empty list.
  va.fixed_values = {{0, Value::integer(0)}};
  f.push_back(std::move(table));
  f.push_back(std::move(va));
}

}  // namespace

// Appends to the caller's vector in table order: a block's generators come first, then its force
// fields, with their companions.
void add_boss_blocks(std::vector<GroupField>& f) {
  const std::optional<std::string> gcmn = "gcmn";
  for (const Block& b : kBlocks) {
    add_with_companion(f, at(b.name, generators_of(b), gcmn, b.generator_address, b.generator_doc));
    // The name is made a std::string first because two C strings cannot be joined with +. The
    // "_ff" suffix is part of the field's public name, and the tera anchor relies on it.
    add_with_companion(f, at(std::string(b.name) + "_ff", force_field_rows(b.forces), gcmn, b.force_address, b.force_doc));
  }
  // Runs after the blocks, so the anchor field boss_generate_eye_ff is already in the vector when
  // the tera fields that name it are added.
  for (const Tera& t : kTera) {
    add_tera(f, tera(t.name, generator_rows(1), t.generator_offset, t.generator_doc));
    add_tera(f, tera(std::string(t.name) + "_ff", force_field_rows(1), t.force_offset, t.force_doc));
  }
}

}  // namespace tovel::manifest
