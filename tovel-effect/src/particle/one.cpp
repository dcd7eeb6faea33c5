// A particle's start, its frame and whether it is seen.
#include "tovel/effect/particle/one.h"

#include <algorithm>
#include <array>

#include "last_answer.h"
#include "line.h"
#include "seen_each.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/quotients_each.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::particle {
namespace {

// Fully seen up to 3000 units from the eye, faded out by 5000, not even weighed from 7000.
constexpr std::uint32_t kFadeSpan = 0x44FA0000u, kFadeEnd = 0x459C4000u, kFadeCut = 0x45DAC000u;
constexpr std::uint16_t kDefaultLayer = 20;
// Particle sprites draw as the element pool's do: textured and blended.
constexpr std::uint16_t kSpriteOption = 84;
constexpr std::int16_t kFullAlpha = 2048;


// The alpha over 2048, bit for bit the console's division: a non-zero 16-bit integer has
// an exponent of at least 127, so the quotient by 2^11 is exact and only the exponent
// drops by 11.
std::uint32_t alpha_2048ths(std::int16_t alpha) {
  const std::uint32_t a = ps2f::from_i32(alpha);
  return a == 0 ? 0 : a - (11u << 23);
}

// A particle's own alpha, its factor times its alpha over 2048, and a roll in radians:
// neighbours born together mostly share them, so the last answers are kept.
std::uint32_t own_alpha(const Particle& p) {
  thread_local LastAnswer<std::uint32_t, std::uint32_t, std::int16_t> last;
  return last.of([&p] { return ps2f::mul(p.alpha_factor, alpha_2048ths(p.alpha)); }, p.alpha_factor, p.alpha);
}

std::uint32_t roll_radians(std::int16_t roll) {
  thread_local LastAnswer<std::uint32_t, std::int16_t> last;
  return last.of([roll] { return chara::world_angle_to_radians(roll); }, roll);
}

std::int8_t sign_extend(std::uint8_t v, int width) {
  const int shift = 8 - width;
  return std::int8_t(std::int8_t(std::uint8_t(v << shift)) >> shift);
}

template <class T>
const T* at(const std::vector<T>& list, std::int64_t i) {
  return i >= 0 && i < std::int64_t(list.size()) ? &list[std::size_t(i)] : nullptr;
}

// The particle row and palette row of a texture id: switched ids through the map, the
// others are their own row without a palette.
std::pair<std::int32_t, std::int32_t> texture_rows(const ParticleTables& t, std::int32_t texture) {
  const std::int64_t i = std::int64_t(texture) - t.first_texture;
  if (const auto* m = at(t.texture_map, i)) return *m;
  return {texture, 0};
}

void make_drawable(Particle& p, const ParticleTables& t, const EffectFiles& files, std::int32_t row) {
  const ParticleObject* o = at(t.objects, row);
  const bool present = o != nullptr && o->present;
  switch (p.kind) {
    case 0: {
      p.drawable = NoDrawable{};
      if (!present) break;
      const auto member = files.eff_member(o->file, std::int32_t(o->object));
      if (!member) break;
      EffectSprite s = make_sprite(files.blends, o->file, member->first, *member->second, kSpriteOption);
      s.alpha = 0;
      p.drawable = SpriteDrawable{s};
      break;
    }
    case 1:
      p.drawable = present ? ParticleDrawable{ClumpDrawable{o->file, o->object}} : ParticleDrawable{NoDrawable{}};
      break;
    case 2: {
      p.drawable = NoDrawable{};
      if (!present) break;
      auto pose = chara::Pose::make(files.file(o->file), o->object_name);
      if (pose) p.drawable = PosedDrawable{std::move(*pose), o->file, o->object, ps2f::Mat4::identity()};
      break;
    }
    default:
      break;
  }
}

std::uint16_t cell_count(const Particle& p) {
  const auto* s = std::get_if<SpriteDrawable>(&p.drawable);
  return s == nullptr ? 0 : s->sprite.cell_count;
}

// The wrapped world's window about the subject, made again only when it moves.
const Wrap& window(const ps2f::Vec4& subject, const ps2f::Vec4& bounds) {
  thread_local struct {
    bool valid = false;
    ps2f::Vec4 subject, bounds;
    Wrap wrap;
  } cache;
  if (!cache.valid || cache.subject != subject || cache.bounds != bounds)
    cache = {true, subject, bounds, Wrap::make(subject, bounds)};
  return cache.wrap;
}

// The drawn position: the particle's own plus its orbit, plus the generator's for a
// relative particle, at the image nearest the subject outside cut-scenes.
ps2f::Vec4 drawn_position(const Particle& p, const Generator* g, EffectHost& host, bool stream) {
  const ps2f::Vec4 subject = host.subject_position();
  const ps2f::Vec4 bounds = host.bounds();
  if (stream) {
    const ps2f::Vec4 at = ps2f::Vec4::add(p.position, p.offset);
    return g != nullptr && p.relative ? ps2f::Vec4::add(at, g->position) : at;
  }
  // The window reads x, y and z alone.
  ps2f::Vec4 at{ps2f::add(p.position.x, p.offset.x), ps2f::add(p.position.y, p.offset.y),
                ps2f::add(p.position.z, p.offset.z), 0};
  if (g != nullptr && p.relative)
    at = {ps2f::add(at.x, g->position.x), ps2f::add(at.y, g->position.y), ps2f::add(at.z, g->position.z), 0};
  return window(subject, bounds).into_view(at);
}

// A sprite's fields for this frame, and its draw record where it is seen.
void place_sprite(Particle& p, SpriteDrawable& s, const ps2f::Vec4& at, std::uint16_t layer, const Visibility& v,
                  ParticleCx& cx) {
  const auto place = [&p, &at, &v](EffectSprite& e) {
    e.rotation = roll_radians(p.roll);
    e.scale_x = p.scale.x;
    e.scale_y = p.scale.y;
    e.position = at;
    e.alpha = v.alpha;
  };
  if (v.visible) {
    // Made in its place in the list from the sprite as it stood, then placed: a copy of
    // fields just written would wait for each of those narrow stores.
    auto& d = std::get<SpriteDraw>(cx.draws.emplace_back(std::in_place_type<SpriteDraw>, s.sprite, p.frame, layer));
    place(d.sprite);
    if (p.palette.tag != 2) {
      d.sprite.palette_override = 1;
      d.sprite.override_file = p.palette.file;
      d.sprite.override_palette = p.palette.object;
    }
  }
  place(s.sprite);
}

void draw(Particle& p, const ps2f::Vec4& at, std::uint16_t layer, ParticleCx& cx, bool stream) {
  if (std::holds_alternative<NoDrawable>(p.drawable)) return;
  if (auto* s = std::get_if<SpriteDrawable>(&p.drawable)) {
    place_sprite(p, *s, at, layer, visibility(stream, p, at, cx), cx);
    return;
  }
  const ps2f::Mat4 m = ps2f::Mat4::from_srt_zyx(at, p.rotation, p.scale);
  if (const auto* c = std::get_if<ClumpDrawable>(&p.drawable)) {
    const Visibility v = visibility(stream, p, at, cx);
    if (!v.visible) return;
    std::optional<ClutSwap> swap;
    if (p.palette.tag == 1) swap = ClutSwap{p.palette.swap_object, p.palette.object};
    cx.draws.emplace_back(ClumpDraw{m, c->file, c->object, v.alpha, swap, layer, 0});
    return;
  }
  auto& posed = std::get<PosedDrawable>(p.drawable);
  if (!p.dead && posed.pose.advance(cx.files.file(posed.file))) p.dead = 1;
  const Visibility v = visibility(stream, p, at, cx);
  if (!v.visible) return;
  cx.draws.emplace_back(PosedDraw{posed.pose, posed.file, posed.object, m, v.alpha, {}, layer, 0});
}

}  // namespace

Particle free_particle() { return Particle{}; }

void start(Particle& p, const Generator* g, std::int16_t texture, std::uint8_t variation, std::uint8_t distance_fade,
           EffectHost& host, const EffectFiles& files, std::uint32_t& serial) {
  const ParticleTables& t = files.particle_tables;
  // 1. The generator it obeys.
  p.has_generator = g != nullptr ? 1 : 0;
  p.generator = g != nullptr ? g->id : 0;
  p.follows = g != nullptr && g->state != 0 ? 1 : 0;
  p.relative = g != nullptr ? g->relative : 0;
  p.visible = 1;
  p.distance_fade = distance_fade;
  p.group = 0;
  // 2 and 3. The texture's rows; a variation picks among consecutive ids unless the
  // row is a sheet that animates by itself.
  std::int32_t tex = texture;
  auto [row, pal] = texture_rows(t, tex);
  if (variation != 0) {
    const std::uint32_t m = host.random();
    const ParticleKind* k = at(t.particles, row);
    if (!(k != nullptr && k->kind == 0 && k->anim >= 2)) {
      tex += std::int32_t(m % variation);
      std::tie(row, pal) = texture_rows(t, tex);
    }
  }
  // 4. Kind and animation of the texture's row.
  const ParticleKind kind = at(t.particles, row) != nullptr ? t.particles[std::size_t(row)] : ParticleKind{};
  p.frame = 0;
  p.texture = std::int16_t(tex);
  p.kind = sign_extend(kind.kind & 7u, 3);
  p.anim = sign_extend(kind.anim & 15u, 4);
  p.dead = 0;
  p.fade = fade::kIn;
  p.palette = {};
  // 5. The drawable, and the palette the texture id swaps in.
  make_drawable(p, t, files, row);
  if (pal != 0) {
    const ParticleObject* own = at(t.objects, tex);
    if (own != nullptr && own->present) {
      const ParticleObject* swap = at(t.objects, pal);
      p.palette.file = own->file;
      p.palette.object = own->object;
      p.palette.tag = swap != nullptr && swap->present ? 1 : 0;
      if (swap != nullptr && swap->present) {
        p.palette.swap_file = swap->file;
        p.palette.swap_object = swap->object;
      }
    }
  }
  // 6. A sheet that plays by itself may start anywhere in it.
  if (kind.random_start != 0 && (kind.anim == 3 || (kind.kind == 0 && kind.anim != 0))) {
    const std::uint32_t r = host.random();
    const std::uint16_t n = cell_count(p);
    p.frame = std::holds_alternative<SpriteDrawable>(p.drawable) && n != 0 ? std::uint16_t(r % n) : 0;
  }
  // 7. The rest fresh; the caller places it and gives it its life.
  p.serial = serial++;
  p.velocity = p.rotation = p.offset = p.direction = {};
  p.scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  p.alpha_factor = ps2f::kOne;
  p.base_scale = ps2f::kOne;
  p.speed = 0;
  p.alpha = 0;
  const bool steps = g != nullptr && g->has_row();
  p.fade_up = steps ? g->row.fade_up : std::int16_t(512);
  p.fade_down = steps ? g->row.fade_down : std::int16_t(256);
  p.life = 1;
  p.age = p.frames = 0;
  p.spiral_height = p.spiral_radius = 0;
  p.orbit_angle = p.roll = 0;
  p.priority_flag = p.priority = 0;
}

namespace {

// Steps 1 and 2 of a frame: following and freeing. False when the slot is freed.
bool settle(Particle& p, const Generator* g) {
  // 1. A particle that follows its generator ends with it.
  if (g != nullptr && p.follows) {
    if (g->state == state::kKilled) {
      p.age = p.life;
      p.fade = fade::kGone;
    } else if (g->state == state::kFinishing) {
      if (p.fade == fade::kGone)
        p.age = p.life;
      else
        p.fade = fade::kOut;
    }
  }
  // 2. Gone, or dead since its last frame: the slot is freed.
  if (p.age >= p.life && p.fade == fade::kGone) p.dead = 1;
  if (p.dead) {
    p.texture = -1;
    p.drawable = NoDrawable{};
    return false;
  }
  return true;
}

// Step 3: the force fields of `g` on each particle, field by field.
void feel(std::span<Particle* const> ps, const Generator* g, ParticleCx& cx) {
  if (g == nullptr) return;
  for (const auto& ff : g->force_fields)
    if (ff) ff->apply_each(cx.files.volume, ps, g);
}

// Step 4: motion, lane by lane; w is 1, so its sum is never taken.
void advance(Particle& p) {
  p.position = {ps2f::add(p.position.x, p.velocity.x), ps2f::add(p.position.y, p.velocity.y),
                ps2f::add(p.position.z, p.velocity.z), ps2f::kOne};
}

// Steps 1 to 4 of a frame: following, freeing, force fields and motion. False when the
// slot is freed.
bool move(Particle& p, const Generator* g, ParticleCx& cx) {
  if (!settle(p, g)) return false;
  Particle* const one[] = {&p};
  feel(one, g, cx);
  advance(p);
  return true;
}

// 5. The layer.
std::uint16_t layer_of(const Particle& p) { return p.priority_flag != 0 ? p.priority : kDefaultLayer; }

// Steps 8 to 11: life, cells and fades.
void age(Particle& p) {
  // 8. Life.
  if (p.life != -1) {
    p.age = std::int16_t(p.age + 1);
    if (p.age >= p.life) {
      p.life = -1;
      p.fade = fade::kOut;
    }
  }
  // 9. Cells of a sheet that plays once (2) or loops (3).
  if (!p.dead && (p.anim == 2 || p.anim == 3) && std::holds_alternative<SpriteDrawable>(p.drawable)) {
    ++p.frame;
    if (p.frame >= cell_count(p)) {
      if (p.anim == 3)
        p.frame = 0;
      else
        p.dead = 1;
    }
  }
  // 10. Fades.
  if (p.fade == fade::kIn) {
    const int a = p.alpha + p.fade_up;
    p.alpha = std::int16_t(a);
    if (a > 2047) {
      p.alpha = kFullAlpha;
      p.fade = fade::kHeld;
    }
  } else if (p.fade == fade::kOut) {
    const int a = p.alpha - p.fade_down;
    p.alpha = std::int16_t(a);
    if (a <= 0) {
      p.alpha = 1;
      p.fade = fade::kGone;
    }
  }
  // 11.
  p.frames = std::int16_t(p.frames + 1);
}

// The sprite of lane k seen as visibility sees it, from the lanes' drawn position, view
// steps and fade.
void show_from_lanes(Particle& p, SpriteDrawable& s, const SeenOutputs& out, std::size_t k, ParticleCx& cx) {
  Visibility v{cx.seen->sees(out.step_x[k], out.step_y[k]), own_alpha(p)};
  if (p.distance_fade) {
    if (!out.near[k]) {
      v.visible = false;
    } else {
      v.visible = v.visible && !zero_exponent(out.fade[k]);
      v.alpha = ps2f::mul(v.alpha, out.fade[k]);
    }
  }
  p.visible = v.visible ? 1 : 0;
  place_sprite(p, s, {out.x[k], out.y[k], out.z[k], ps2f::kOne}, layer_of(p), v, cx);
}

// Up to kSeenLanes particles: each moves, then the sprites outside cut-scenes are placed
// and seen together in the lanes, then each is drawn, in slot order, and ages.
void step_group(std::span<Particle* const> ps, std::span<const Generator* const> gs, ParticleCx& cx, bool stream) {
  const std::size_t n = ps.size();
  std::array<bool, kSeenLanes> moved{}, laned{};
  // Particles are stepped apart from one another, so the fields of a generator that all
  // of them obey go over them field by field.
  std::array<Particle*, kSeenLanes> staying;
  std::size_t m = 0;
  bool shared = n > 0 && gs[0] != nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    moved[k] = settle(*ps[k], gs[k]);
    if (moved[k]) staying[m++] = ps[k];
    shared = shared && gs[k] == gs[0];
  }
  if (shared) {
    feel(std::span(staying.data(), m), gs[0], cx);
  } else {
    for (std::size_t k = 0; k < n; ++k)
      if (moved[k]) feel(std::span(&ps[k], 1), gs[k], cx);
  }
  // Kept from group to group rather than cleared: a lane that is not laned keeps the last
  // group's values, which only its own lane's results, never read, see.
  thread_local SeenInputs in;
  in.relative = false;
  bool any = false;
  // A laned sprite moves in the lanes too; the others move here.
  for (std::size_t k = 0; k < n; ++k) {
    Particle& p = *ps[k];
    laned[k] = moved[k] && !stream && std::holds_alternative<SpriteDrawable>(p.drawable);
    if (!laned[k]) {
      if (moved[k]) advance(p);
      continue;
    }
    any = true;
    const bool relative = gs[k] != nullptr && p.relative;
    in.relative = in.relative || relative;
    constexpr std::uint32_t kNothing = 0x80000000u;  // -0 leaves every sum as it was
    in.px[k] = p.position.x, in.py[k] = p.position.y, in.pz[k] = p.position.z;
    in.vx[k] = p.velocity.x, in.vy[k] = p.velocity.y, in.vz[k] = p.velocity.z;
    in.ox[k] = p.offset.x, in.oy[k] = p.offset.y, in.oz[k] = p.offset.z;
    in.gx[k] = relative ? gs[k]->position.x : kNothing;
    in.gy[k] = relative ? gs[k]->position.y : kNothing;
    in.gz[k] = relative ? gs[k]->position.z : kNothing;
  }
  thread_local SeenOutputs out;
  if (any) {
    const EffectView& view = cx.host.view();
    const ps2f::Vec4 subject = cx.host.subject_position(), bounds = cx.host.bounds();
    if (!cx.seen) cx.seen = ViewTest::make(subject, bounds, view.eye, view.target, kViewArc);
    seen_each(in, {window(subject, bounds), *cx.seen, view.fade_eye, cx.files.volume}, n, out);
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (!moved[k]) continue;
    Particle& p = *ps[k];
    if (laned[k] && out.taken[k]) {
      p.position = {out.moved_x[k], out.moved_y[k], out.moved_z[k], ps2f::kOne};
      show_from_lanes(p, std::get<SpriteDrawable>(p.drawable), out, k, cx);
    } else {
      if (laned[k]) advance(p);
      draw(p, drawn_position(p, gs[k], cx.host, stream), layer_of(p), cx, stream);
    }
    age(p);
  }
}

}  // namespace

void step(Particle& p, const Generator* g, ParticleCx& cx, bool stream) {
  if (!move(p, g, cx)) return;
  // 6 and 7. The draw record where it is seen.
  draw(p, drawn_position(p, g, cx.host, stream), layer_of(p), cx, stream);
  age(p);
}

void step_each(std::span<Particle* const> ps, std::span<const Generator* const> gs, ParticleCx& cx, bool stream) {
  if (ps.size() != gs.size()) fatal("step_each was given spans of different lengths");
  for (std::size_t i = 0; i < ps.size(); i += kSeenLanes) {
    const std::size_t n = std::min(kSeenLanes, ps.size() - i);
    step_group(ps.subspan(i, n), gs.subspan(i, n), cx, stream);
  }
}

Visibility visibility(bool stream, Particle& p, const ps2f::Vec4& drawn, ParticleCx& cx) {
  Visibility v{false, own_alpha(p)};
  if (stream) {
    v.visible = p.visible != 0;
    return v;
  }
  const EffectView& view = cx.host.view();
  if (!cx.seen)
    cx.seen = ViewTest::make(cx.host.subject_position(), cx.host.bounds(), view.eye, view.target, kViewArc);
  v.visible = cx.seen->contains(drawn);
  if (p.distance_fade) {
    // dot3 of the difference, its w lane never taken.
    const std::uint32_t dx = ps2f::sub(view.fade_eye.x, drawn.x), dy = ps2f::sub(view.fade_eye.y, drawn.y),
                        dz = ps2f::sub(view.fade_eye.z, drawn.z);
    const std::uint32_t squared = ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz));
    const std::uint32_t distance = libm::root(cx.files.volume, squared);
    if (!ps2f::lt(distance, kFadeCut)) {
      v.visible = false;
    } else {
      std::uint32_t f = ps2f::quotient(ps2f::sub(kFadeEnd, distance), kFadeSpan);
      if (ps2f::lt(f, 0)) f = 0;
      if (ps2f::lt(ps2f::kOne, f)) f = ps2f::kOne;
      v.visible = v.visible && !zero_exponent(f);
      v.alpha = ps2f::mul(v.alpha, f);
    }
  }
  p.visible = v.visible ? 1 : 0;
  return v;
}

}  // namespace tovel::effect::particle
