// Condition looks: the generators of each condition type about the character, the
// particle-effect rows of the types without their own, the ability element and the end.
#include "tovel/effect/particle/condition.h"

#include <atomic>

#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect {
namespace {

// Starts the generators and the ability element of a condition type on a character, and ends them
// again. start gathers what it made in a ConditionFx: five generator places, the element's slot
// and serial, and the type as mode. The record travels as fifteen words, which
// particle_condition_start answers and particle_condition reads back to end the effect. Generators
// come from looks_of, from the type's particle-effect row, or from both for types 20 and 21.
const log::Target kConditionLog{"tovel_effect::start"};

constexpr std::uint32_t kConditionHalf = 0x3F000000u, kConditionRaise = 0x42480000u;  // 0.5, 50.0
// Tested as a bit: a row number with it set means the column has no generator.
constexpr std::uint16_t kNoConditionRow = 0x8000;

// Where a generator of a type sits: the character's height, half of it, or 50 above it.
enum class At : std::uint8_t { kHeight, kHalf, kAbove };

struct Look {
  std::uint16_t row;
  std::int16_t texture;  // -1 keeps the row's
  At at;
  condition::FieldOverrides fields{};
};

// The looks of the types with generators of their own; types 20 and 21 put theirs in
// the last place, leaving the first four to their particle-effect row.
struct TypeLooks {
  std::vector<Look> looks;
  std::size_t first_place = 0;
};

// Five looks, one for each place. Type 2 gives rows 200, 201, 201, 201 and 198, the last at half
// height with texture 145.
std::vector<Look> ring(std::uint16_t first, std::uint16_t rest, std::int16_t texture, std::int16_t low) {
  return {{first, texture, At::kHeight},
          {rest, texture, At::kHeight},
          {rest, texture, At::kHeight},
          {rest, texture, At::kHeight},
          {198, low, At::kHalf}};
}

TypeLooks looks_of(std::int32_t type) {
  // The status pairs: (a, b) for types 13 + k and 29 + k.
  constexpr std::int16_t kPairs[6][2] = {{107, 202}, {0, 198}, {102, 199}, {104, 43}, {103, 200}, {105, 201}};
  switch (type) {
    case -1:
      return {{{209, -1, At::kHeight, {105, 107}}, {209, -1, At::kHeight, {106, 108}}, {210, -1, At::kAbove}}};
    case 0: return {{{197, -1, At::kHeight}, {198, -1, At::kHalf}}};
    case 1: return {{{198, 158, At::kHalf}, {198, 143, At::kHalf}}};
    case 2: return {ring(200, 201, 16, 145)};
    case 3: return {{{197, 17, At::kHeight}, {198, 144, At::kHalf}}};
    case 4: return {ring(200, 201, 18, 145)};
    case 5: return {{{199, -1, At::kHeight}, {198, 145, At::kHalf}}};
    case 6: return {ring(200, 201, 36, 147)};
    // Place 4 is the last; start_effect_row counts from 0 and adds at most four, so the two do not
    // meet.
    case 20: return {{{205, 119, At::kHeight}}, 4};
    case 21: return {{{205, 118, At::kHeight}}, 4};
    case 22: return {ring(200, 202, 16, 145)};
    default: break;
  }
  if (type >= 13 && type <= 18) {
    // Type 15 takes pair 2: row 31 gets texture 102 and row 204 gets 199. Type 31 uses the same
    // pair on rows 37 and 203.
    const auto* p = kPairs[type - 13];
    return {{{31, p[0], At::kHalf}, {204, p[1], At::kHalf}}};
  }
  if (type >= 29 && type <= 34) {
    const auto* p = kPairs[type - 29];
    return {{{37, p[0], At::kHalf}, {203, p[1], At::kHalf}}};
  }
  return {};
}

// A type listed both here and in looks_of needs a first_place of 4; otherwise the row's generators
// would overwrite the places of its looks, and those could no longer be found to end them.
bool uses_effect_row(std::int32_t type) {
  return (type >= 7 && type <= 12) || type == 19 || type == 20 || type == 21 || (type >= 23 && type <= 28) ||
         type >= 35;
}

// A row from data past the generator table skips its generator; said once a run.
const particle::GeneratorRow* row_or_say(const EffectCx& cx, std::size_t row) {
  const auto& rows = cx.files.particle_tables.generators;
  if (row < rows.size()) return &rows[row];
  static std::atomic<bool> said{false};
  // One flag serves all rows and callers, and exchange lets just one thread log.
  if (!said.exchange(true))
    kConditionLog.warn("a condition names generator row {} past the table of {}", row, rows.size());
  return nullptr;
}

// A new generator runs unless its id is already taken by one still there.
std::int32_t add_running(EffectCx& cx, particle::Generator& g) {
  // Looked up before adding, since afterwards the search could find g itself.
  if (cx.particles.find_generator(g.id) == nullptr) g.state = particle::state::kFollowed;
  return cx.particles.add_generator(g);
}

EffectLink chara_link(std::uint32_t chara) { return {link::kChara, 0xFFFF, std::int32_t(chara), 0}; }

// The place advances even without an id, so a look that failed leaves its place empty and the
// later ones keep theirs.
void place(ConditionFx& fx, std::size_t& at, std::optional<std::int32_t> id) {
  if (id && at < fx.generators.size()) fx.generators[at] = {1, *id};
  ++at;
}

// Step 4: the particle-effect row of the type, generators in places 1 to 4.
void start_effect_row(EffectCx& cx, ConditionFx& fx, std::uint32_t chara, std::int32_t type, std::uint32_t height) {
  const auto& rows = cx.files.particle_tables.effects;
  if (type < 0 || std::size_t(type) >= rows.size()) return;
  const particle::ParticleEffectRow& r = rows[std::size_t(type)];
  std::size_t at = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // Skipped columns do not advance the place: with columns 0 and 2 in use, the generators land
    // in places 0 and 1.
    if (r.generators[k] & kNoConditionRow) continue;
    const particle::GeneratorRow* row = row_or_say(cx, r.generators[k]);
    if (row == nullptr) continue;
    particle::Generator g =
        particle::Generator::from_row(row, {}, cx.files.particle_tables.force_fields, cx.particles.next_generator_id);
    // An attached generator is linked to the character and keeps its offset apart, with the height
    // added in mode 2. A free one takes the character's position of this moment, and its mode is
    // not looked at.
    if (g.attached != 0) {
      const std::uint32_t offset = r.modes[k] == 2 ? ps2f::add(r.offsets[k], height) : r.offsets[k];
      g.position_link = chara_link(chara);
      g.position_offset = {0, 0, offset, 0};
    } else {
      g.position = cx.host.chara_position(chara);
      g.position.z = ps2f::add(g.position.z, r.offsets[k]);
    }
    place(fx, at, add_running(cx, g));
  }
}

}  // namespace

// The order is the element flag, the slot's low and high halves, five pairs of present and id, the
// serial and the mode. from_words relies on the same order.
std::vector<std::uint32_t> ConditionFx::words() const {
  std::vector<std::uint32_t> w;
  const std::uint64_t slot = element.value_or(0);
  w.push_back(element ? 1 : 0);
  w.push_back(std::uint32_t(slot));
  w.push_back(std::uint32_t(slot >> 32));
  for (const ConditionPlace& p : generators) {
    w.push_back(p.present);
    w.push_back(std::uint32_t(p.id));
  }
  w.push_back(serial);
  w.push_back(std::uint32_t(mode));
  return w;
}

ConditionFx ConditionFx::from_words(std::span<const std::uint32_t> words) {
  // A word past the end reads as 0, so a short list yields absent places. Pair 4 sits in words 11
  // and 12, just before the serial.
  const auto at = [&](std::size_t i) { return i < words.size() ? words[i] : 0u; };
  ConditionFx fx;
  if (at(0) != 0) fx.element = std::uint64_t(at(1)) | std::uint64_t(at(2)) << 32;
  for (std::size_t k = 0; k < 5; ++k) fx.generators[k] = {at(3 + 2 * k), std::int32_t(at(4 + 2 * k))};
  fx.serial = at(13);
  fx.mode = std::int32_t(at(14));
  return fx;
}

namespace condition {

std::optional<std::int32_t> start_generator(EffectCx& cx, std::size_t row, std::int16_t texture,
                                            const FieldOverrides& fields, std::uint32_t chara, std::uint32_t height) {
  const particle::GeneratorRow* r = row_or_say(cx, row);
  if (r == nullptr) return std::nullopt;
  const auto& table = cx.files.particle_tables.force_fields;
  // A look can name two fields, so the last two overrides stay empty, as does one whose index is
  // past the table.
  std::array<std::optional<particle::ForceField>, 4> overrides{};
  for (std::size_t k = 0; k < 2; ++k)
    if (fields[k] && *fields[k] < table.size()) overrides[k] = table[*fields[k]];
  particle::Generator g = particle::Generator::from_row(r, overrides, table, cx.particles.next_generator_id);
  // 0 is a texture like the others, used by types 14 and 30; only -1 leaves the row's.
  if (texture != -1) g.texture_override = texture;
  g.position_link = chara_link(chara);
  g.position_offset = {0, 0, height, 0};
  return add_running(cx, g);
}

ConditionFx start(Elements& pool, EffectCx& cx, std::uint32_t chara, std::int32_t type) {
  ConditionFx fx;
  fx.mode = type;
  // Types below -1 start nothing, but the record still carries the type.
  if (type < -1) return fx;
  const std::uint32_t height = cx.host.chara_height(chara);
  // For a height of 180.0, half is 90.0 and above is 230.0.
  const std::uint32_t half = ps2f::add(ps2f::mul(kConditionHalf, height), 0);
  const std::uint32_t above = ps2f::add(ps2f::add(kConditionRaise, height), 0);
  const TypeLooks own = looks_of(type);
  std::size_t at = own.first_place;
  for (const Look& l : own.looks) {
    const std::uint32_t h = l.at == At::kHeight ? height : l.at == At::kHalf ? half : above;
    place(fx, at, start_generator(cx, l.row, l.texture, l.fields, chara, h));
  }
  if (uses_effect_row(type)) start_effect_row(cx, fx, chara, type, height);
  // Types -1, 19 and those past 34 get no ability element.
  const std::string_view ability = type >= 0 && type <= 18    ? "ability::start"
                                   : type >= 20 && type <= 34 ? "ability::start_2"
                                                              : "";
  if (!ability.empty()) {
    const StartResult r = call_owner(cx, &pool, {ability, {chara, std::uint32_t(type)}, {}, true});
    if (r.started && r.slot < pool.slots.size()) {
      fx.element = r.slot;
      // The serial tells this element from a later one in the same slot when the effect is ended.
      fx.serial = pool.slots[r.slot].serial;
    }
  }
  return fx;
}

void add_starts(KindStarts& table) {
  table["particle_condition_start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) -> StartResult {
    if (pool == nullptr || call.fixed.size() < 2) return {};
    const ConditionFx fx = start(*pool, cx, call.fixed[0], std::int32_t(call.fixed[1]));
    if (call.answer != nullptr) *call.answer = fx.words();
    // The answer speaks for the ability element alone; generators may be running even when it says
    // not started.
    return {fx.element.has_value(), fx.element.value_or(0)};
  };
  table["particle_condition"] = [](Elements* pool, EffectCx& cx, const KindCall& call) -> StartResult {
    if (pool == nullptr) return {};
    ConditionFx fx = ConditionFx::from_words(call.fixed);
    particle_condition(*pool, cx.particles, fx);
    return {true, 0};
  };
}

}  // namespace condition

void particle_condition(Elements& pool, particle::Particles& particles, ConditionFx& fx) {
  for (ConditionPlace& p : fx.generators) {
    if (p.present == 0) continue;
    p.present = 0;
    // Mode 0 lets its generators finish and mode -1 kills them. For other types the place is
    // cleared and the generator's state is left alone.
    if (fx.mode != 0 && fx.mode != -1) continue;
    if (particle::Generator* g = particles.find_generator(p.id))
      g->state = fx.mode == 0 ? particle::state::kFinishing : particle::state::kKilled;
  }
  // A serial that differs means the slot now holds another element, which must not be ended.
  if (fx.element && *fx.element < pool.slots.size() && pool.slots[*fx.element].serial == fx.serial)
    pool.slots[*fx.element].dead = 1;
}

}  // namespace tovel::effect
