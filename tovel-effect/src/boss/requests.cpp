// Boss effect requests: the eruption's hit, the magic squares and their lights, the
// energy rings, growing models, ice blocks, deaths, boss parts and the collapsing flash.
#include "tovel/effect/boss/requests.h"

#include <array>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "floats.h"
#include "tovel/data/light.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/context.h"
#include "tovel/effect/dust.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle_model.h"

namespace tovel::effect::boss {
namespace {

using namespace floats;

// Turns a boss effect request, a kind with a list of raw words, into an entry of the effect pool,
// and starts the sounds, particle generators and dust that go with it. The dispatcher at the end
// picks words by position, hands them to the start function of that kind and returns what the
// pool's insert gave, or -1 when nothing was started. Entries that derive keys from their slot
// look the free slot up first, so nothing may be inserted between that lookup and their own
// insert. Floats travel as 32-bit patterns and are calculated through ps2f. The pool's steps then
// move and draw the entries frame by frame.
const log::Target kRequestLog{"tovel_effect::boss"};

// These are float bit patterns, not integers: 0x43AF0000 is 350.0 and 0x3D4CCCCD is 0.05. Plain
// integer arithmetic on them would give nonsense.
constexpr std::uint32_t kHeight350 = 0x43AF0000u, kHeight300 = 0x43960000u, kHeight180 = 0x43340000u,
                        kHeight280 = 0x438C0000u, kPi = 0x40490FDBu, kModelFade = 0x3D4CCCCDu;

struct Words {
  // A reference, so a reader must not outlive the request it was made from.
  const std::vector<std::uint32_t>& w;
  // A word past the end reads as zero, so a short request is filled out rather than read out of
  // bounds. With eight words, vec(6) gives word 6, word 7, 0, 0.
  std::uint32_t at(std::size_t k) const { return k < w.size() ? w[k] : 0; }
  ps2f::Vec4 vec(std::size_t k) const { return {at(k), at(k + 1), at(k + 2), at(k + 3)}; }
};

void sound(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t n) {
  push_request(cx, HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, n}});
}
void sound_with(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t n, std::uint32_t volume) {
  push_request(cx, HostRequest{{tag::kSoundAtWith, p.x, p.y, p.z, p.w, n, volume}});
}

// A generator that emits at a fixed point, its particles not fading with distance.
void add_at(EffectCx& cx, const BossGenerators& tables, std::uint32_t id, std::array<std::uint32_t, 4> fields,
            const ps2f::Vec4& point) {
  // A row id the tables do not hold gives no generator, and the call then does nothing. Unnamed
  // entries of the four force-field ids are zero.
  auto g = particle::Generator::from_boss_row(tables, cx, id, fields);
  if (!g) return;
  g->position = point;
  g->distance_fade = 0;
  (void)cx.particles.add_generator(*g);
}

ps2f::Vec4 plus_xyz(const ps2f::Vec4& p, const ps2f::Vec4& d) {
  // The sum keeps the w of the point and ignores that of the offset. Offsets here carry w = 1.0,
  // which would otherwise turn a point's 1.0 into 2.0.
  return {ps2f::add(p.x, d.x), ps2f::add(p.y, d.y), ps2f::add(p.z, d.z), p.w};
}

// Said once per kind for the whole run: the boss records these kinds need are not in.
void say_request_not_built(std::uint8_t kind) {
  static std::mutex lock;
  static std::set<std::uint8_t> said;
  // The set is shared by all callers, so the test and the insert happen under one lock. insert
  // reports true just the first time a kind goes in, which is what limits the message.
  const std::scoped_lock hold(lock);
  if (said.insert(kind).second) kRequestLog.debug("boss effect request {} is not built yet", kind);
}

// A request that replaces the final boss's object of an id first takes the old one away.
void remove_objects(BossFxPool& pool, std::uint32_t id) {
  for (BossFx& e : pool.entries) {
    const std::uint8_t k = e.kind();
    // The kind tested here is that of the stored payload, not the request kind the dispatcher
    // switches on. Resetting the payload frees the entry at once, without waiting for the next
    // pass of the steps.
    if (k >= fx_kind::kVolley && k <= 13 && e.object_id() == id) e.payload.reset();
  }
}

// A part request takes the place of every part of its id.
void remove_parts(BossFxPool& pool, std::uint32_t id) {
  for (BossFx& e : pool.entries)
    if (e.kind() == fx_kind::kPart && e.object_id() == id) e.payload.reset();
}

// The slot the next entry takes: a part's node points are kept apart by it.
std::optional<std::size_t> next_slot(BossFxPool& pool) {
  // The pool gets its entries on first use, and a free slot can be found only once they exist. The
  // slot is not reserved, so the caller has to insert before anything else does.
  if (pool.entries.empty()) pool.entries.resize(BossFxPool::kEntries);
  return pool.first_free();
}

// The odd requests of the final boss's objects start a look for an object the battle
// keeps: it holds no state of its own and the mirroring draws it.
template <class Fx>
Fx mirror_of(std::uint8_t kind, Fx fx) {
  // Clearing own is what stops the steps from running the object: they report such an entry alive
  // without touching it. The object was already started when it arrives here, so whatever starting
  // it did has happened for odd kinds too.
  if (kind % 2 == 1) {
    fx.own = false;
    fx.state.reset();
  }
  return fx;
}

}  // namespace

std::optional<EffectSprite> particle_file_model(EffectCx& cx, std::string_view member) {
  return sprite_model(cx.files, "particle", member, 84);
}

std::string energy_ring_clut(std::uint32_t code) {
  // Code 3 gives CLT_x000, and higher codes count from there: 5 gives CLT_x000c2.
  return code == 3 ? std::string("CLT_x000") : fmt::format("CLT_x000c{}", code - 3);
}

std::uint32_t float_to_u32_by_volume(std::uint32_t value, std::uint8_t volume) {
  const float f = std::bit_cast<float>(value);
  if (volume <= 1) {
    // Written as a negated test so that NaN lands here too, along with negatives and fractions
    // below one. All of them give 0.
    if (!(f >= 1.0f)) return 0;
    if (f > 4294967295.0f) return 0xFFFFFFFFu;
    return std::uint32_t(f);
  }
  // The console converted through a signed word: above 2^31 it took 2^31 off first and
  // set the top bit afterwards.
  constexpr float kTop = 2147483648.0f;
  // Below 2^31 the signed conversion is enough. Its result is only reinterpreted, so the bits of a
  // negative number pass through as a large unsigned one.
  if (f < kTop) return std::uint32_t(std::int32_t(ps2f::to_i32(value)));
  // For 3000000000.0 the subtraction leaves 852516352, which fits a signed word, and the top bit
  // adds the 2147483648 back.
  return std::uint32_t(ps2f::to_i32(std::bit_cast<std::uint32_t>(f - kTop))) | 0x80000000u;
}

std::optional<BossModelNames> particle_model_names(std::uint8_t code) {
  const ParticleModelNames n = effect::particle_model_names(code);
  // An empty object name marks a code without a model, and callers have to be ready for no result.
  if (n.object.empty()) return std::nullopt;
  // These code ranges choose the file the names are looked up in. Code 176, used by the flash
  // burst's model, lies in 175 to 181 and so comes from xeffect.
  const bool recoloured = (code >= 161 && code <= 167) || (code >= 175 && code <= 181) || (code >= 190 && code <= 203);
  return BossModelNames{n.object, n.base_clut, n.variant_clut, recoloured ? "xeffect" : "particle"};
}

fx::GrowingModel resolve_particle_model(const EffectFiles& files, std::uint8_t code) {
  // A failed lookup returns this model with found not set here. Callers still fill in place and
  // timing, and the entry then runs its course without being drawn.
  fx::GrowingModel m;
  const auto names = particle_model_names(code);
  if (!names) return m;
  const auto file = files.find(names->file);
  if (!file) return m;
  const desktop::QrsFile& qrs = files.file(*file);
  if (const auto object = qrs.object_index(names->object)) {
    m.found = true;
    m.file = *file;
    m.object = *object;
  }
  // The palette swap needs both the base and the variant in the file. If either is missing the
  // model keeps its own palette, which is better than pairing one index with nothing.
  const auto base = names->base_clut.empty() ? std::nullopt : qrs.object_index(names->base_clut);
  const auto variant = base ? qrs.object_index(names->variant_clut) : std::nullopt;
  if (base && variant) m.swap = ClutSwap{std::uint32_t(*base), std::uint32_t(*variant)};
  return m;
}

void start_generator_burst(EffectCx& cx, const BossGenerators& tables, const ps2f::Vec4& p) {
  struct Piece {
    std::uint32_t row;
    std::array<std::uint32_t, 3> items;
    std::size_t item_count;
    std::optional<std::uint32_t> change;
    bool reset;
  };
  // Each height change adds to the last; the fourth starts again from the ground.
  static constexpr Piece kPieces[] = {{2, {2}, 1, kHundred, false},   {2, {2}, 1, kSeventy, false},
                                      {3, {2}, 1, std::nullopt, false}, {4, {3, 2}, 2, std::nullopt, true},
                                      {7, {6, 7, 8}, 3, kNinety, false}};
  // The height runs from piece to piece. From z = 50 the five pieces stand at 150, 220, 220, 0 and
  // 90: the third has no change of its own, and the fourth drops the start height as well.
  std::uint32_t height = p.z;
  for (const Piece& piece : kPieces) {
    if (piece.reset) height = 0;
    if (piece.change) height = ps2f::add(height, *piece.change);
    std::array<std::uint32_t, 4> fields{};
    // Ids are the first address of the burst smoke table plus 32 bytes a field row, or 56 bytes a
    // generator row below. They must match the addresses the tables were entered under, or the
    // lookup finds nothing.
    for (std::size_t k = 0; k < piece.item_count; ++k) fields[k] = 0x5EFD00u + 32u * piece.items[k];
    auto g = particle::Generator::from_boss_row(tables, cx, 0x5EF9F0u + 56u * piece.row, fields);
    // The height has been updated before this test, so a missing row leaves the later pieces at
    // their right heights.
    if (!g) continue;
    g->position = {p.x, p.y, height, p.w};
    (void)cx.particles.add_generator(*g);
  }
  for (int k = 0; k < 10; ++k) {
    // Ten puffs leave the same point, each turned by its own draw from the battle's random
    // numbers. Changing the count shifts the draws that come after.
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), battle_angle(cx.host.battle_random()));
    (void)dust::start_at(cx, p, turn, kFifty, kTwoHalf, kFive, 30, 109);
  }
}

fx::Model start_eruption_hit(EffectCx& cx, const BossGenerators& tables, const ps2f::Vec4& position,
                             std::uint32_t scale) {
  for (const std::uint32_t n : {36u, 68u, 56u}) sound_with(cx, position, n, 60);
  // The model is returned, not inserted, so the caller decides which pool takes it. The scale is
  // kept as given; the step multiplies it by five when it draws.
  fx::Model m{posed_object(cx.files, "xeffect", "ANM_ex31lhit"), position, {0, 0, 0, ps2f::kOne}, scale};
  if (auto g = particle::Generator::from_boss_row(tables, cx, 0x5EEA30, {0x5EEA70, 0x5EEA90, 0, 0})) {
    g->position = position;
    g->position_offset = {0, 0, 0, ps2f::kOne};
    g->texture_override = 158;
    (void)cx.particles.add_generator(*g);
  }
  return m;
}

std::int32_t start_light(BossFxPool& pool, const ps2f::Vec4& position, std::uint8_t type, std::int32_t life,
                         std::int32_t delay) {
  fx::RingLight l;
  l.position = position;
  // Type 0 hangs its light higher than the others. The offset is kept because the step turns it
  // afresh about the centre each frame instead of moving the last position, so no error builds up.
  l.offset = {0, kTwoHundred, type == 0 ? kHeight300 : kTwoHundred, ps2f::kOne};
  l.centre = position;
  l.light_position = plus_xyz(position, l.offset);
  l.rotation = {0, 0, 0, ps2f::kOne};
  l.colour = light::colour_from_word(1, ps2f::kOne);
  l.life = life;
  // Life starts to count only when the delay is over. With delay 10 and life 80 the light becomes
  // visible on the tenth step and then runs 81 more, as a life of zero still counts as alive.
  l.delay = delay;
  l.type = type;
  return pool.insert(1, std::move(l));
}

std::int32_t start_magic_square(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables,
                                const ps2f::Vec4& position, std::uint32_t type) {
  struct Row {
    std::uint32_t row;
    std::array<std::uint32_t, 4> fields;
  };
  std::vector<Row> rows;
  std::int32_t life = 80;
  ps2f::Vec4 at = position;
  switch (type) {
    case 0:
      sound(cx, position, 228);
      rows = {{0, {0x5F0120, 0x5F02A0}}, {1, {0x5F0160}}, {7, {0x5F0260, 0x5F0140}}};
      break;
    case 1: {
      // The host's value chooses between two sounds for this square: 4 to 8 inclusive takes sound
      // 68, anything else takes 41 at a set volume.
      const std::uint32_t v = cx.host.host_value();
      if (v >= 4 && v <= 8)
        sound(cx, position, 68);
      else
        sound_with(cx, position, 41, 57);
      rows = {{2, {0x5F0180, 0x5F01A0}}};
      // Only the generators use this raised point. The ring light below is still started from the
      // position as requested.
      at.z = kHeight350;  // the square's own light sits above the field
      life = 60;
      break;
    }
    case 2:
      sound_with(cx, position, 35, 48);
      rows = {{6, {0x5F0220, 0x5F0200}}, {5, {0x5F01E0, 0x5F0260, 0x5F0240}}};
      break;
    // An unknown type leaves before any sound, generator or light has been started.
    default: return -1;
  }
  for (const Row& r : rows) add_at(cx, tables, 0x5EFF60u + 56u * r.row, r.fields, at);
  return start_light(pool, position, std::uint8_t(type), life, 10);
}

std::int32_t start_energy_ring(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables,
                               const ps2f::Vec4& position, std::uint32_t selector, std::uint32_t sink,
                               std::uint32_t radius, std::uint32_t end_radius, std::int32_t count, std::int32_t life,
                               std::uint32_t clut_code) {
  // 1. The ring's palette by its code: 3 names the plain one.
  const ObjectRef palette = object_ref(cx.files, "particle", energy_ring_clut(clut_code));
  // 2. Each item's anchor key is kept apart by the slot the ring will take.
  if (pool.entries.empty()) pool.entries.resize(BossFxPool::kEntries);
  const auto slot = pool.first_free();
  // Slot 3 gives keys from 768, so its item 2 has key 770. Rings in different slots keep separate
  // keys while a ring has no more than 256 items. A full pool uses a base of its own.
  const std::uint32_t base = slot ? std::uint32_t(256 * *slot) : 0x40000u;
  std::array<std::uint32_t, 4> fields{};
  // The selector picks how the lights drift: exactly 1.0, any other non-zero value, zero.
  if (selector == ps2f::kOne)
    fields = {0x5F05E0, 0x5F0600};
  else if ((selector & ps2f::detail::kMagnitude) != 0)
    fields = {0x5F05C0, 0x5F05E0};
  else
    fields = {0x5F05E0};
  fx::EnergyRing ring;
  ring.sink = sink;
  ring.radius = radius;
  ring.end_radius = end_radius;
  ring.life = life;
  // 3. The items, alternating sides of the centre, coming in pairs ten frames apart.
  for (std::int32_t i = 0; i < count; ++i) {
    fx::RingItem item;
    item.model = particle_file_model(cx, "EFF_x000");
    // Without the palette the sprite keeps its own colours; without the sprite the item still
    // moves and carries its generator.
    if (item.model && palette.found) {
      item.model->palette_override = 1;
      item.model->override_file = palette.file;
      item.model->override_palette = std::uint32_t(palette.object);
    }
    item.angle = (i % 2) != 0 ? kPi : 0;
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), item.angle);
    item.position = plus_xyz(position, ps2f::Mat4::apply(turn, {radius, 0, 0, ps2f::kOne}));
    // The generator is built now but held back in the item. The step adds it to the particles when
    // the item's delay is over, so nothing is emitted early.
    item.waiting = particle::Generator::from_boss_row(tables, cx, 0x5F0580, fields);
    item.anchor = base + std::uint32_t(i);
    // The link makes the generator follow the point stored under the item's anchor key, which the
    // ring's step rewrites as the item circles.
    if (item.waiting) item.waiting->position_link = {link::kPoolAnchor, 0xFFFF, std::int32_t(item.anchor), 0};
    item.centre = position;
    // Integer division pairs the items: 0 and 1 wait 0, 2 and 3 wait 10, 4 and 5 wait 20. Two that
    // start together stay on opposite sides, since they turn at the same rate.
    item.delay = (i / 2) * 10;
    item.radius = radius;
    item.life = life;
    ring.items.push_back(std::move(item));
  }
  return pool.insert(1, std::move(ring));
}

std::int32_t start_ice_block(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables,
                             const ps2f::Vec4& position, std::uint32_t scale) {
  (void)cx.host.battle_random();  // drawn and dropped, as the console's block did
  fx::IceBlock b;
  b.model = object_ref(cx.files, "particle", "CMP_x201d");
  if (auto g = particle::Generator::from_boss_row(tables, cx, 0x5F02C0, {0x5F0300, 0x5F0320, 0x5F0340, 0})) {
    g->position = {position.x, position.y, kHeight180, position.w};
    g->position_offset = {position.x, position.y, kHeight280, position.w};
    b.generator_id = cx.particles.add_generator(*g);
    // The id means something only with this flag set, so the step checks the flag before it ends
    // the generator.
    b.generator_started = 1;
  }
  b.position = position;
  b.scale = scale;
  return pool.insert(1, std::move(b));
}

std::int32_t request(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables, const BossFxRequest& r) {
  // The layout of the words differs from kind to kind. Words are raw: counts are cast to signed,
  // and model codes keep just their low byte.
  const Words w{r.words};
  switch (r.kind) {
    case 0: return pool.insert(1, start_eruption_hit(cx, tables, w.vec(1), w.at(0)));
    case 1: return start_magic_square(pool, cx, tables, w.vec(1), w.at(0));
    case 2:
      return start_energy_ring(pool, cx, tables, w.vec(6), w.at(10), w.at(0), w.at(1), w.at(2),
                               std::int32_t(w.at(3)), std::int32_t(w.at(4)), w.at(5));
    case 3: {
      fx::GrowingModel m = resolve_particle_model(cx.files, std::uint8_t(w.at(0)));
      m.position = w.vec(1);
      m.rotation = w.vec(5);
      m.scale = w.vec(9);
      m.growth_value = w.at(13);
      // Mode 1 spreads the single growth value of word 13 over all three axes at each step. Kind 9
      // below sends a growth vector and its own fade step instead.
      m.mode = 1;
      m.alpha = ps2f::kOne;
      m.fade_step = kModelFade;
      m.fading = 1;
      return pool.insert(1, std::move(m));
    }
    case 4: return start_ice_block(pool, cx, tables, w.vec(1), w.at(0));
    // State 1 is the first stage of the death sequence; any state outside its four stages would be
    // taken for the closing wait.
    case 5: return pool.insert(1, fx::Death{0, w.vec(0), 1, std::nullopt});
    case 9: {
      fx::GrowingModel m = resolve_particle_model(cx.files, std::uint8_t(w.at(0)));
      m.fade_step = w.at(1);
      m.position = w.vec(2);
      m.rotation = w.vec(6);
      m.scale = w.vec(10);
      m.growth = w.vec(14);
      m.alpha = ps2f::kOne;
      return pool.insert(1, std::move(m));
    }
    case 10: {
      // The old parts go before the slot is looked up, so a replacement can take the place it has
      // just freed even in a full pool.
      remove_parts(pool, w.at(1));
      const auto slot = next_slot(pool);
      if (!slot) return -1;
      return pool.insert(1, fx::Part{w.at(1), false,
                                     new_part(cx, std::int32_t(*slot), w.at(1), std::uint8_t(w.at(0)), w.at(2))});
    }
    case 11: {
      const auto slot = next_slot(pool);
      if (!slot) return -1;
      BossEffectPart part = new_part_boxed(cx, std::int32_t(*slot), std::uint8_t(w.at(0)), w.at(1),
                                           Path{w.vec(2), w.vec(6), w.vec(10), w.vec(14)});
      // Braced initialisers are evaluated from left to right, so the id is read before the part is
      // moved away.
      return pool.insert(1, fx::Part{part.id, true, std::move(part)});
    }
    case 12:
    case 13: {
      // The volley's shots take their keys from the slot it is about to fill.
      if (r.kind == 12) remove_objects(pool, w.at(0));
      const auto slot = next_slot(pool);
      if (!slot) return -1;
      return pool.insert(1, mirror_of(r.kind, zenthra::start_volley(cx, tables, std::uint32_t(*slot), w.at(0),
                                                                   std::int32_t(w.at(1)))));
    }
    case 14:
    case 15:
      if (r.kind == 14) remove_objects(pool, w.at(0));
      return pool.insert(1, mirror_of(r.kind, zenthra::start_thunder(cx, w.at(0))));
    case 16:
    case 17:
      if (r.kind == 16) remove_objects(pool, w.at(0));
      return pool.insert(1, mirror_of(r.kind, zenthra::start_ball(cx, w.at(0))));
    case 18:
    case 19:
      if (r.kind == 18) remove_objects(pool, w.at(0));
      return pool.insert(1, mirror_of(r.kind, zenthra::start_hell(cx, w.at(0))));
    case 21: return pool.insert(1, fx::FlashBurst::make(cx, w.vec(0)));
    default:
      // Kinds 6 to 8 (simulations), 20 and 22 (the body object) start records whose steps
      // are the boss code's own, not in yet.
      say_request_not_built(r.kind);
      return -1;
  }
}

}  // namespace tovel::effect::boss
