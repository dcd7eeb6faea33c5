// Making the effect worlds, their per-frame passes and the hit marks.
#include "tovel/effect/world.h"

#include <bit>

#include <fmt/format.h>

#include "tovel/data/battle_tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/store.h"
#include "tovel/effect/particle/starters.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/sprite.h"

namespace tovel::effect {
namespace {

// One past the highest generator row a start names directly; it covers the hits' rows 1
// and 59, the spells' flash row 196 and the tornado's rows 192 to 195.
constexpr std::size_t kStartGeneratorRows = 239;
// The ice fall's aura about its target.
constexpr std::size_t kFallAuraRow = 38;

// The strings are copied, so the marks do not rely on the group's names after this call; value
// takes the exact bits of panel_cam_dist instead of converting the number.
void fill_marks(HitMarks& marks, const Effect& group) {
  marks.names.reserve(group.qrs_anm.size());
  for (const auto& p : group.qrs_anm) marks.names.emplace_back(std::string(p.qrs), std::string(p.name));
  marks.value = std::bit_cast<std::uint32_t>(group.panel_cam_dist);
}

// The volume's tables through the store's checked readers, so a table that does not read
// fails the world's making instead of stopping the program.
DataResult<WorldTables> store_tables(std::uint8_t volume) {
  const Volume v = Volume::from_index(volume);
  store::Store& s = store::instance();
  // The groups are read in a fixed order, so when several would fail the first error is the one
  // reported and the later groups are not read.
  auto kanji = s.group_checked<Kanji>(v, store::Group::Kanji, &Kanji::read_checked);
  if (!kanji) return std::unexpected(DataError::format(std::move(kanji.error())));
  auto effect = s.group_checked<Effect>(v, store::Group::Effect, &Effect::read);
  if (!effect) return std::unexpected(DataError::format(std::move(effect.error())));
  auto battle = s.group_checked<Battle>(v, store::Group::Battle, &Battle::read);
  if (!battle) return std::unexpected(DataError::format(std::move(battle.error())));
  // The double dereference opens the result and then the handle inside it. Of the sprite colours
  // just the row count is kept, since table_minimums needs nothing more.
  return WorldTables{{**effect, (*kanji)->alpha_blend_tbl}, (*kanji)->sprite_color_table.size(), (*battle)->skills};
}

// The files, then the tables the kinds index unchecked; on failure nothing is kept.
DataResult<EffectFiles> load_checked(const WorldTables& tables, const Archive& archive, std::uint8_t volume) {
  // Loading comes first because the particle row check reads the loaded tables; a load failure is
  // thus reported ahead of any short table.
  auto files = EffectFiles::load_effects(tables.files, archive, volume);
  if (!files) return files;
  const auto minimums = table_minimums(tables.files.group, tables.sprite_colours);
  // files is a local, so leaving early here or on the next line destroys what was loaded.
  if (auto short_table = check_minimums(minimums)) return std::unexpected(DataError::format(*short_table));
  if (auto bad_row = check_particle_rows(files->particle_tables)) return std::unexpected(DataError::format(*bad_row));
  return files;
}

// Both worlds in one order: 1. the files; 2. the particles; 3. the pool; 4. the marks;
// the rest starts empty.
template <class World>
DataResult<World> build(const WorldTables& tables, const Archive& archive, std::uint8_t volume, bool cutscene) {
  auto files = load_checked(tables, archive, volume);
  if (!files) return std::unexpected(files.error());
  World w;
  // This must come before the particles, which take their tables out of w.files; *files has been
  // moved from after this line.
  w.files = std::move(*files);
  w.particles = particle::Particles::make(World::kParticles, cutscene, w.files.particle_tables);
  w.elements = cutscene ? Elements::stream_pool(World::kSlots) : Elements::world_pool(World::kSlots);
  fill_marks(w.marks, tables.files.group);
  w.tasks.tables = SpellTables::make(tables.files.group, tables.skills);
  w.tasks.systems = particle::system_tables(tables.files.group);
  // Compiled only for a World that has a fly_strings member, which lets one template serve both
  // types.
  if constexpr (requires { w.fly_strings; }) w.fly_strings = FlyStrings::from_group(tables.files.group);
  return w;
}

// Items go to the drawer in list order, so what was pushed first is drawn first.
void draw_list(const std::vector<DrawItem>& list, const EffectFiles& files, desktop::Layers& layers,
               const EffectView& view, ItemDrawer drawer) {
  for (const DrawItem& item : list) drawer(item, files, layers, view);
}

}  // namespace

// A want is a row count, not an index: reading row 38 takes kFallAuraRow + 1, that is 39 rows. A
// change that makes a kind read a higher row must raise the number here too.
std::vector<TableMinimum> table_minimums(const Effect& group, std::size_t sprite_colours) {
  return {
      {"generators", group.generators.size(), kStartGeneratorRows},
      {"thunder_offsets", group.thunder_offsets.size(), 16},
      {"element_generators", group.element_generators.size(), particle::kElementGeneratorRows},
      {"element_ffs", group.element_ffs.size(), particle::kElementForceFields},
      {"sprite_color_table", sprite_colours, 24},
      {"summons_wave", group.summons_wave.size(), 4},
      {"ring89", group.ring89.size(), 4},
      {"ring90", group.ring90.size(), 5},
      {"ring91", group.ring91.size(), 5},
      {"tornado_smoke1", group.tornado_smoke1.size(), 4},
      {"tornado_smoke2", group.tornado_smoke2.size(), 4},
      {"tornado_smoke3", group.tornado_smoke3.size(), 4},
      {"particle_effects", group.particle_effects.size(), kFallAuraRow + 1},
      {"fall_level", group.fall_level.size(), 4},
      {"fall_delay", group.fall_delay.size(), 4},
      {"fall_et", group.fall_et.size(), 12},
  };
}

// Stops at the first short table in list order. A fall_et of 11 rows gives "effect: fall_et holds
// 11 rows, want 12"; extra rows pass.
std::optional<std::string> check_minimums(std::span<const TableMinimum> minimums) {
  for (const TableMinimum& m : minimums)
    if (m.rows < m.want) return fmt::format("effect: {} holds {} rows, want {}", m.field, m.rows, m.want);
  return std::nullopt;
}

// A freed slot keeps its old chara, so used has to be tested as well. If one chara has two marks,
// the lower slot is found.
HitMarks::Found HitMarks::find(std::int32_t chara) const {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].used && slots[i].chara == chara) return {true, i};
  return {};
}

// Takes the lowest free slot without looking for a mark the chara already has, so a second insert
// fills a second slot. With no slot free, nothing changes and a default Found comes back.
HitMarks::Found HitMarks::insert(std::int32_t chara) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].used) continue;
    slots[i] = {1, chara};
    return {true, i};
  }
  return {};
}

// Clears just the used flag of the first match; the returned slot still tells the caller where the
// mark was.
HitMarks::Found HitMarks::remove(std::int32_t chara) {
  const Found f = find(chara);
  if (f.found) slots[f.slot].used = 0;
  return f;
}

// Reads the tables from the store and hands them to the overload below, which a caller with its
// own tables can use directly.
DataResult<Effects> Effects::make(const Archive& archive, std::uint8_t volume) {
  auto tables = store_tables(volume);
  if (!tables) return std::unexpected(std::move(tables.error()));
  return make(*tables, archive, volume);
}

DataResult<Effects> Effects::make(const WorldTables& tables, const Archive& archive, std::uint8_t volume) {
  return build<Effects>(tables, archive, volume, false);
}

EffectCx Effects::context(EffectHost& host) {
  return {host, files, particles, marks, tasks, requests, element_draws};
}

// The order matters: elements, then the thunder slots, then the tasks. An element that a task
// starts is therefore not reached by this loop until the next update.
void Effects::update(EffectHost& host) {
  EffectCx cx = context(host);
  element_draws.clear();
  // live is tested as the loop reaches each slot, so an element that comes alive during the pass
  // is stepped at once if its slot lies ahead, and in the next update if it lies behind.
  for (std::size_t i = 0; i < elements.slots.size(); ++i)
    if (elements.slots[i].live != 0) elements.step(cx, i);
  thunder_update_slots(cx);
  tasks.step(elements, cx);
}

// Clears and fills its own list, so it can run apart from update without losing element_draws.
void Effects::update_particles(EffectHost& host) {
  particle_draws.clear();
  particle::ParticleCx cx{host, files, elements, particle_draws};
  particles.update(cx);
}

// The extra draws go out ahead of the elements. Particles are left to draw, so the caller decides
// what comes between the two.
void Effects::draw_elements(desktop::Layers& layers, const EffectView& view, ItemDrawer drawer) const {
  draw_list(extra_draws, files, layers, view, drawer);
  draw_list(element_draws, files, layers, view, drawer);
}

void Effects::draw(desktop::Layers& layers, const EffectView& view, ItemDrawer drawer) const {
  draw_list(particle_draws, files, layers, view, drawer);
}

std::unordered_map<std::uint32_t, std::uint32_t> Effects::prune_generator_owners() {
  // The effect:: is needed: the bare name would find this member first and hide the free function.
  return effect::prune_generator_owners(generator_owners, particles);
}

DataResult<StreamEffects> StreamEffects::make(const Archive& archive, std::uint8_t volume) {
  auto tables = store_tables(volume);
  if (!tables) return std::unexpected(std::move(tables.error()));
  return make(*tables, archive, volume);
}

DataResult<StreamEffects> StreamEffects::make(const WorldTables& tables, const Archive& archive,
                                              std::uint8_t volume) {
  return build<StreamEffects>(tables, archive, volume, true);
}

EffectCx StreamEffects::context(EffectHost& host) {
  return {host, files, particles, marks, tasks, requests, element_draws};
}

// Unlike Effects::update, this pass steps the elements alone and runs neither the thunder slots
// nor the tasks.
void StreamEffects::update(EffectHost& host) {
  EffectCx cx = context(host);
  element_draws.clear();
  // A slot with its own priority sets the default for the later slots of this pass.
  elements.default_priority = 20;
  for (std::size_t i = 0; i < elements.slots.size(); ++i) {
    const Element& e = elements.slots[i];
    if (e.live == 0) continue;
    // Set before the step, so the element itself runs under it too. If only slot 3 has its own
    // priority, say 7, slots 0 to 2 run with 20 and those from 3 on with 7. The reset above keeps
    // this out of the next frame.
    if (e.own_priority_flag == 1) elements.default_priority = e.own_priority;
    elements.step(cx, i);
  }
}

void StreamEffects::update_particles(EffectHost& host) {
  particle_draws.clear();
  particle::ParticleCx cx{host, files, elements, particle_draws};
  particles.update(cx);
}

// Draws elements and then particles in one call, where Effects splits them over two.
void StreamEffects::draw(desktop::Layers& layers, const EffectView& view, ItemDrawer drawer) const {
  draw_list(element_draws, files, layers, view, drawer);
  draw_list(particle_draws, files, layers, view, drawer);
}

}  // namespace tovel::effect
