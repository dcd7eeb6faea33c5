// The scripted battle: its casts, hits and numbers by frame, and the hash of each frame.
#include "battle_script.h"
#include "fnv_hash.h"

#include <fmt/format.h>

#include <span>

#include "hit_scene.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/world.h"

namespace tovel::test {
namespace {

using effect::ClumpDraw;
using effect::DrawItem;
using effect::Effects;
using effect::Element;
using effect::FlyColour;
using effect::FlyGlyph;
using effect::FlyTexts;
using effect::HostRequest;
using effect::PosedDraw;
using effect::SpellCast;
using effect::SpriteDraw;

using test::Fnv;

// One scripted spell: `id` is the key later given to `find_cast`, and `first` is the frame on
// which it starts. An entry's position in `kCasts` is also its position in `released`.
struct Cast {
  std::uint32_t id;
  std::int32_t spell;
  std::uint32_t first, caster, target;
};
// Spell 197 is a tornado of element bit 2 (level 1), 229 one of bit 4 (level 1), 205 a
// summons of bit 3, 202 an upheaval of bit 2 (level 2: two rings of pillars).
constexpr std::array<Cast, 4> kCasts{
    {{1, 197, 0, 1, 2}, {2, 229, 20, 3, 4}, {4, 202, 30, 2, 3}, {3, 205, 40, 4, 1}}};

// Each kind picks one start call in `start_hit`. The slash and the impact use both `a` and `b`;
// the mark and the four flashes read only `a`, so their `b` is left 0.
enum class Hit { kMark, kSlash, kImpact, kCharaFlash, kFlash150, kFlash151, kFlash152 };
struct HitAt {
  std::uint32_t frame;
  Hit kind;
  std::uint32_t a, b;
};
// The whole table is scanned on every frame, so the entries need not be sorted. An entry fires
// only if the run reaches its frame: a run of 60 frames ends at frame 59 and tries the first
// seven.
constexpr std::array<HitAt, 10> kHits{{{5, Hit::kSlash, 1, 2},
                                        {12, Hit::kFlash150, 2, 0},
                                        {18, Hit::kMark, 3, 0},
                                        {25, Hit::kImpact, 4, 3},
                                        {33, Hit::kCharaFlash, 2, 0},
                                        {41, Hit::kSlash, 1, 2},
                                        {50, Hit::kFlash151, 4, 0},
                                        {62, Hit::kFlash152, 3, 0},
                                        {75, Hit::kSlash, 3, 4},
                                        {90, Hit::kImpact, 1, 2}}};

// Returns whether the effect reported a start, which is what `run.hits` counts.
bool start_hit(Effects& w, BattleHost& host, const HitAt& h) {
  const std::uint32_t mark[] = {h.a, 1, std::uint32_t(-1)};
  const std::uint32_t pair[] = {h.a, h.b};
  switch (h.kind) {
    case Hit::kMark:
      return w.start_hit_4(host, mark).started;
    case Hit::kSlash:
      return w.start_hit_6(host, pair).started;
    case Hit::kImpact:
      return w.start_hit(host, h.a, h.b, {}).started;
    case Hit::kCharaFlash:
      return w.start_hit_2(host, h.a, {}).started;
    case Hit::kFlash150:
      return w.start_hit_3(host, h.a, {}).started;
    case Hit::kFlash151:
      return w.start_hit_5(host, h.a, {}).started;
    case Hit::kFlash152:
      return w.start_hit_7(host, h.a, {}).started;
  }
  return false;
}

// Only live slots are hashed, so leftovers in an unused slot cannot change the result. The slot
// index goes in too, so the same element in another slot gives another input.
std::uint64_t elements_hash(const Effects& w) {
  Fnv h;
  for (std::size_t i = 0; i < w.elements.slots.size(); ++i) {
    const Element& e = w.elements.slots[i];
    if (e.live == 0) continue;
    h.u64(i);
    h.u16(std::uint16_t(e.effect_id));
    h.u16(std::uint16_t(e.age));
    h.u16(std::uint16_t(e.life));
    h.vec(e.position);
    h.vec(e.rotation);
    h.vec(e.scale);
    h.u32(e.alpha);
    h.byte(e.dead);
    h.byte(e.visible);
  }
  return h.value();
}

std::uint64_t particles_hash(const Effects& w) {
  Fnv h;
  for (std::size_t i = 0; i < w.particles.pool.size(); ++i) {
    const effect::particle::Particle& p = w.particles.pool[i];
    if (p.free()) continue;
    h.u64(i);
    h.u16(std::uint16_t(p.texture));
    h.vec(p.position);
    h.vec(p.velocity);
    h.u16(std::uint16_t(p.alpha));
    h.u16(std::uint16_t(p.age));
    h.byte(p.fade);
  }
  // The live list's size and the generator count are hashed apart from the pool, so a change in
  // either shows even when the particles match.
  h.u64(w.particles.live.size());
  h.u16(w.particles.generator_count);
  return h.value();
}

// The length goes first, which marks where one list ends when two share a hash. Each draw then
// adds its layer and a byte for its kind (0, 1 or 2), so that different kinds with equal fields
// stay distinct.
void hash_draws(Fnv& h, const std::vector<DrawItem>& list) {
  h.u64(list.size());
  for (const DrawItem& item : list) {
    h.u16(effect::layer_of(item));
    if (const auto* c = std::get_if<ClumpDraw>(&item)) {
      h.byte(0);
      h.mat(c->matrix);
      h.u32(c->object);
      h.u32(c->alpha);
    } else if (const auto* p = std::get_if<PosedDraw>(&item)) {
      h.byte(1);
      h.mat(p->matrix);
      h.u32(p->object);
      h.u32(p->alpha);
    } else if (const auto* s = std::get_if<SpriteDraw>(&item)) {
      h.byte(2);
      h.vec(s->sprite.position);
      h.u32(s->sprite.scale_x);
      h.u32(s->sprite.scale_y);
      h.u32(s->sprite.alpha);
      h.u16(s->cell);
    }
  }
}

std::uint64_t draws_hash(const Effects& w) {
  Fnv h;
  hash_draws(h, w.element_draws);
  hash_draws(h, w.particle_draws);
  return h.value();
}

std::uint64_t requests_hash(const Effects& w) {
  Fnv h;
  h.u64(w.requests.size());
  for (const HostRequest& r : w.requests)
    for (const std::uint32_t word : r.words) h.u32(word);
  return h.value();
}

std::uint64_t fly_hash(const Effects& w) {
  Fnv h;
  h.u64(w.fly_texts.size());
  for (const FlyGlyph& g : w.fly_style.glyphs) {
    // Signed values are hashed by bit pattern, so -1 goes in as 0xffffffff.
    for (const std::int32_t v : {g.red, g.green, g.blue, g.alpha, g.u_a, g.v_a, g.x_a, g.y_a, g.u_b, g.v_b, g.x_b, g.y_b})
      h.u32(std::uint32_t(v));
    h.byte(g.shadow);
  }
  return h.value();
}

std::uint64_t casts_hash(const Effects& w) {
  Fnv h;
  for (const SpellCast& c : w.tasks.spells) {
    h.u32(c.id);
    h.u32(std::uint32_t(c.spell));
    for (const std::uint32_t v : {c.frame, c.level, c.live, c.in_progress, c.finished, c.task_made}) h.u32(v);
  }
  return h.value();
}

}  // namespace

// Folds the parts in array order, so reordering them changes the value even when the parts
// themselves are the same.
std::uint64_t BattleFrame::whole() const {
  Fnv h;
  for (const std::uint64_t p : parts) h.u64(p);
  return h.value();
}

// Plays the script from frame 0 and records one `BattleFrame` per frame. Zero frames still loads
// the scene and font, but returns an empty record.
BattleRun run_battle(std::uint32_t frames) {
  const EffectGroup group = hit_group();
  const ArchiveRef archive = hit_archive();
  auto made = Effects::make(group.tables(), *archive, 0);
  if (!made) fatal("the battle scene does not load: " + made.error().display());
  Effects& w = *made;
  const auto font = effect::load_fly_font(*archive);
  if (!font) fatal("the battle scene's font does not load: " + font.error().display());
  BattleHost host;
  // The script's own element words, as the battle's skill rows would give them.
  w.tasks.tables.elements.assign(300, 0);
  // Each word has the bit of its element set: 0x04 is bit 2, 0x10 bit 4 and 0x08 bit 3. The 300
  // entries must cover every spell number in `kCasts`, the highest being 229.
  w.tasks.tables.elements[197] = 0x04;
  w.tasks.tables.elements[229] = 0x10;
  w.tasks.tables.elements[205] = 0x08;
  w.tasks.tables.elements[202] = 0x04;
  // From index 1 on, entry n holds 10 to the power n - 1, so index 3 gives 100.
  w.fly_strings.pow10 = {1, 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  const std::vector<FlyColour> colours(24, FlyColour{255, 255, 255, 128});

  BattleRun run;
  std::array<bool, kCasts.size()> released{};
  for (std::uint32_t n = 0; n < frames; ++n) {
    // 1. The battle's commands: the casts it keeps, then its hits and numbers.
    for (std::size_t k = 0; k < kCasts.size(); ++k) {
      const Cast& c = kCasts[k];
      // Checking `first` before any subtraction keeps the unsigned `n - c.first` from wrapping
      // round.
      if (n < c.first || released[k]) continue;
      if (n == c.first) {
        w.start_spell_2(host, c.id, c.spell, 0, 1, c.caster, 1, c.target);
        ++run.casts;
      }
      SpellCast* cast = w.tasks.find_cast(c.id);
      if (cast == nullptr) continue;
      // The cast's clock counts from its own start: spell 202 starts at frame 30, so at frame 45
      // it gets 15.
      cast->frame = n - c.first;
      cast->in_progress = 1;
      // `handled` counts successful calls, not spells, so one cast can add to it on many frames.
      if (w.start_spell(host, c.id)) ++run.handled;
      // The battle lets a finished cast go once its effect's frames are over.
      if (w.tasks.find_cast(c.id)->finished && n - c.first > 80) {
        w.release_owner(c.id);
        released[k] = true;
      }
    }
    for (const HitAt& h : kHits)
      if (h.frame == n && start_hit(w, host, h)) ++run.hits;
    // Numbers appear at frames 3, 9, 15 and so on; the twentieth and last comes at frame 117.
    if (n % 6 == 3 && run.numbers < 20) {
      // Damage in four colours over the four characters, one a miss.
      const std::int32_t value = run.numbers == 7 ? -1 : std::int32_t(37 * run.numbers * run.numbers + 5);
      const std::uint32_t args[] = {run.numbers % 4, std::uint32_t(value), 1, 1 + run.numbers % 4};
      w.fly_number(host, args);
      ++run.numbers;
    }
    // 2. The effect frame.
    w.update(host);
    w.update_particles(host);
    w.update_fly_texts(host, colours, false, false);
    // 3. The record, then the frame's requests are handed on and everything drawn.
    BattleFrame f;
    // The order must match `kBattlePartNames`, because `battle_line` pairs names and parts by
    // index. The requests have to be hashed before they are cleared below.
    f.parts = {elements_hash(w), particles_hash(w), draws_hash(w), requests_hash(w), fly_hash(w), casts_hash(w)};
    run.frames.push_back(f);
    w.requests.clear();
    // The layers are new each frame and are not recorded; the draw hash comes from the lists in
    // `w`, taken before these calls.
    desktop::Layers layers;
    w.draw_elements(layers, host.view());
    w.draw(layers, host.view());
    FlyTexts::draw(w.fly_style, *font, layers);
  }
  return run;
}

std::string battle_line(std::uint32_t n, const BattleFrame& frame) {
  std::string line = fmt::format("frame {} {:016x}", n, frame.whole());
  for (std::size_t i = 0; i < kBattleParts; ++i) {
    const std::uint64_t v = frame.parts[i];
    // Folds 64 bits to 32 by XOR of the two halves, to keep the line short: 0x0000000100000003
    // prints as 00000002. The whole-frame hash is printed in full.
    line += fmt::format(" {}={:08x}", kBattlePartNames[i], std::uint32_t(v ^ (v >> 32)));
  }
  return line;
}

}  // namespace tovel::test
