// Generators: building them, the per-frame pass that runs and emits, and one emission.
#include "tovel/effect/particle/generator.h"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "line.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::particle {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t k30 = 0x41F00000u, k100 = 0x42C80000u, k16128 = 0x467C0000u;
constexpr std::size_t kPolyhedronPoints = 42;


// b less a draw's share (0 to 100 percent) of its variation fraction f.
std::uint32_t vary(std::uint32_t b, std::uint32_t f, std::uint32_t q) {
  const std::uint32_t pct = ps2f::from_i32(std::int32_t(q % 101));
  return ps2f::sub(b, ps2f::div(ps2f::mul(pct, ps2f::mul(b, f)), k100));
}

Vec4 with_w1(Vec4 v) {
  v.w = ps2f::kOne;
  return v;
}

// A direction from an elevation and an azimuth (16-bit angles).
Vec4 direction_of(std::int32_t elevation, std::int32_t azimuth) {
  const std::uint32_t a1 = radians(elevation), a2 = radians(azimuth);
  const std::uint32_t c1 = libm::cosf(a1);
  return {ps2f::mul(c1, libm::sinf(a2)), ps2f::neg(ps2f::mul(c1, libm::cosf(a2))), libm::sinf(a1), 0};
}

// The turn that lays a particle along a direction: x from the squared ground length.
Vec4 direction_angles(const Vec4& d) {
  const std::uint32_t ground = ps2f::add(ps2f::mul(d.x, d.x), ps2f::mul(d.y, d.y));
  return {ps2f::neg(libm::atan2f(d.z, ground)), 0, libm::atan2f(d.x, ps2f::neg(d.y)), ps2f::kOne};
}

std::int16_t saturate16(std::int32_t v) { return std::int16_t(std::clamp<std::int32_t>(v, -32768, 32767)); }

// How many burst draws a count asks for (k = 0, 1, ... while k < count), or none when the
// count is beyond what the console's counter could ever reach.
std::optional<std::int64_t> burst_size(std::uint32_t count) {
  if (!ps2f::lt(0, count)) return 0;
  if (!ps2f::lt(count, 0x4B800000u)) return std::nullopt;  // 2^24: counting would never end
  std::int64_t n = ps2f::to_i32(count);
  if (ps2f::lt(ps2f::from_i32(std::int32_t(n)), count)) ++n;
  return n;
}

}  // namespace

Mat4 line_matrix(const Vec4& u) {
  const Vec4 a = direction_angles(u);
  return Mat4::rotate_z(Mat4::rotate_x(Mat4::identity(), a.x), a.z);
}

Generator Generator::from_row(const GeneratorRow* row, const std::array<std::optional<ForceField>, 4>& overrides,
                              const std::vector<ForceField>& table, std::int32_t& next_id) {
  Generator g;
  if (row == nullptr) {
    // 1. The default generator: it never emits by itself and never ages out.
    g.row = {};
    g.row.random_roll = 2;
    g.rate = 0;
    g.accumulator = ps2f::kOne;
    g.reference = ~0ull;
    g.max_age = g.life = -999;
  } else {
    // 2. A rate below one a frame still emits on the first frame.
    g.row = *row;
    g.reference = row->reference;
    g.rate = ps2f::div(row->count, k30);
    g.accumulator = ps2f::lt(g.rate, ps2f::kOne) ? ps2f::sub(ps2f::kOne, g.rate) : 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint16_t at = row->force_field_rows[k];
      if (overrides[k])
        g.force_fields[k] = overrides[k];
      else if ((at & kNoForceField) == 0 && at < table.size())
        g.force_fields[k] = table[at];
    }
    g.max_age = row->max_age;
    g.life = row->life;
    g.attached = row->attached;
    g.relative = row->relative;
  }
  // 3. Always.
  g.position = g.target = g.position_offset = g.target_offset = kUnitW;
  g.id = next_id++;
  return g;
}

Particles Particles::make(std::size_t pool_size, bool stream, const ParticleTables& tables) {
  Particles p;
  p.pool.assign(pool_size, free_particle());
  p.stream = stream ? 1 : 0;
  p.start_statics(tables);
  return p;
}

void Particles::start_statics(const ParticleTables& t) {
  // Photon B carries its fields only in cut-scenes, where the hit sparks use it.
  using Fields = std::array<std::optional<ForceField>, 4>;
  const Fields photon_b = stream ? Fields{t.photon[0], t.photon[1], std::nullopt, std::nullopt} : Fields{};
  const std::array<Fields, 4> fields = {
      Fields{t.smoke[0], t.smoke[1], t.smoke[2], std::nullopt},
      Fields{t.smoke[0], t.smoke[1], t.smoke[3], std::nullopt},
      Fields{t.photon[0], t.photon[1], std::nullopt, std::nullopt},
      photon_b,
  };
  for (std::size_t k = 0; k < 4; ++k) {
    Generator g = Generator::from_row(nullptr, {}, t.force_fields, next_generator_id);
    // A generator without a row takes no overrides; the statics carry theirs directly.
    g.force_fields = fields[k];
    static_ids[k] = {1, g.id};
    statics.push_back(std::move(g));
  }
}

std::int32_t Particles::add_generator(const Generator& g) {
  added.push_back(g);
  live.push_back(g);
  ++generator_count;
  return g.id;
}

Generator* Particles::find_generator(std::int32_t id) {
  for (auto* list : {&live, &statics, &retired})
    for (Generator& g : *list)
      if (g.id == id) return &g;
  return nullptr;
}

std::optional<std::size_t> Particles::free_slot() {
  const bool back = search_back != 0;
  search_back ^= 1u;
  if (known_full) return std::nullopt;
  const std::size_t n = pool.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = back ? n - 1 - k : k;
    if (pool[i].free()) return i;
  }
  known_full = true;
  return std::nullopt;
}

void Particles::free_all() {
  pool.assign(pool.size(), free_particle());
  particle_count = 0;
  known_full = false;
}

void Particles::update(ParticleCx& cx) {
  // 1. Only this frame's additions are kept as added.
  added.clear();
  // 2. Generators in start order; a removed one is not followed by a step of the index.
  for (std::size_t i = 0; i < live.size();) {
    run_generator(i, cx);
    Generator& g = live[i];
    if (!g.remove) {
      ++i;
      continue;
    }
    const std::int32_t id = g.id;
    const bool referred = std::ranges::any_of(
        pool, [id](const Particle& p) { return !p.free() && p.has_generator && p.generator == id; });
    const bool kept = std::ranges::any_of(retired, [id](const Generator& r) { return r.id == id; });
    if (referred && !kept) retired.push_back(g);
    live.erase(live.begin() + std::ptrdiff_t(i));
    --generator_count;
  }
  // 3. Particles in slot order, each with the generator it obeys, a few at a time so
  // that their sums are worked out side by side.
  constexpr std::size_t kAtOnce = 8;
  std::array<Particle*, kAtOnce> group;
  std::array<Generator*, kAtOnce> owners;
  std::array<const Generator*, kAtOnce> obeyed;
  std::size_t n = 0;
  const auto step_group = [&] {
    step_each(std::span(group.data(), n), std::span(obeyed.data(), n), cx, stream != 0);
    for (std::size_t k = 0; k < n; ++k) {
      if (!group[k]->free()) continue;
      known_full = false;
      if (owners[k] != nullptr) --owners[k]->live_particles;
      --particle_count;
    }
    n = 0;
  };
  // The lists stay as they are while the particles step, so a generator found once is
  // the one for every particle of its id; neighbours mostly share one.
  std::int32_t found_id = 0;
  Generator* found = nullptr;
  bool any_found = false;
  for (Particle& p : pool) {
    if (p.free()) continue;
    if (p.has_generator && (!any_found || p.generator != found_id)) {
      found_id = p.generator;
      found = find_generator(found_id);
      any_found = true;
    }
    Generator* g = p.has_generator ? found : nullptr;
    group[n] = &p;
    owners[n] = g;
    obeyed[n] = g;
    if (++n == kAtOnce) step_group();
  }
  step_group();
  // 4. Retired generators stay only while a particle still obeys them.
  std::erase_if(retired, [this](const Generator& r) {
    return std::ranges::none_of(
        pool, [&r](const Particle& p) { return !p.free() && p.has_generator && p.generator == r.id; });
  });
}

void Particles::run_generator(std::size_t i, ParticleCx& cx) {
  Generator& g = live[i];
  // 1. A paused group holds everything but the removal.
  if (group_pause == 1 && g.group != 0) return;
  // 2. Links, 3. the emission frame.
  if (g.attached == 1) {
    if (g.rotation_link.set()) g.rotation = cx.elements.resolve_link(cx.host, g.rotation_link);
    if (g.position_link.set())
      g.position = with_w1(Vec4::add(cx.elements.resolve_link(cx.host, g.position_link), g.position_offset));
    if (g.target_link.set())
      g.target = with_w1(Vec4::add(cx.elements.resolve_link(cx.host, g.target_link), g.target_offset));
  }
  g.matrix = Mat4::rotate_zyx(Mat4::identity(), g.rotation);
  // 4.
  if (g.paused) return;
  // 5. The condition; a generator that may no longer emit is removed once its last
  // particle is gone.
  bool emits = g.state < state::kFinishing;
  if (emits && g.condition.kind != -1) {
    std::uint32_t v = 0;
    const GeneratorCondition& c = g.condition;
    if (c.kind == 0) {
      v = cx.host.chara_value_of(c.kind, c.code, c.index);
    } else if (c.kind == 1) {
      if (c.slot > 3) fatal(fmt::format("generator condition slot {} is past the four condition words", c.slot));
      v = cx.elements.at(c.element).words[2 + c.slot];
    } else if (c.kind == 2) {
      v = cx.elements.at(c.element).work[1];
    }
    if (v == 0) {
      g.state = state::kFinishing;
      emits = false;
    }
  }
  // 6. Emission, unless the generator's lifetime is over.
  if (emits && g.max_age != -1 && g.max_age <= g.age) {
    g.state = state::kFinishing;
    emits = false;
  }
  if (!emits) {
    if (g.live_particles < 1) g.remove = 1;
  } else {
    const std::int32_t c0 = ps2f::to_i32(g.accumulator);
    g.accumulator = ps2f::add(g.accumulator, g.rate);
    const std::int32_t c1 = ps2f::to_i32(g.accumulator);
    if (!g.has_row() || g.row.emission == 0) {
      emit_count(i, std::int64_t(c1) - c0, cx);
    } else if (g.row.emission == 1) {
      emit_count(i, 1, cx);
    } else if (g.row.emission == 2 && g.emitted == 0) {
      const auto n = burst_size(g.row.count);
      // A count no pool could take starts what the pool has room for.
      emit_count(i, n ? *n : std::int64_t(pool.size()) + 1, cx);
    }
  }
  // 7. Aging, whatever the path here.
  Generator& aged = live[i];
  if ((!aged.has_row() || aged.row.max_age != -1) && aged.age >= 0) aged.age = std::int16_t(aged.age + 1);
}

void Particles::emit_count(std::size_t i, std::int64_t n, ParticleCx& cx) {
  for (std::int64_t k = 0; k < n; ++k) {
    if (emit(i, cx)) continue;
    // The pool stays full for the rest of this pass: each further search would only
    // flip the search direction, so flip it once for an odd number of them.
    if (((n - k - 1) & 1) != 0) search_back ^= 1u;
    return;
  }
}

bool Particles::emit(std::size_t index, ParticleCx& cx) {
  // 1. A free slot, or nothing at all.
  const auto slot = free_slot();
  if (!slot) return false;
  Generator& g = live[index];
  Particle& p = pool[*slot];
  EffectHost& host = cx.host;
  // 2. The placement draw.
  const std::uint32_t r = host.random();
  const std::uint32_t r3 = r >> 3;
  // 3. The row's parameters; a generator without a row places at its origin.
  const GeneratorRow none{};
  const GeneratorRow& row = g.has_row() ? g.row : none;
  // 4. The particle itself.
  const std::int16_t texture = g.texture_override != -1 ? g.texture_override : row.texture;
  start(p, &g, texture, row.variation, g.distance_fade, host, cx.files, next_serial);
  ++particle_count;
  ++emitted;
  ++g.live_particles;
  ++g.emitted;
  // 5. Placement about the origin.
  const Vec4 origin = g.relative ? kUnitW : g.position;
  const bool counted = row.direction == 3;
  Vec4 line_point = origin;  // the point on the line the outward direction starts from
  switch (row.placement) {
    case 0:
      p.position = with_w1(origin);
      break;
    case 1: {
      const std::uint32_t radius = vary(row.radius, row.radius_variation, r3);
      std::int32_t a = std::int32_t((r3 & 0xFFu) << 8);
      if (counted) {
        const std::int32_t c = ps2f::to_i32(row.count);
        const auto e = std::int32_t(std::uint32_t(std::int32_t(g.emitted)) << 16);
        a = (c == 0 ? 0 : e / c) + row.azimuth + g.angle_offset;
      }
      const std::uint32_t ra = radians(a);
      const Vec4 d{ps2f::mul(radius, libm::sinf(ra)), ps2f::neg(ps2f::mul(radius, libm::cosf(ra))), 0, 0};
      p.position = with_w1(Vec4::add(origin, d));
      break;
    }
    case 2: {
      const std::uint32_t radius = vary(row.radius, row.radius_variation, r3);
      const std::uint32_t e = radians(std::int32_t(r3 % 0x7000u) - 0x3000);
      const std::uint32_t b = radians(std::int32_t((r3 & 0xFFu) << 8));
      const std::uint32_t z = ps2f::mul(radius, libm::sinf(e)), h = ps2f::mul(radius, libm::cosf(e));
      const Vec4 d{ps2f::mul(h, libm::sinf(b)), ps2f::neg(ps2f::mul(h, libm::cosf(b))), z, 0};
      p.position = with_w1(Vec4::add(origin, d));
      break;
    }
    case 3: {
      const std::uint32_t radius = vary(row.radius, row.radius_variation, r3);
      const std::size_t k = (r >> 8) % kPolyhedronPoints;
      const auto& points = cx.files.particle_tables.polyhedron;
      if (k >= points.size())
        fatal(fmt::format("polyhedron point {} is past the table of {}", k, points.size()));
      const Vec4 d = Vec4::scale(points[k], radius);
      // A relative particle keeps the scaled lane until its first step.
      p.position = g.relative ? d : with_w1(Vec4::add(origin, d));
      break;
    }
    case 4:
    case 5: {
      const Vec4 d = Vec4::sub(g.target, g.position);
      const std::uint32_t l = libm::sqrtf_sel(cx.files.volume, Vec4::dot3(d, d));
      const Vec4 u = Vec4::normalize3(d);
      const std::uint32_t reach =
          counted ? ps2f::div(ps2f::mul(l, ps2f::from_i32(g.emitted)), ps2f::add(ps2f::kOne, row.count))
                  : ps2f::div(ps2f::mul(l, ps2f::from_i32(std::int32_t(r3 & 0x3F00u))), k16128);
      const Vec4 along = Vec4::scale_xyz(u, reach);
      if (row.placement == 4) {
        p.reach = reach;
        p.position = with_w1(Vec4::add(origin, {along.x, along.y, along.z, 0}));
        break;
      }
      const std::int32_t pct = ps2f::to_i32(ps2f::mul(row.radius_variation, ps2f::from_i32(std::int32_t(r3 % 101))));
      const std::uint32_t radius = ps2f::sub(row.radius, ps2f::div(ps2f::mul(row.radius, ps2f::from_i32(pct)), k100));
      const std::uint32_t b = radians(std::int32_t((r3 & 0xFFu) << 8));
      const Vec4 c = Mat4::apply(line_matrix(u), {ps2f::mul(radius, libm::sinf(b)), 0,
                                                  ps2f::neg(ps2f::mul(radius, libm::cosf(b))), ps2f::kOne});
      const Vec4 on_line{along.x, along.y, along.z, 0};
      p.position = with_w1(Vec4::add(Vec4::add(origin, c), on_line));
      line_point = with_w1(g.relative ? on_line : Vec4::add(on_line, g.position));
      if (g.relative) {
        p.orbit_angle = std::int16_t(host.random() & 0xFC00u);
        p.spiral_radius = std::int16_t(100 - pct);
        p.spiral_height = std::int16_t(ps2f::to_i32(ps2f::div(ps2f::mul(k100, reach), l)));
      }
      break;
    }
    default:
      break;
  }
  // 6. The direction draw and the start velocity.
  const std::uint32_t r1 = host.random();
  const std::uint32_t q3 = r1 >> 3;
  const std::uint32_t wide = (r1 >> 19) % 101;
  std::optional<Vec4> dir;
  std::uint32_t speed = 0;
  switch (row.direction) {
    case 0:
    case 5: {
      const std::int32_t a1 = std::int32_t(q3 & 0xFFu) * row.elevation_spread / 256 + row.elevation -
                              row.elevation_spread / 2;
      const std::int32_t a2 = std::int32_t((r1 >> 15) & 0xFFu) * row.azimuth_spread / 256 + row.azimuth -
                              row.azimuth_spread / 2;
      dir = direction_of(a1, a2);
      speed = vary(row.speed, row.speed_variation, q3);
      break;
    }
    case 1:
      dir = Vec4::sub(p.position, row.placement == 5 ? line_point : origin);
      speed = vary(row.speed, row.speed_variation, wide);
      break;
    case 2:
      dir = Vec4::sub(origin, p.position);
      speed = vary(row.speed, row.speed_variation, wide);
      break;
    case 4:
      dir = direction_of(std::int32_t(q3 & 0x7F00u) - 0x4000, std::int32_t((r1 >> 8) & 0xFF00u));
      speed = vary(row.speed, row.speed_variation, q3);
      break;
    default:
      break;
  }
  if (dir) {
    p.direction = with_w1(Mat4::apply(g.matrix, Vec4::normalize3(*dir)));
    if (row.direction == 5) p.rotation = direction_angles(p.direction);
    p.speed = speed;
    p.velocity = Vec4::scale(p.direction, speed);
  }
  // 7. The roll draw, made whatever the direction.
  const std::uint32_t r2 = host.random();
  if (row.random_roll == 1 && p.kind == 0) p.roll = std::int16_t((r2 >> 3) & 0xFFF0u);
  // 8. The life draw.
  const std::uint32_t r4 = host.random();
  p.life = saturate16(ps2f::to_i32(vary(ps2f::from_i32(row.life), row.life_variation, r4 >> 3)));
  // 9. Layer and group.
  p.priority_flag = g.priority_flag;
  p.priority = g.priority;
  p.group = g.group & 15u;
  return true;
}

}  // namespace tovel::effect::particle
