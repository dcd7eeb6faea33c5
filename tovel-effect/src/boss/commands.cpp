// The boss command sets A and B and the small keyed-generator commands.
#include "tovel/effect/boss/commands.h"

#include "kind_common.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "floats.h"
#include "turned.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/parts.h"
#include "tovel/effect/dust.h"
#include "tovel/effect/files.h"
#include "tovel/effect/shield.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/world.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::boss {
namespace {

using namespace floats;

constexpr std::uint32_t kDepthTest = 0x10000u;
constexpr std::uint32_t kFlashColour = 0x80E0FFFFu;
// Keys of set A's fourteen pool anchors start here. set_a_reset links generators to these keys and
// set_a_phases writes the positions under them, so both must add the same index.
constexpr std::int32_t kAnchorBase = 0x7100000;
constexpr std::uint32_t kSevenTenths = 0x3F333333u, kEighty = 0x42A00000u;  // 0.7, 80.0

using Fields = std::initializer_list<std::uint32_t>;

// Reading past the end gives 0, so a short command decodes with zeros in its missing fields
// instead of failing. Floats travel through this code as their 32-bit patterns, so the same reader
// serves integers and coordinates.
std::uint32_t word(std::span<const std::uint32_t> w, std::size_t k) { return k < w.size() ? w[k] : 0; }
ps2f::Vec4 vec(std::span<const std::uint32_t> w, std::size_t k) {
  return {word(w, k), word(w, k + 1), word(w, k + 2), word(w, k + 3)};
}

// A boss generator at the point, its texture overridden when `texture` is not -1; its id,
// or none when the row is missing.
std::optional<std::int32_t> start_boss(EffectCx& cx, std::uint32_t row, Fields fields, const ps2f::Vec4& point,
                                       std::int16_t texture = -1, void (*adjust)(particle::Generator&) = nullptr) {
  const std::vector<std::uint32_t> ids(fields);
  auto g = boss_generator(cx, row, ids, point);
  if (!g) return std::nullopt;
  if (texture != -1) g->texture_override = texture;
  // The adjustment runs after the texture is set and before the generator is added, so it has the
  // last say on what is added.
  if (adjust) adjust(*g);
  return cx.particles.add_generator(*g);
}

// Returns a pointer to the entry in the live list itself, so writes through it change the running
// generator. Null means that no live generator has the id any more. The tables keep ids unsigned,
// hence the cast back to signed.
particle::Generator* live_generator(EffectCx& cx, std::uint32_t id) {
  for (particle::Generator& g : cx.particles.live)
    if (g.id == std::int32_t(id)) return &g;
  return nullptr;
}

void stop(EffectCx& cx, std::uint32_t id, std::uint8_t state) {
  for (particle::Generator& g : cx.particles.live)
    if (g.id == std::int32_t(id)) {
      // Clearing the pause belongs to the stop: set_a_reset starts some generators paused, and
      // those can be stopped while still in that state.
      g.paused = 0;
      g.state = state;
    }
}

void push_clump(EffectCx& cx, std::string_view file, std::string_view object, const ps2f::Mat4& m, std::uint32_t alpha,
                std::optional<ClutSwap> swap = std::nullopt) {
  const ObjectRef ref = object_ref(cx.files, file, object);
  // An object that can't be found draws nothing, so callers need no check of their own.
  if (!ref.found) return;
  cx.draws.push_back(ClumpDraw{m, ref.file, std::uint32_t(ref.object), alpha, swap, kLayer, 1});
}

void push_sprite(EffectCx& cx, const EffectSprite& s, std::uint16_t cell = 0, std::uint16_t layer = kLayer) {
  cx.draws.push_back(SpriteDraw{s, cell, layer});
}

// "particle"'s sprite with its palette swapped to `palette` when that exists.
std::optional<EffectSprite> particle_sprite(EffectCx& cx, std::string_view object, std::string_view palette) {
  auto s = sprite_model(cx.files, "particle", object, 0);
  if (!s) return std::nullopt;
  if (const auto clut = cx.files.find_object("particle", palette)) {
    s->palette_override = 1;
    // The palette lookup gives a file and an index within it, and both are stored because the
    // index means nothing without its file. When the lookup fails the sprite is still returned,
    // with its own palette.
    s->override_file = clut->first;
    s->override_palette = std::uint32_t(clut->second);
  }
  return s;
}

// As a signed 16-bit value 0xC000 is -16384, a quarter of the 65536 steps of a full turn, taken
// backwards.
std::uint32_t quarter_back() { return chara::world_angle_to_radians(std::int16_t(0xC000)); }

// The debris and shield modules and the generator burst belong to the boss effects; until
// they are in, these calls say so and start nothing.
void debris_3(EffectCx& cx, Elements& pool, const BossCommand& c, std::uint32_t z_turn, std::uint32_t flag,
              std::uint32_t count) {
  const ps2f::Vec4& p = c.position;
  // The owner gets twelve words in a fixed order. The count goes before the flag, the reverse of
  // this function's parameter order.
  std::vector<std::uint32_t> w{p.x, p.y, p.z, p.w, 0, quarter_back(), z_turn, ps2f::kOne, kFortyFive, 4, count, flag};
  (void)call_owner(cx, &pool, {"debris::start_3", std::move(w), {}, true});
}

void generator_burst(EffectCx& cx, const ps2f::Vec4& p) {
  (void)call_owner(cx, nullptr, {"start_generator_burst", {p.x, p.y, p.z, p.w}, {}});
}

// The shield a command starts, when the task table kept it.
shield::Shield* shield_on(EffectCx& cx, std::uint32_t target, std::uint32_t kind) {
  const StartResult r = call_owner(cx, nullptr, {"shield::start_on", {target, kind, 0xFFFFFFFFu}, {}});
  if (!r.started || r.slot >= cx.tasks.slots.size()) return nullptr;
  auto* s = std::get_if<std::unique_ptr<shield::Shield>>(&cx.tasks.slots[r.slot].task);
  return s ? s->get() : nullptr;
}

// The same borrowing as shield_on, for draws: null unless the start succeeded and its slot really
// holds an ElementDraw.
ElementDraw* stored_draw(EffectCx& cx, const StartResult& r) {
  if (!r.started || r.slot >= cx.tasks.slots.size()) return nullptr;
  auto* d = std::get_if<std::unique_ptr<ElementDraw>>(&cx.tasks.slots[r.slot].task);
  return d ? d->get() : nullptr;
}

// --- Set A.

void set_a_reset(Effects& world, EffectCx& cx) {
  BossState& s = world.boss_state;
  s.sprite.reset();
  // All slots are emptied before the loop, so a slot whose generator can't be made below stays
  // marked unused and set_a_phases won't try to stop it.
  s.anchored = {};
  s.phases = {};
  for (std::uint32_t i = 0; i < 14; ++i) {
    // Indices 0 to 7 start running and 8 to 13 start paused.
    const bool paused = i > 7;
    auto g = boss_generator(cx, 0x5F1A00u, std::vector<std::uint32_t>{0x5F1A70u}, kUnitW);
    if (!g) continue;
    // The texture number wraps after eight: indices 0 to 7 take 109 to 116, and 8 to 13 take 109
    // to 114 again.
    g->texture_override = std::int16_t((i & 7u) + 109u);
    // Each generator follows its own anchor, so later position changes come from set_a_phases
    // writing the pool and not from touching the generator.
    g->position_link = {link::kPoolAnchor, 0xFFFF, kAnchorBase + std::int32_t(i), 0};
    g->paused = paused ? 1 : 0;
    s.anchored[i] = {1, std::uint32_t(cx.particles.add_generator(*g))};
  }
}

// Moves the fourteen anchors and reacts to phase changes since the previous command. The list
// holds five words per entry, four of position and one of phase: entry 2 has its position at words
// 10 to 13 and its phase at word 14. Entries missing from a short list read as zero position and
// phase 0.
void set_a_phases(Effects& world, Elements& pool, EffectCx& cx, const BossCommand& c) {
  BossState& s = world.boss_state;
  std::array<std::uint32_t, 14> phase{};
  for (std::size_t i = 0; i < 14; ++i) {
    pool.anchors[kAnchorBase + std::int32_t(i)] = vec(c.list, 5 * i);
    phase[i] = word(c.list, 5 * i + 4);
  }
  bool restart = false;
  // One entry going from phase 0 straight to phase 3 is enough to clear the whole set. An entry
  // that stays at 3, or reaches it from another phase, does not count.
  for (std::size_t i = 0; i < 14; ++i) restart |= phase[i] == 3 && s.phases[i] == 0;
  if (restart) {
    for (auto& a : s.anchored) {
      if (a.used) stop(cx, a.generator, particle::state::kKilled);
      // Emptying the slot keeps the phase 5 pass below from stopping the same generator a second
      // time.
      a = {};
    }
  }
  for (std::size_t i = 0; i < 14; ++i) {
    // Phase 5 ends only that entry's generator, and only on the command where the phase is first
    // seen.
    if (phase[i] != 5 || s.phases[i] == 5) continue;
    if (s.anchored[i].used) stop(cx, s.anchored[i].generator, particle::state::kKilled);
    s.anchored[i] = {};
  }
  // Stored last because both tests above compare the new phases with the previous ones.
  s.phases = phase;
}

// --- Set B's sprites and keyed generators.

void set_b_sprite(Effects& world, EffectCx& cx, const BossCommand& c, std::uint8_t slot) {
  const auto key = std::make_pair(c.key, slot);
  auto it = world.keyed_sprites.find(key);
  if (it == world.keyed_sprites.end()) {
    static constexpr std::string_view kPalettes[] = {"CLT_x000c5", "CLT_x000c7", "CLT_x000c7", "CLT_x011c2"};
    auto s = particle_sprite(cx, slot == 3 ? "EFF_x011" : "EFF_x000", kPalettes[slot]);
    // Nothing is stored on failure, so the next command for this key and slot tries to build the
    // sprite again.
    if (!s) return;
    if (slot == 3) s->flags &= std::uint16_t(~0x20u);
    if (slot == 1) {
      s->scale_x = s->scale_y = kTen;
      s->blend_word = cx.files.blends[1];
      blended_x000(*s);
    }
    if (slot == 2) s->scale_x = s->scale_y = 0;
    it = world.keyed_sprites.emplace(key, *s).first;
  }
  // A reference into the map, so the changes below persist. Values a slot doesn't set here, such
  // as slot 2's alpha, stay as they were when the sprite was made.
  EffectSprite& s = it->second;
  switch (slot) {
    case 0:
      s.scale_x = s.scale_y = c.size;
      // Widening to 64 bits before the complement keeps the upper half of the mask set. A 32-bit
      // complement would clear the upper 32 bits of the test word along with the one bit meant.
      s.test_word &= ~std::uint64_t(kDepthTest);
      s.colour = kFlashColour;
      break;
    case 1:
      s.alpha = c.alpha;
      s.scale_x = s.scale_y = c.size;
      break;
    case 2: s.scale_x = s.scale_y = c.size; break;
    default:
      s.rotation = c.vector.x;
      s.alpha = c.alpha;
      s.scale_x = s.scale_y = kTen;
      break;
  }
  s.position = c.position;
  // Only slot 3 takes its cell from the command, cut to 16 bits; the others draw cell 0.
  push_sprite(cx, s, slot == 3 ? std::uint16_t(c.cell) : 0);
}

// Every live generator with the id kept under the key; an unknown key reaches none.
template <class F>
void for_keyed(Effects& world, EffectCx& cx, std::uint32_t key, F&& f) {
  const auto it = world.generator_owners.find(key);
  if (it == world.generator_owners.end()) return;
  for (particle::Generator& g : cx.particles.live)
    if (g.id == std::int32_t(it->second)) f(g);
}

// Where one sub-type finds its data: set_b_keyed adds 56 bytes per row to the base, and
// numbered_fields picks force fields from field_base. With fixed_fields set, the configured
// numbers are ignored.
struct Keyed22 {
  std::uint32_t base, row, field_base;
  std::int16_t texture;  // -1: the row's
  bool fixed_fields = false;
};

// Several sub-types share a base and differ only in row or texture. Sub-types outside 1 to 15 give
// nothing, and the command is then dropped.
std::optional<Keyed22> keyed_22(std::uint32_t sub_type) {
  switch (sub_type) {
    case 1: return Keyed22{0x5EFF60u, 0, 0x5F0120u, -1};
    case 2: return Keyed22{0x5F1A90u, 0, 0x5F1AD0u, -1};
    case 3: case 4: return Keyed22{0x5F1B10u, 0, 0x5F1BC0u, -1};
    case 5: return Keyed22{0x5F1B10u, 1, 0x5F1BC0u, -1};
    case 6: return Keyed22{0x5F1B10u, 2, 0x5F1C00u, -1, true};
    case 7: return Keyed22{0x5F1CA0u, 0, 0x5F1CE0u, -1};
    case 8: return Keyed22{0x5F1D00u, 0, 0x5F1D40u, -1};
    case 9: return Keyed22{0x5EEED0u, 0, 0x5EEF80u, 105};
    case 10: return Keyed22{0x5EEED0u, 0, 0x5EEF80u, -1};
    case 11: return Keyed22{0x5EEED0u, 1, 0x5EEF80u, 31};
    case 12: return Keyed22{0x5F0360u, 2, 0x5F0480u, -1};
    case 13: return Keyed22{0x5F0360u, 4, 0x5F0480u, 108};
    case 14: return Keyed22{0x5F1D60u, 0, 0x5F1DA0u, -1};
    case 15: return Keyed22{0x5F1DC0u, 0, 0x5F1E00u, -1};
    default: return std::nullopt;
  }
}

// Force fields from a base and the configured numbers; with no configuration, none.
std::vector<std::uint32_t> numbered_fields(std::uint32_t base, const std::array<std::uint32_t, 2>& numbers) {
  if (!boss_command_config().configured) return {};
  // Field entries are 32 bytes apart, so number 3 on base 0x5F0120 gives 0x5F0180. The list closes
  // with a 0.
  return {base + 32u * numbers[0], base + 32u * numbers[1], 0};
}

void set_b_keyed(Effects& world, EffectCx& cx, const BossCommand& c) {
  const auto k = keyed_22(c.sub_type);
  if (!k) return;
  std::vector<std::uint32_t> fields = numbered_fields(k->field_base, boss_command_config().keyed_22_fields);
  // Sub-type 6 replaces the numbered list outright, so it gets its two fields even when nothing is
  // configured.
  if (k->fixed_fields) fields = {0x5F1C40u, 0x5F1C60u};
  // Sub-type 13 uses row 4, so its address is 0x5F0360 + 56 * 4 = 0x5F0440.
  auto g = boss_generator(cx, k->base + 56u * k->row, fields, c.position);
  if (!g) return;
  if (k->texture != -1) g->texture_override = k->texture;
  // A later start under the same key replaces the id, so commands 20 and 21 then reach the newer
  // generator. A start that fails returns earlier and leaves the old id in place.
  world.generator_owners[c.key] = std::uint32_t(cx.particles.add_generator(*g));
}

}  // namespace

// Decodes the fixed word layout shared by both sets: four-word vectors at 1, 7 and 11, single
// words between and after them, and a free-length list from word 22. Changing an index here shifts
// the meaning for every sender of commands.
BossCommand BossCommand::from_words(std::span<const std::uint32_t> w) {
  BossCommand c;
  c.number = word(w, 0);
  c.position = vec(w, 1);
  c.key = word(w, 5);
  c.flag = word(w, 6);
  c.vector = vec(w, 7);
  c.second = vec(w, 11);
  c.size = word(w, 15);
  c.alpha = word(w, 16);
  c.part = word(w, 17);
  c.kind = word(w, 18);
  c.cell = word(w, 19);
  c.sub_type = word(w, 20);
  c.target = word(w, 21);
  // The size test is needed because an iterator 22 past the beginning of a shorter span would be
  // invalid. Otherwise the list stays empty.
  if (w.size() > 22) c.list.assign(w.begin() + 22, w.end());
  return c;
}

// The configuration is built once, on the first call, and the same constant object is returned
// from then on.
const BossCommandConfig& boss_command_config() {
  static const BossCommandConfig config;
  return config;
}

void boss_commands_a(Effects& world, Elements& pool, EffectCx& cx, const BossCommand& c) {
  switch (c.number) {
    case 1: (void)start_boss(cx, 0x5EEA30u, {0x5EEA70u, 0x5EEA90u}, c.position, 102); break;
    case 2:
      push_clump(cx, "xeffect", "CMP_ex71body2",
                 turned_model({kQuarter, kQuarter, kQuarter, ps2f::kOne}, {c.vector.x, 0, c.vector.y, 0}, c.position),
                 c.alpha);
      break;
    case 3: {
      BossState& s = world.boss_state;
      // The sprite is made on first use and kept in the boss state until set_a_reset drops it. If
      // it can't be made, the next command 3 tries again.
      if (!s.sprite) {
        auto made = particle_sprite(cx, "EFF_x000", "CLT_x000c7");
        if (!made) break;
        s.sprite = std::make_shared<EffectSprite>(*made);
      }
      s.sprite->scale_x = s.sprite->scale_y = c.size;
      s.sprite->test_word &= ~std::uint64_t(kDepthTest);
      s.sprite->colour = kFlashColour;
      s.sprite->position = c.position;
      push_sprite(cx, *s.sprite);
      break;
    }
    case 4: set_a_reset(world, cx); break;
    case 5: set_a_phases(world, pool, cx, c); break;
    case 6:
      if (ElementDraw* d = stored_draw(cx, ElementDraw::start(cx, c.position, kUnitW, ps2f::kOne, c.part))) {
        // The growth per step is (4 - 1) / 15 = 0.2, so fifteen steps take the scale from 1 to 4.
        const std::uint32_t v = ps2f::div(ps2f::sub(kFour, ps2f::kOne), kFifteen);
        d->scale_start = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
        d->scale_end = {kFour, kFour, kFour, ps2f::kOne};
        // Only x, y and z grow; the w that start gave is kept.
        d->scale_velocity = {v, v, v, d->scale_velocity.w};
        d->scale_acceleration = {0, 0, 0, ps2f::kOne};
        d->scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
        d->scaling = 1;
      }
      break;
    case 7: debris_3(cx, pool, c, 0, 1, 16); break;
    case 8: generator_burst(cx, c.position); break;
    case 9:
      // A smaller shield, raised by 80.
      if (shield::Shield* s = shield_on(cx, c.target, c.kind)) {
        s->scale = ps2f::Vec4::scale(s->scale, kSevenTenths);
        s->offset.z = ps2f::add(s->offset.z, kEighty);
      }
      break;
    // Number 0 and all numbers above 9 land here and play three generators together, unlike set B,
    // where unknown numbers do nothing.
    default:
      (void)start_boss(cx, 0x5F19A0u, {0x5F19E0u}, c.position);
      (void)start_boss(cx, 0x5F00B0u, {0x5F0220u, 0x5F0200u}, c.position, 31);
      (void)start_boss(cx, 0x5F0078u, {0x5F01E0u, 0x5F0260u, 0x5F0240u}, c.position, 114);
      break;
  }
}

// Runs one command of set B. Commands 1 and 3 and the shield of 15 act on the owner passed in,
// while the sprites and the generators of 20 to 22 are found by the command's own key.
void boss_commands_b(Effects& world, Elements& pool, EffectCx& cx, std::uint32_t owner, const BossCommand& c) {
  switch (c.number) {
    case 1:
      // The flag makes this a switch: nonzero starts a generator and remembers it for the owner,
      // zero kills the remembered one. Zero without a remembered generator does nothing.
      if (c.flag != 0) {
        const auto id = start_boss(cx, 0x5F0360u, {0x5F04A0u, 0x5F0500u}, c.position, -1,
                                   [](particle::Generator& g) { g.distance_fade = 0; });
        if (id) world.owner_generators[owner] = std::uint32_t(*id);
      } else if (const auto it = world.owner_generators.find(owner); it != world.owner_generators.end()) {
        stop(cx, it->second, particle::state::kKilled);
        // The entry is erased after the stop, which still reads the id through it.
        world.owner_generators.erase(it);
      }
      break;
    case 2:
      if (ElementDraw* d = stored_draw(cx, ElementDraw::start(cx, c.position, c.vector, c.size, c.part));
          d && c.flag != 0) {
        // The flag lets the second vector replace the starting scale in x, y and z; w stays as
        // start set it.
        d->scale_start = {c.second.x, c.second.y, c.second.z, d->scale_start.w};
      }
      break;
    case 3:
      // A quarter as wide, lowered by 100.
      if (shield::Shield* s = shield_on(cx, owner, 1)) {
        s->scale.x = ps2f::mul(s->scale.x, kQuarter);
        s->offset.z = ps2f::sub(s->offset.z, kHundred);
      }
      break;
    case 4: set_b_sprite(world, cx, c, 0); break;
    case 8: set_b_sprite(world, cx, c, 1); break;
    case 9: set_b_sprite(world, cx, c, 2); break;
    case 17: set_b_sprite(world, cx, c, 3); break;
    case 5:
    case 7: {
      // Both commands start the same dust; command 5 differs only in using a tenth of the given
      // vector.
      const ps2f::Vec4 v = c.number == 5 ? ps2f::Vec4::scale(c.vector, kTenth) : c.vector;
      (void)dust::start(cx, c.position, v, kEight, 60, 114, 512, 32, true);
      break;
    }
    case 6: debris_3(cx, pool, c, 0, 0, 4); break;
    // The same call as command 6, but with the turn about z taken from the command and the flag
    // set.
    case 11: debris_3(cx, pool, c, c.vector.x, 1, 4); break;
    case 12:
    case 18: {
      ps2f::Vec4 angles{c.vector.x, 0, c.vector.y, 0};
      // Command 18 works out its angles so that the model points from the position to the second
      // point, where command 12 is given them. For a difference of (3, 4, 5) the flat distance is
      // 5, so the pitch is atan2(5, 5), or 45 degrees.
      if (c.number == 18) {
        const ps2f::Vec4 d = ps2f::Vec4::sub(c.second, c.position);
        const std::uint32_t flat =
            libm::sqrtf_sel(cx.files.volume, ps2f::add(ps2f::mul(d.x, d.x), ps2f::mul(d.y, d.y)));
        angles = {libm::atan2f(d.z, flat), 0, battle::heading(c.position, c.second), 0};
      }
      push_clump(cx, "xeffect", "CMP_ex31les3", turned_model({kTwo, kTwo, kThree, ps2f::kOne}, angles, c.position),
                 c.alpha);
      break;
    }
    case 13: {
      const auto from = cx.files.find_object("x81", "CLT_ex8efc2");
      const auto to = cx.files.find_object("x81", "CLT_ex8efc2c1");
      std::optional<ClutSwap> swap;
      // The swap needs both palettes. If either is missing, the model is still drawn, without a
      // swap.
      if (from && to) swap = ClutSwap{std::uint32_t(from->second), std::uint32_t(to->second)};
      push_clump(cx, "x81", "CMP_ex8efc2",
                 ps2f::Mat4::from_srt_zyx(c.position, c.vector, {kTwo, kTwo, kTwo, ps2f::kOne}), c.alpha, swap);
      break;
    }
    // Points take four words each, and each step joins a point to the one before it. Twelve words
    // make two segments, a single point makes none, and leftover words that don't fill a point are
    // ignored.
    case 10:
      // A chain of bolt segments through the command's points, as wide as its size.
      for (std::size_t k = 4; k + 4 <= c.list.size(); k += 4)
        push_clump(cx, "particle", "CMP_x012", bolt_segment(vec(c.list, k - 4), vec(c.list, k), c.size, cx.files.volume),
                   c.alpha);
      break;
    case 15:
      // Which value of the shield this command clears is not known: it plays as made.
      (void)shield_on(cx, owner, c.kind);
      break;
    // Here the second vector is the scale and the first holds the angles; the command's alpha is
    // not used, as the model is drawn at 1.
    case 16: push_clump(cx, "x81", "CMP_ex8efc3", turned_model(c.second, c.vector, c.position), ps2f::kOne); break;
    case 19: generator_burst(cx, c.position); break;
    case 20: for_keyed(world, cx, c.key, [&](particle::Generator& g) { g.position = c.position; }); break;
    // The key stays in the table, so later commands can still reach the generator for as long as
    // it is live.
    case 21: for_keyed(world, cx, c.key, [](particle::Generator& g) { g.state = particle::state::kFinishing; }); break;
    case 22: set_b_keyed(world, cx, c); break;
    default: break;  // 14 and the rest: nothing; 10's bolt chain is not drawn yet
  }
}

// Starts a generator that control_keyed_generator can later steer by its key. Types 1 to 3 have
// their own rows; type 0 and everything above 3 share the default one, and only there does the
// flag matter, choosing the configured fields and attaching the generator.
void start_keyed_generator(Effects& world, EffectCx& cx, std::uint32_t type, std::uint32_t flag, std::uint32_t key,
                           std::uint32_t anchor, const ps2f::Vec4& point) {
  const BossCommandConfig& config = boss_command_config();
  std::uint32_t row = 0;
  std::vector<std::uint32_t> fields;
  std::int16_t texture = -1;
  switch (type) {
    case 1: row = 0x5F0398u; fields = numbered_fields(0x5F0480u, config.keyed_fields); break;
    case 2: row = 0x5F1920u; fields = {0x5F1960u}; texture = 108; break;
    case 3: row = 0x5EE9B0u; fields = numbered_fields(0x5EE9F0u, config.keyed_fields); break;
    default:
      row = 0x5F1880u;
      fields = numbered_fields(0x5F18C0u, flag != 0 ? config.keyed_fields_flagged : config.keyed_fields);
      texture = 102;
      break;
  }
  auto g = boss_generator(cx, row, fields, point);
  if (!g) return;
  g->texture_override = texture;
  g->distance_fade = type == 1 ? 0 : 1;
  // These are exactly the types that took the default case above, so the two conditions have to
  // change together.
  if (type > 3 || type == 0) {
    if (flag != 0) g->attached = 1;
  }
  // An anchor of 0 leaves the generator at the point. Otherwise the link's key is the anchor with
  // 0x50000000 set in it, so anchor 0x12 becomes 0x50000012.
  if (anchor != 0) g->position_link = {link::kPoolAnchor, 0xFFFF, std::int32_t(anchor | 0x50000000u), 0};
  const std::int32_t id = cx.particles.add_generator(*g);
  // Key 0 means unkeyed: the generator runs, but its id is not recorded and it can't be controlled
  // afterwards.
  if (key != 0) world.file_pieces[key] = std::uint32_t(id);
}

void control_keyed_generator(Effects& world, EffectCx& cx, std::uint32_t key, std::uint32_t action) {
  const auto it = world.file_pieces.find(key);
  if (it == world.file_pieces.end()) return;
  // The key can outlive its generator, so this may be null and the cases below check it. The
  // default case needs only the table entry.
  particle::Generator* g = live_generator(cx, it->second);
  switch (action) {
    case 2:
      if (g) g->state = particle::state::kFinishing;
      break;
    case 0:
    case 1:
    case 3:
      // The action is stored as the pause value itself: 0 resumes, while 1 and 3 remain distinct
      // nonzero values.
      if (g) g->paused = std::uint8_t(action);
      break;
    // Any other action only forgets the key. The generator itself is not touched, and later calls
    // with this key return early.
    default: world.file_pieces.erase(it); break;
  }
}

void push_explosion_sprites(EffectCx& cx, std::span<const ExplosionEntry> entries) {
  for (const ExplosionEntry& e : entries) {
    auto s = sprite_model(cx.files, "xeffect", "EFF_ex31les2", 0);
    // An entry whose sprite can't be made is skipped without stopping the rest.
    if (!s) continue;
    s->scale_x = s->scale_y = kSix;
    s->alpha = e.opacity;
    s->position = e.position;
    push_sprite(cx, *s, 0, kExplosionLayer);
  }
}

// Builds a model matrix from scale, angles and a point. A fixed quarter turn about x comes before
// the caller's angles, so zero angles still give a turned model. The order matters: scale, the
// fixed turn, x, y, z, then the point. The w of scale and angles is not read.
ps2f::Mat4 turned_model(const ps2f::Vec4& scale, const ps2f::Vec4& angles, const ps2f::Vec4& point) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m.rows[0].x = scale.x;
  m.rows[1].y = scale.y;
  m.rows[2].z = scale.z;
  m = ps2f::Mat4::rotate_x(m, kMinusHalfPi);
  m = ps2f::Mat4::rotate_x(m, angles.x);
  m = ps2f::Mat4::rotate_y(m, angles.y);
  m = ps2f::Mat4::rotate_z(m, angles.z);
  return ps2f::Mat4::translate(m, point);
}

BodyRampObject body_ramp_object(EffectCx& cx, battle::Ramp ramp) {
  // The ramp is moved to the heap and owned by the returned object. The model lookup is passed on
  // as it came, so whoever draws it must check whether it was found.
  return {std::make_unique<battle::Ramp>(std::move(ramp)), object_ref(cx.files, "xeffect", "OBJ_ex71body2")};
}

// Registers the handlers by name, each unpacking a flat word list into a call above. They all
// return an empty StartResult, even after starting something, so callers learn nothing of the
// outcome from it.
void add_starts(KindStarts& table) {
  table["boss_commands_a"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (call.world && pool) boss_commands_a(*call.world, *pool, cx, BossCommand::from_words(call.fixed));
    return StartResult{};
  };
  // The set number, the owner the host's key callback gave, then the command.
  table["boss_commands_b"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (!call.world || !pool || call.fixed.size() < 2) return StartResult{};
    std::vector<std::uint32_t> w(call.fixed);
    const std::uint32_t owner = w[1];
    // Taking out the owner closes the gap so that the rest matches from_words. The words {5, 9, x,
    // y, z, w} become command 5 at (x, y, z, w), with owner 9. The copy is needed because the call
    // is const.
    w.erase(w.begin() + 1);
    boss_commands_b(*call.world, *pool, cx, owner, BossCommand::from_words(w));
    return StartResult{};
  };
  // Type, flag, key, anchor, then the point's four words last.
  table["start_keyed_generator"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const std::span<const std::uint32_t> w(call.fixed);
    if (!call.world || w.size() < 8) return StartResult{};
    // The point is read from the end, so with eight words it is words 4 to 7, and in a longer list
    // any words between the anchor and the point are skipped.
    start_keyed_generator(*call.world, cx, w[0], w[1], w[2], w[3], vec(w, w.size() - 4));
    return StartResult{};
  };
  table["control_keyed_generator"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    // A missing action reads as 0, which resumes the generator.
    if (call.world) control_keyed_generator(*call.world, cx, word(call.fixed, 0), word(call.fixed, 1));
    return StartResult{};
  };
  // (position, opacity) entries of five words.
  table["push_explosion_sprites"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    std::vector<ExplosionEntry> entries;
    // Only whole entries are taken: twelve words give two entries and the last two words are
    // dropped.
    for (std::size_t k = 0; k + 5 <= call.fixed.size(); k += 5) entries.push_back({vec(call.fixed, k), call.fixed[k + 4]});
    push_explosion_sprites(cx, entries);
    return StartResult{};
  };
}

}  // namespace tovel::effect::boss
