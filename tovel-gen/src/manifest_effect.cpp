// The effect group: the effect files and rows, the particle system's tables and the
// spells', hits' and fly font's constants (fields 1 to 114). The boss effects' blocks
// follow in manifest_effect_boss.cpp.
#include "manifest_effect.h"

#include "tovel/gen/dtype.h"
#include "tovel/gen/effect_readers.h"

namespace tovel::manifest {

namespace {

// Without a stride the rows are packed: five rows of 8 floats take 0xa0 bytes, which brings
// `ring90` at 0x0033ff90 to the start of `ring91` at 0x00340030. A stride is for padded rows: with
// width 3 and stride 16, the last 4 of each 16 bytes are skipped.
Layout float_rows(std::uint32_t n, std::uint32_t width, std::optional<std::uint32_t> stride = std::nullopt) {
  return Layout::rows_fixed(Layout::array(width, form::Float{}), n, stride);
}

}  // namespace

// The caller must know the count, as nothing in the rows is tested for an end. The 244 rows of
// `generators` fill the 0x3560 bytes up to `force_fields`, 56 bytes each.
Layout generator_rows(std::uint32_t n) { return Layout::rows_fixed(dwarf_row("qrParticleGeneratorParam"), n); }
// A row is 0x20 bytes: the 148 of `force_fields` take 0x1280, from 0x00343850 to 0x00344ad0, where
// `particle_effects` starts.
Layout force_field_rows(std::uint32_t n) { return Layout::rows_fixed(dwarf_row("qrParticleForceFieldParam"), n); }

// No address is set; the anchor names the table whose place is to be recorded, so `generators`
// gives `generators_va` anchored at `generators`. Renaming the table renames both, as long as the
// companion is made from the table itself.
GroupField companion(const GroupField& table) {
  return GroupField{.layout = form::Address{},
                    .module = table.module,
                    .name = table.name + "_va",
                    .doc = std::string(kCompanionDoc),
                    .anchor = table.name};
}

void add_with_companion(std::vector<GroupField>& f, GroupField table) {
  // Must come before the move below, which may leave the table's name and module empty.
  GroupField va = companion(table);
  f.push_back(std::move(table));
  // The companion is now the last field, so a setting made through `f.back()` after this call
  // would reach it and not the table.
  f.push_back(std::move(va));
}

// Appends to `f` in the order of the field numbers, which the section comments below count with
// companions included. A field added or moved here shifts the numbers of those after it.
void add_effect_tables(std::vector<GroupField>& f) {
  // `main` is left empty on purpose: a field with no module belongs to the main program, one with
  // `gcmn` to that module.
  const std::optional<std::string> main, gcmn = "gcmn";
  const Layout generator = dwarf_row("qrParticleGeneratorParam");
  const Layout force = dwarf_row("qrParticleForceFieldParam");

  // 1 to 25: the effect files and rows, the particle system's tables, the switch.
  f.push_back(at("files", Layout::rows_until(dwarf_row("FILEDATA", {{"fn", form::FixedText{32}}}), files_end()), main,
                 0x002fd4f0, "`effectQRSTbl`: the effect files, up to the row with no name."));
  // This table and the two after it share one row layout and differ in count and place. A row is
  // 12 bytes: the four of `rows2` take the 0x30 bytes from 0x0033fa60 to `str_rows`.
  f.push_back(at("rows", Layout::rows_fixed(effect_row(), 173), main, 0x0033f240, "`effectTbl`."));
  f.push_back(at("rows2", Layout::rows_fixed(effect_row(), 4), main, 0x0033fa60, "`effectTbl2`."));
  f.push_back(at("str_rows", Layout::rows_fixed(effect_row(), 3), main, 0x0033fa90, "`effectStrTbl`."));
  add_with_companion(f, at("generators", generator_rows(244), main, 0x003402f0, "`particleGeneratorTbl`."));
  add_with_companion(f, at("force_fields", force_field_rows(148), main, 0x00343850, "`particleForceFieldTbl`."));
  // At 2 bytes a row the 101 real rows end at 0x003402ea. Row 104 already lies at 0x003402f0, the
  // start of `generators`, and the 245 rows end at 0x0034040a, inside that table. Cutting the
  // count to 101 would lose the values that larger texture ids pick up.
  f.push_back(at("particles", Layout::rows_fixed(dwarf_row("qrParticleParam"), 245), main, 0x00340220,
                 "`particleTbl` (101 rows), read on to 245 as `Setup` indexes it by texture id (id 237 falls through its "
                 "switch): rows 101 on are the halfwords that follow."));
  // Marks the overlap with the following data as intended. It has to stay directly after the
  // `push_back` of `particles`, as it acts on the last field.
  f.back().reads_on = true;
  f.push_back(at("particle_effects", Layout::rows_fixed(dwarf_row("qrParticleEffectParam"), 49), main, 0x00344ad0,
                 "`particleEffectTbl`: up to four generators about a character."));
  // The same 245 as `particles`, so an id within one table is within the other too.
  f.push_back(at("qrs_anm", Layout::rows_fixed(dwarf_row("P_QRS", {{"qrs", text_ptr()}, {"name", text_ptr()}}), 245), main,
                 0x003739e0, "`particleQrsAnmTbl`: each particle object's file and name."));
  // The count is 42, whatever the 82 in the symbol suggests; with four floats a point the table
  // takes 0x2a0 bytes.
  f.push_back(at("polyhedron", float_rows(42, 4), main, 0x0033ef90,
                 "`Polyhedron82Table`: 42 points about the origin (w 1), `Generate`'s rType 3."));
  // Single rows, not tables, so each takes the bare row layout. The four smoke rows follow each
  // other 0x20 bytes apart, and the two photon rows do the same further on.
  static constexpr struct {
    const char* name;
    std::uint32_t address;
    const char* doc;
  } kSingleForces[] = {
      {"smoke_ff1", 0x0033fac0, "`qrpffpSmoke1`: effect's force field for its static generators."},
      {"smoke_ff2", 0x0033fae0, "`qrpffpSmoke2`."},
      {"smoke_ff3", 0x0033fb00, "`qrpffpSmoke3`."},
      {"smoke_ff4", 0x0033fb20, "`qrpffpSmoke4`."},
      {"hit_photon_ff1", 0x0033fed0, "`hitPhotonDummyF1`."},
      {"hit_photon_ff2", 0x0033fef0, "`hitPhotonDummyF2`."},
  };
  // Adds two fields a row, twelve in all, with a companion straight after each force field.
  for (const auto& s : kSingleForces) add_with_companion(f, at(s.name, force, main, s.address, s.doc));
  // The address is that of machine code, not of a table, so no plain layout could read it. The
  // custom reader turns the switch into a value, which is then written by `tex_switch_row`.
  f.push_back(at("tex_switch", form::Custom{read_tex_switch(), tex_switch_row()}, main, 0x001bf0f0,
                 "`qrParticle::Setup`'s switch on a texture id, decoded from its code."));

  // 26 to 57: the element spells, the fly font, the rings, the tornado and the thunder.
  add_with_companion(f, at("element_generators", generator_rows(13), gcmn, 0x005ecf70,
                           "`effElementGeneratorTbl`: the element spells' generator rows."));
  // The 22 rows end at 0x005ed510, where `fall_elements` starts, so a larger count would take in
  // the fall's data.
  add_with_companion(f, at("element_ffs", force_field_rows(22), gcmn, 0x005ed250, "`effElementFFTbl`: their force fields."));
  f.push_back(at("panel_cam_dist", form::Float{}, main, 0x00377eec, "`panelCamDist`."));
  f.push_back(at("miss", Layout::text(), main, 0x00378228, "`ffMissStr`."));
  f.push_back(at("ff_miss", Layout::text(), gcmn, 0x006dfed8, "`ffstrMISS`."));
  f.push_back(at("ff_exp", Layout::text(), gcmn, 0x006dfee0, "`ffstrEXP`."));
  f.push_back(at("ff_level_down", Layout::text(), gcmn, 0x006dfec8, "`ffstrLEVELDOWN`."));
  f.push_back(at("pow10", ints(IntKind::I32, 9), gcmn, 0x00650db0, "`Int2StrFF`'s powers of ten."));
  f.push_back(at("tornado_se", ints(IntKind::I32, 4), gcmn, 0x00651920, "`TornadoSystem`'s sound codes."));
  f.push_back(at("ring89", float_rows(4, 4), main, 0x0033ff50, "Ring 89's rows."));
  // Two and four groups of four floats a row, written without inner counts.
  f.push_back(at("ring90", float_rows(5, 8), main, 0x0033ff90, "Ring 90's rows."));
  // Sixteen floats in a flat row: floats 0 to 3 are the first group, 4 to 7 the second, and so on
  // to the fourth.
  f.push_back(at("ring91", float_rows(5, 16), main, 0x00340030, "Ring 91's rows."));
  // One turn for each group of four floats in a ring's row: two here for the 8 floats of `ring90`,
  // four in `turn91` for the 16 of `ring91`.
  f.push_back(at("turn90", ints(IntKind::I16, 2), main, 0x00377fa8, "Ring 90's turns."));
  f.push_back(at("turn91", ints(IntKind::I16, 4), main, 0x00377fb0, "Ring 91's turns."));
  // Row 0 is the first level's. Four rows of 0x20 bytes make 0x80, the distance between the three
  // smoke tables.
  add_with_companion(f, at("tornado_smoke1", force_field_rows(4), main, 0x0033fb40, "`skillTornadeSmokePFF1`, by level."));
  add_with_companion(f, at("tornado_smoke2", force_field_rows(4), main, 0x0033fbc0, "`skillTornadeSmokePFF2`."));
  add_with_companion(f, at("tornado_smoke3", force_field_rows(4), main, 0x0033fc40, "`skillTornadeSmokePFF3`."));
  // The order here is not that of the addresses: each second table lies 0x30 bytes after its
  // first, with other tables between them. That is why each address is written out and not counted
  // up as the staff roll's times are.
  static constexpr struct {
    const char* name;
    std::uint32_t address;
    const char* doc;
  } kTornado[] = {
      {"tornade_start1", 0x005ed760, "The tornado's first start frames, by element (fire)."},
      {"tornade_start1b", 0x005ed790, "The same, the second table."},
      {"tornade_start2", 0x005ed770, "The second start frames."},
      {"tornade_start2b", 0x005ed7a0, "The same, the second table."},
      {"tornade_sndcode", 0x005ed780, "The tornado's sound codes."},
      {"tornade_sndcodeb", 0x005ed7b0, "The same, the second table."},
  };
  for (const auto& t : kTornado) f.push_back(at(t.name, ints(IntKind::I32, 4), gcmn, t.address, t.doc));
  const Layout thunder = dwarf_row("qrEffThunderData");
  f.push_back(at("thunder_eff", thunder, main, 0x0033fcc0, "`skillThunderEff`."));
  f.push_back(at("thunder_eff2", thunder, main, 0x0033fd00, "`skillThunderEff2`."));
  // The count is a generous reach, not the length of the lists: `thunder_offsets` starts only 0x70
  // bytes later, so the 256 pairs run over it and beyond. A cursor that walks past the end of its
  // list still finds the values it would meet in memory.
  f.push_back(at("thunder_times", Layout::rows_fixed(dwarf_row("qrEffTimeTbl"), 256), main, 0x0033fd40,
                 "The lists `tornadeThunderTbl` points into (`qrEffTimeTbl` pairs), read on as an entry's cursor walks."));
  // Needed because the rows overlap the tables that follow; it must stay next to the `push_back`
  // of `thunder_times`.
  f.back().reads_on = true;
  // Pointers are stored as distances from the start of `thunder_times`, so a list at 0x0033fd50
  // becomes 16. These are bytes, not row numbers, and they hold only while `thunder_times` starts
  // at 0x0033fd40.
  f.push_back(at("thunder_offsets", form::Custom{read_thunder_offsets(), ints(IntKind::I32, 16)}, main, 0x0033fdb0,
                 "`tornadeThunderTbl`: where each entry's list starts, in bytes into `thunder_times`."));

  // 58 to 114: the fall, convergence, upheaval, summons, draw, skill start, waves, cure
  // and ability tables, each at its own address.
  const auto i16s = [](std::uint32_t n) { return ints(IntKind::I16, n); };
  const auto i32s = [](std::uint32_t n) { return ints(IntKind::I32, n); };
  // Carries its own layout because the shapes differ from row to row, and a flag in place of a
  // module name, as only main and `gcmn` occur.
  struct Plain {
    const char* name;
    Layout layout;
    bool in_gcmn;
    std::uint32_t address;
    const char* doc;
  };
  // The rows are in field order, 58 to 114, and not in address order: `convergence_pieces` sits
  // among its system's tables though it lies in main and they lie in `gcmn`. The flag must match
  // the address, since an address has meaning only within its module.
  const Plain kPlain[] = {
      {"fall_level", i16s(4), false, 0x00378260, "`FallSystemLevelTbl`."},
      {"fall_delay", i16s(4), false, 0x00378268, "`fsDelay`."},
      {"fall_et", i16s(12), false, 0x003401d0, "The fall's element table, three a level."},
      {"fall_elements", i32s(4), true, 0x005ed510, "The fall's elements."},
      {"fall_dark_scale", floats(4), true, 0x005ed520, "The fall's darkness scales."},
      {"fall_hits", i32s(4), true, 0x005ed540, "The fall's hits."},
      {"fall_bolts", i32s(4), true, 0x005ed550, "The fall's bolts."},
      {"fall_bolt_hits", i32s(4), true, 0x005ed560, "The fall's bolts' hits."},
      {"convergence_radiate", i32s(4), true, 0x00651930, "`ConvergenceSystem`'s radiate frames."},
      {"convergence_smoke", i32s(4), true, 0x00651940, "Its smoke frames."},
      {"convergence_wait", i32s(4), true, 0x00651950, "Its wait frames."},
      {"convergence_pieces", i32s(4), false, 0x003401c0, "Its pieces."},
      {"convergence_iv", form::Float{}, false, 0x00377fb8, "`effIV`."},
      {"convergence_sr", form::Float{}, false, 0x00377ee8, "`effSR`."},
      {"convergence_elements", i32s(4), true, 0x005ed570, "Its elements."},
      {"pillar_deg", i16s(16), true, 0x00651960, "`pillarDegTbl`."},
      {"hand_deg", i16s(16), true, 0x005ed580, "The upheaval's hands' angles."},
      {"tree_deg", i16s(16), true, 0x005ed5b0, "Its trees' angles."},
      {"rock_deg", i16s(16), true, 0x005ed5d0, "Its rocks' angles."},
      {"ice_raise", i32s(4), true, 0x005ed5a0, "The ice's raise frames."},
      {"ice_hit", i32s(2), false, 0x003781f8, "The ice's hit frames."},
      {"upheaval_rocks", text_pointers(4), true, 0x005ed6f0, "The upheaval's rock models."},
      {"upheaval_trees", text_pointers(4), true, 0x005ed700, "Its tree models."},
      {"summons_wave", float_rows(4, 3, 16), false, 0x0033ff10, "Shock wave 64's rows."},
      {"summoned_fire", i32s(4), true, 0x005ed5f0, "The summoned fire's counts."},
      {"summoned_water", i32s(4), true, 0x005ed600, "The water's."},
      {"summoned_thunder_rings", i32s(4), true, 0x005ed620, "The thunder's rings."},
      {"summoned_spline_deg", floats(3), true, 0x005ed630, "The spline's angles."},
      {"summoned_soil", i32s(4), true, 0x005ed640, "The soil's."},
      {"summoned_tree_rings", i32s(4), true, 0x005ed650, "The tree's rings."},
      {"summoned_goblin_rings", i32s(4), true, 0x005ed660, "The goblin's rings."},
      {"summoned_circle_clut", text_pointers(7), true, 0x005ed670, "The circle's CLUTs by element."},
      {"summoned_dark_star_tex", i32(), true, 0x005ed690, "The dark star's texture."},
      {"summoned_needles", text_pointers(4), true, 0x005ed6a0, "The needles' models."},
      {"summoned_energy_clut", text_pointers(7), true, 0x005ed740, "The energy's CLUTs by element."},
      {"draw_rock", text_pointers(4), true, 0x005ed6b0, "The element draw's rocks."},
      {"draw_ice", text_pointers(9), true, 0x005ed6c0, "Its ice."},
      {"draw_blantch", text_pointers(4), true, 0x005ed710, "Its branches."},
      {"draw_subst", text_pointers(4), true, 0x005ed720, "Its substitutes."},
      {"draw_clut", text_pointers(4), true, 0x005ed730, "Its CLUTs."},
      {"draw_suffix", Layout::rows_fixed(form::FixedText{8}, 6), true, 0x006ac540, "Its suffixes (`char[6][8]`)."},
      {"draw_kinds", i32s(6), true, 0x005ed7c0, "Its kinds."},
      {"exec_ring", floats(4), false, 0x00377f48, "The skill start's execution ring."},
      {"force_ring", floats(4), false, 0x00377f58, "Its force ring."},
      {"force_ring2", floats(8), false, 0x00377f68, "Its second force ring."},
      {"circle", floats(4), false, 0x00377f88, "Its circle."},
      {"circle_fade", i32s(4), false, 0x00377f98, "Its circle's fade frames."},
      {"wave2", floats(8), false, 0x00377ef0, "Shock wave 80's rows."},
      {"wave2_turn", i16s(2), false, 0x00377f10, "Its turns."},
      {"wave3", floats(10), false, 0x00377f18, "Shock wave 81's rows."},
      {"wave3_turn", i16s(2), false, 0x00377f40, "Its turns."},
      {"cure_a", i32s(3), false, 0x00340170, "The cure's rows A-D."},
      {"cure_b", i32s(3), false, 0x00340180, "Row B."},
      {"cure_c", i32s(3), false, 0x00340190, "Row C."},
      {"cure_d", i32s(3), false, 0x003401a0, "Row D."},
      {"ability_up", Layout::rows_fixed(i32s(8), 4), false, 0x0033fdf0, "`tableAbilityUpS1-4`."},
      {"ability_down", Layout::rows_fixed(i32s(8), 3), false, 0x0033fe70, "`tableAbilityDownS1-3`."},
  };
  // None of these fields gets a companion, so one row makes exactly one field. The layout is
  // copied, as the table is const.
  for (const Plain& p : kPlain) f.push_back(at(p.name, p.layout, p.in_gcmn ? gcmn : main, p.address, p.doc));
}

// The tables must be added before the boss blocks: both append to the same list, and the blocks'
// fields are numbered from 115 on.
Group effect_group() {
  std::vector<GroupField> f;
  add_effect_tables(f);
  add_boss_blocks(f);
  return Group{"effect", "Effect",
               "What the effects read: the effect files and rows, the particle system's tables, the spells', the hits' "
               "and the fly font's, the boss effects' generator rows.",
               std::move(f)};
}

}  // namespace tovel::manifest
