// A magic circle's machine: it waits for the player, opens, releases its group, waits
// for the opening to wrap, closes and counts itself in the save image; all the while its
// ring of particles turns around it.
#include "tovel/battle/circle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec_each.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::uint32_t kOpenRange = f32(3000.0f);
constexpr std::uint32_t kRingRange = f32(7000.0f);
constexpr std::uint32_t kFadeNear = f32(600.0f);
constexpr std::uint16_t kCameraArc = 0x3000;
constexpr std::uint32_t kPoseSpeed = 256;
constexpr std::int32_t kOpenFrames = 31, kReleaseFrames = 21, kCloseFrames = 65;
constexpr std::int32_t kCues[] = {215, 216, 217};
constexpr char kOpening[] = "ANM_xmagcir2";
constexpr std::int32_t kObjectDraw = 3;

struct ParticleMotion {
  std::int16_t lifetime;
  std::uint16_t spin_step;
  std::uint32_t shrink, floor;
};
// By kind 1 to 4.
constexpr ParticleMotion kMotions[] = {{120, 838, f32(0.04f), f32(1.0f)},
                               {10, 1638, f32(0.28f), f32(1.0f)},
                               {30, 582, f32(0.06f), f32(2.0f)},
                               {120, 758, f32(0.03f), f32(1.0f)}};

// A particle's turn is a 16-bit angle stepped each frame; its radians, its sine and the
// angle the radians round back to are kept once worked out rather than worked out 2,048
// times a frame (bit for bit the same: each is a function of the 16 bits alone). Each
// angle is worked out the first time a ring meets it, so no frame waits for all 65,536;
// two threads meeting the same angle both work out the same values. An angle's values
// share one 16-byte entry, so a look-up that misses the cache waits for one line.
struct UnitValues {
  std::uint32_t radians = 0, sine = 0;
  std::uint16_t back = 0;
};
[[gnu::noinline]] UnitValues work_out_unit(std::uint16_t u);
struct alignas(16) UnitEntry {
  std::atomic<std::uint64_t> radians_sine{0};
  std::atomic<std::uint32_t> back{0};
};
std::array<UnitEntry, 65536> unit_entries{};
constexpr std::uint32_t kKnown = 0x10000;
// Inline and read straight from the two words: the values go back in registers, so a
// ring's look-ups never wait on a narrow store read back wide.
[[gnu::always_inline]] inline UnitValues unit_values(std::uint16_t u) {
  const UnitEntry& e = unit_entries[u];
  const std::uint32_t back = e.back.load(std::memory_order_acquire);
  if ((back & kKnown) == 0) [[unlikely]] return work_out_unit(u);
  const std::uint64_t rs = e.radians_sine.load(std::memory_order_relaxed);
  return {static_cast<std::uint32_t>(rs), static_cast<std::uint32_t>(rs >> 32), static_cast<std::uint16_t>(back)};
}
UnitValues work_out_unit(std::uint16_t u) {
  UnitValues v;
  v.radians = angle_to_radians(static_cast<std::int16_t>(u));
  v.sine = libm::sinf(v.radians);
  v.back = static_cast<std::uint16_t>(radians_to_angle(v.radians));
  unit_entries[u].radians_sine.store(v.radians | std::uint64_t{v.sine} << 32, std::memory_order_relaxed);
  unit_entries[u].back.store(v.back | kKnown, std::memory_order_release);
  return v;
}

// A zero or negative distance counts as near.
bool within(std::uint32_t distance, std::uint32_t range) {
  return ps2f::le(distance, 0) || ps2f::le(distance, range);
}
bool below(std::uint32_t distance, std::uint32_t range) {
  return ps2f::le(distance, 0) || ps2f::lt(distance, range);
}

// A signed random value times 2^-31 times the scale, formed in double and rounded.
std::uint32_t random_scaled(Rand& random, double scale) {
  const auto r = static_cast<std::int32_t>(random.next_u32());
  return f32(static_cast<float>(static_cast<double>(r) * 0x1p-31 * scale));
}

// The sine and cosine of each 16-bit angle a new particle turns by, kept once worked out
// as with the spins; one word an angle, zero while unknown (a pair of zeros would only be
// worked out again each time).
std::array<std::atomic<std::uint64_t>, 65536> turn_entries{};
ps2f::SinCos turn_of(std::uint32_t draw) {
  const auto u = static_cast<std::uint16_t>(draw);
  const std::uint64_t known = turn_entries[u].load(std::memory_order_relaxed);
  if (known != 0) [[likely]] return {static_cast<std::uint32_t>(known), static_cast<std::uint32_t>(known >> 32)};
  const ps2f::SinCos sc = ps2f::sin_cos(angle_to_radians(static_cast<std::int16_t>(u)));
  turn_entries[u].store(sc.sin | std::uint64_t{sc.cos} << 32, std::memory_order_relaxed);
  return sc;
}

// The identity turned about x, then y, then z by three drawn angles, made in one go.
ps2f::Mat4 random_turn(Rand& random) {
  std::array<ps2f::SinCos, 3> turns;
  for (ps2f::SinCos& t : turns) t = turn_of(random.next_u32());
  return ps2f::Mat4::from_srt_xyz_by({0, 0, 0, 0}, turns, {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne});
}

[[gnu::always_inline]] inline ps2f::Vec4 add(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), ps2f::add(a.w, b.w)};
}

// Mat4::apply(m, {x, 0, 0, w}), bit for bit: a product with +0 is a zero of the other
// factor's sign, so the two middle terms need no multiply. Most of a ring's particles
// move along their own x axis every frame.
[[gnu::always_inline]] inline ps2f::Vec4 apply_x(const ps2f::Mat4& m, std::uint32_t x, std::uint32_t w) {
  constexpr std::uint32_t kSign = 0x80000000u;
  auto lane = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return ps2f::add(ps2f::add(ps2f::add(ps2f::mul(a, x), b & kSign), c & kSign), ps2f::mul(d, w));
  };
  return {lane(m[0].x, m[1].x, m[2].x, m[3].x), lane(m[0].y, m[1].y, m[2].y, m[3].y),
          lane(m[0].z, m[1].z, m[2].z, m[3].z), lane(m[0].w, m[1].w, m[2].w, m[3].w)};
}

void cue(EntryCx& cx, Slot slot, const ps2f::Vec4& at, std::int32_t value) {
  entry::push_event(cx.events, {.slot = slot, .kind = 3, .position = at, .value = value});
}

[[gnu::always_inline]] inline void shrink(CircleParticle& p, const ParticleMotion& motion) {
  for (std::uint32_t& size : p.sizes) {
    if (ps2f::lt(motion.floor, size)) size = ps2f::sub(size, motion.shrink);
  }
}

// Every frame the ring fades towards its last colour and the particle ages.
void age_a_frame(CircleParticle& p) {
  ++p.colour[3];
  if (p.age % 4 == 0) {
    for (std::size_t i = 0; i < 3; ++i) p.colour[i] = p.colour[i] == 0 ? 0 : static_cast<std::uint8_t>(p.colour[i] - 1);
  }
  ++p.age;
  p.cycle = p.cycle_length == 0 || p.cycle + 1 >= p.cycle_length ? 0 : static_cast<std::uint16_t>(p.cycle + 1);
  if (p.age > p.lifetime) p.expired = 1;
  if (p.expired != 0) p.kind = 0;
}

// The spin's next turn: its 16-bit angle stepped from the one its radians round back to,
// then the values of the new angle.
void step_spin(CircleParticle& p, const ParticleMotion& motion) {
  p.spin_units = static_cast<std::uint16_t>(unit_values(p.spin_units).back + motion.spin_step);
}
UnitValues take_turn(CircleParticle& p) {
  const UnitValues turn = unit_values(p.spin_units);
  p.spin = turn.radians;
  return turn;
}
UnitValues next_turn(CircleParticle& p, const ParticleMotion& motion) {
  step_spin(p, motion);
  return take_turn(p);
}

// A kind-1 particle's rise with its age.
[[gnu::always_inline]] inline std::uint32_t rise(const CircleParticle& p) {
  return ps2f::mul(f32(6.0f), unit_values(static_cast<std::uint16_t>(p.age * 1383)).sine);
}

// A kind-1 particle starts its steady frames at age 1 with spin 0 and sizes of 5.0, so
// its spin, its x step, its rise and its sizes follow its age alone: the ring reads them
// from one row an age, worked out once. A row is only taken when the particle's spin and
// size are the ones the row starts from; any other goes the long way.
struct SteadyAge {
  std::uint16_t spin_from = 0, spin_to = 0;
  std::uint32_t radians = 0, step = 0, lift = 0;
  std::uint32_t size_from = 0, size_to = 0;
};
constexpr std::size_t kSteadyAges = 128;
const std::array<SteadyAge, kSteadyAges>& steady_ages() {
  static const std::array<SteadyAge, kSteadyAges> rows = [] {
    std::array<SteadyAge, kSteadyAges> out{};
    CircleParticle p;
    p.kind = 1;
    p.sizes = {f32(5.0f), f32(5.0f)};
    for (std::size_t age = 1; age < kSteadyAges; ++age) {
      SteadyAge& row = out[age];
      p.age = static_cast<std::int16_t>(age);
      row.spin_from = p.spin_units;
      row.size_from = p.sizes[0];
      const UnitValues turn = next_turn(p, kMotions[0]);
      row.spin_to = p.spin_units;
      row.radians = turn.radians;
      row.step = ps2f::mul(f32(6.0f), turn.sine);
      row.lift = rise(p);
      shrink(p, kMotions[0]);
      row.size_to = p.sizes[0];
    }
    return out;
  }();
  return rows;
}
[[gnu::always_inline]] inline std::uint32_t shrunk(std::uint32_t size, const SteadyAge& row) {
  if (size == row.size_from) return row.size_to;
  return ps2f::lt(kMotions[0].floor, size) ? ps2f::sub(size, kMotions[0].shrink) : size;
}

// Whether the particle's frame is the plain one of kind 1, which draws nothing and moves
// along its own x axis: the ring moves those together.
bool steady(const CircleParticle& p) { return p.kind == 1 && p.age != 0; }

// One frame of the particle after the world's wrap, drawing from `random` as it needs.
void move(CircleParticle& p, Rand& random) {
  const ParticleMotion& motion = kMotions[(p.kind - 1) & 3];
  if (p.age == 0) {
    p.lifetime = motion.lifetime;
    p.sizes = {f32(5.0f), f32(5.0f)};
    const ps2f::Vec4 spawn{p.matrix[3].x, p.matrix[3].y, p.matrix[3].z, ps2f::kOne};
    if (p.kind == 3) p.radius = f32(30.0f);
    p.matrix = random_turn(random);
    p.local = spawn;
    if (p.kind == 1) p.drift = ps2f::abs(random_scaled(random, 0.2));
    if (p.kind == 2) {
      // Later kind-2 particles start nearer the circle.
      std::uint32_t d = ps2f::sub(f32(400.0f), ps2f::mul(f32(6.0f), ps2f::from_i32(p.spawn_counter)));
      d = ps2f::add(d, random_scaled(random, 20.0));
      p.local = add(spawn, ps2f::Mat4::apply(p.matrix, {d, 0, 0, ps2f::kOne}));
    }
  } else {
    const std::uint32_t s = next_turn(p, motion).sine;
    switch (p.kind) {
      case 1:
        p.radius = ps2f::mul(f32(6.0f), s);
        p.local = add(p.local, apply_x(p.matrix, p.radius, ps2f::kOne));
        p.local.z = ps2f::add(p.local.z, rise(p));
        break;
      case 2: {
        p.radius = ps2f::mul(f32(20.0f), ps2f::mul(f32(0.9f), s));
        const ps2f::Vec4 offset{p.radius ^ 0x80000000u, 0, 0, ps2f::kOne};
        const std::uint32_t a = ps2f::mul(f32(0.072f), libm::cosf(p.spin));
        p.radius = a;
        p.matrix = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::rotate_x(p.matrix, a), a), a);
        p.local = add(p.local, ps2f::Mat4::apply(p.matrix, offset));
        break;
      }
      case 3:
        p.radius = ps2f::sub(p.radius, s);
        p.local = add(p.local, apply_x(p.matrix, p.radius, 0));
        p.local.z = ps2f::sub(p.local.z, f32(4.0f));
        break;
      default:
        p.radius = ps2f::mul(f32(8.0f), s);
        p.local = add(p.local, ps2f::Mat4::apply(p.matrix, {p.radius, 0, random_scaled(random, 1.2), ps2f::kOne}));
        break;
    }
    shrink(p, motion);
  }
  age_a_frame(p);
}

// The ring's frame. The world's wraps come first for every live particle in ring order,
// all in one call, and the particles whose frame draws or turns step one at a time in
// that order, so the draws are the ones one particle after another would make; the steady
// kind-1 particles, which read and write only their own fields, move thirty-two at a time,
// their x steps in the vector lanes, which give the same bits. They move where they lie,
// their turns read in place, and thirty-two at a time keeps the side lists small and the
// particles still at hand when the moves come.
constexpr std::size_t kSteadyBatch = 32;
struct SteadyRing {
  std::array<const ps2f::Mat4*, kSteadyBatch> turns;
  std::array<ps2f::Vec4*, kSteadyBatch> at;
  std::array<std::uint32_t, kSteadyBatch> steps, lifts;
  // The live particles' places for the world's wrap, in ring order; grown once.
  std::vector<ps2f::Vec4> near;

  void move_steady(std::size_t n) {
    ps2f::x_moves_at(std::span(turns).first(n), std::span(steps).first(n), ps2f::kOne, std::span(lifts).first(n),
                     std::span(at).first(n));
  }
};

// Gives the number of particles still live after the frame.
std::size_t step_ring(std::vector<CircleParticle>& ring, EntryCx& cx, bool keep_near) {
  CircleParticle* const parts = ring.data();
  const std::size_t count = ring.size();
  Rand& random = cx.random_ref();
  const std::array<SteadyAge, kSteadyAges>& ages = steady_ages();
  static thread_local SteadyRing r;
  const ps2f::Vec4* wrapped = nullptr;
  if (keep_near) {
    r.near.resize(count);
    std::size_t live = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (parts[i].kind != 0) r.near[live++] = parts[i].local;
    }
    cx.world_ref().keep_near_each(std::span(r.near).first(live));
    wrapped = r.near.data();
  }
  std::size_t n = 0, live = 0;
  for (std::size_t i = 0; i < count; ++i) {
    CircleParticle& p = parts[i];
    if (p.kind == 0) continue;
    if (wrapped != nullptr) p.local = *wrapped++;
    if (!steady(p)) {
      move(p, random);
      live += p.kind != 0 ? 1 : 0;
      continue;
    }
    const auto age = static_cast<std::size_t>(p.age);
    if (age < kSteadyAges && p.spin_units == ages[age].spin_from) {
      const SteadyAge& row = ages[age];
      p.spin_units = row.spin_to;
      p.spin = row.radians;
      p.radius = row.step;
      r.lifts[n] = row.lift;
    } else {
      p.radius = ps2f::mul(f32(6.0f), next_turn(p, kMotions[0]).sine);
      r.lifts[n] = rise(p);
    }
    r.turns[n] = &p.matrix;
    r.at[n] = &p.local;
    r.steps[n] = p.radius;
    // The rest of the frame reads no place, so it is done while the particle is at hand.
    const SteadyAge& row = ages[std::min(age, kSteadyAges - 1)];
    for (std::uint32_t& size : p.sizes) size = shrunk(size, row);
    age_a_frame(p);
    live += p.kind != 0 ? 1 : 0;
    if (++n == kSteadyBatch) {
      r.move_steady(n);
      n = 0;
    }
  }
  r.move_steady(n);
  return live;
}

}  // namespace

void CircleParticle::step(EntryCx& cx, bool keep_near) {
  if (keep_near) {
    const BattleWorld& world = cx.world_ref();
    local = world.wrap_point(world.near_point(local));
  }
  move(*this, cx.random_ref());
}

void CircleState::reset(std::uint16_t frame_counter) {
  particles.assign(kParticles, CircleParticle{});
  for (CircleParticle& p : particles) p.cycle_length = frame_counter;
}

void CircleState::add_particles(std::uint32_t kind, const ps2f::Mat4& matrix, std::int32_t n) {
  if (particles.size() != kParticles) particles.resize(kParticles);
  // The places from `next` before `from` hold no free particle: a placed one is no longer
  // free (unless of the free kind), so each look picks up where the last one stopped.
  std::size_t from = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    std::size_t at = kParticles;
    for (std::size_t i = from; i < kParticles; ++i) {
      const std::size_t j = (static_cast<std::size_t>(next) + i) % kParticles;
      if (particles[j].kind == 0) {
        at = j;
        from = kind == 0 ? i : i + 1;
        break;
      }
    }
    if (at == kParticles) {
      // A full ring gives up its oldest place; it stays full unless the place is freed.
      at = static_cast<std::size_t>(next);
      next = (next + 1) % static_cast<std::int32_t>(kParticles);
      from = kind == 0 ? 0 : kParticles;
    }
    CircleParticle& p = particles[at];
    const std::uint16_t length = p.cycle_length;
    p = CircleParticle{};
    p.kind = kind;
    p.matrix = matrix;
    p.cycle_length = length;
    p.spawn_counter = static_cast<std::int16_t>(counter);
  }
}

void CircleState::emit_particles(const ps2f::Vec4& at) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[3] = {at.x, at.y, at.z, ps2f::kOne};
  switch (phase) {
    case 0: add_particles(1, m, 3); break;
    case 1: add_particles(2, m, counter / 4 + 1); break;
    case 2: add_particles(4, m, 8); break;
    case 3:
      if (counter <= 15) add_particles(3, m, 2);
      break;
    default: break;
  }
}

namespace entry {

void spawn_circle_group(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const EntryPlacement& origin,
                        std::uint32_t bearing) {
  EntryPlacement p;
  p.position = origin.position;
  p.key = origin.key;
  p.cell = origin.cell;
  p.heading = bearing;
  p.save_bit = p.group_mode = p.group_kind = p.group_size = -1;
  p.group_word = 2;
  p.ground = -1;
  Rand& random = cx.random_ref();
  // One time in eight a circle of no set mode releases an object.
  p.mode = origin.group_mode != -1 ? origin.group_mode : (random.next_u32() & 7) == kObjectDraw ? 1 : 0;
  p.kind = origin.group_kind;
  if (p.kind == -1) {
    if (p.mode == 0) p.kind = cx.encounter ? cx.encounter->draw_kind(random.next_u32()) : -1;
    else if (p.mode == 1) p.kind = static_cast<std::int32_t>(random.next_u32() & 1);
  }
  // The area's own circles keep one kind for the whole group.
  if (p.mode == 0 && origin.group_word == 0) {
    p.group_word = 0;
    p.group_kind = 0;
  }
  std::int32_t size = origin.group_size;
  if (size == -1) {
    if (p.mode == 0) size = foe_group_size(cx.tables_ref(), p.kind, random);
    else if (p.mode == 1) size = cx.gimmicks ? cx.gimmicks->group_size(p.kind) : 0;
    else size = 0;
  }
  step_member(chains, cx, hooks, p, size);
}

bool step_circle(EntryChains& chains, EntryCx& cx, EntryObject& hooks, Slot slot) {
  // 1. The circle's state, out of its entry for the step.
  if (slot >= chains.entries.size() || !std::holds_alternative<CircleEntry>(chains.entries[slot])) {
    fatal("not a magic circle");
  }
  Box<EntryBoxState> held = std::move(std::get<CircleEntry>(chains.entries[slot]).state);
  chains.entries[slot] = EmptyEntry{};
  EntryBoxState& box = *held;
  CircleState& c = box.circle;
  Scene& scene = cx.scene_ref();
  EntryWorld& world = cx.world_ref();
  bool finished = false;
  auto put_back = [&] { chains.entries[slot] = CircleEntry{std::move(held)}; };

  // 2. Hidden while it waits and the player is far.
  if (c.phase == 0 && box.far == 1) {
    if (c.shown != 0) push_event(cx.events, {.slot = slot, .kind = 13, .value = 0});
    c.shown = 0;
    put_back();
    return false;
  }
  // 3. Shown again with a fresh ring.
  if (c.shown == 0) {
    c.reset(cx.frame_counter);
    push_event(cx.events, {.slot = slot, .kind = 13, .value = 1});
    c.shown = 1;
    c.next = 0;
  }
  // 4. The body stays near the player.
  Chara& body = scene.at(slot);
  body.center = world.near_point(body.pos);
  body.pos = world.wrap_point(body.center);
  const ps2f::Vec4 at = body.pos;
  c.lit = box.near;

  // 5. The phase.
  auto enter = [&](std::int32_t phase) {
    c.phase = phase;
    c.counter = 0;
  };
  const std::int32_t before = c.counter;
  switch (c.phase) {
    case 0:
      if (cx.player_slot && scene.contains(*cx.player_slot) && within(box.distance, kOpenRange)) {
        cue(cx, slot, at, kCues[1]);
        cue(cx, slot, at, kCues[2]);
        enter(1);
      }
      break;
    case 1:
      ++c.counter;
      if (before >= kOpenFrames) {
        world.set_member_object(slot, false, std::span(reinterpret_cast<const std::uint8_t*>(kOpening),
                                                       sizeof(kOpening) - 1));
        enter(2);
        c.released = 1;
      }
      break;
    case 2:
      ++c.counter;
      if (before >= kReleaseFrames) {
        cue(cx, slot, at, kCues[0]);
        spawn_circle_group(chains, cx, hooks, box.placement, box.bearing);
        enter(3);
      }
      break;
    case 3:
      ++c.counter;
      if (c.clip_event != 0) enter(4);
      break;
    default:
      ++c.counter;
      if (before >= kCloseFrames) finished = true;
      break;
  }
  if (finished) {
    if (box.placement.group_word != 0) {
      SaveData& save = cx.save_ref();
      entry_save::count_up(save, entry_save::kCircles);
      if (chains.chains[EntryChains::kCircles].count == 1) {
        push_event(cx.events, {.slot = slot, .kind = 5});
        if (const auto counter = entry_save::area_circle_counter(cx.area_kind, cx.type_code, cx.id_for(2))) {
          entry_save::count_up(save, *counter);
        }
      }
    }
    put_back();
    return true;
  }

  // 6, 7. The ring: new particles, then every live one moves.
  c.emit_particles(at);
  const bool keep_near = (cx.tables != nullptr && cx.tables->volume == 0) || cx.player_slot.has_value();
  const std::size_t live = step_ring(c.particles, cx, keep_near);
  // 8. The body's clip and the ring's brightness while the player is within sight.
  if (c.phase != 0 || below(box.distance, kRingRange)) {
    c.clip_event = static_cast<std::int16_t>(world.advance_member_pose(slot, false, kPoseSpeed));
    if (c.lit == 1) c.lit = world.in_camera_arc(at, kCameraArc) ? 1 : 0;
    if (c.lit == 1) {
      const std::uint32_t b = ps2f::mul(world.camera_approach(at, 0, 0, kRingRange, kFadeNear), box.alpha[0]);
      push_event(cx.events, {.slot = slot, .kind = 14, .value = 3});
      push_event(cx.events, {.slot = slot, .kind = 15, .number = b});
      auto brightness = [&](std::uint32_t scale) {
        std::uint32_t v = ps2f::mul(b, scale);
        if (ps2f::lt(v, 0)) v = 0;
        if (ps2f::lt(ps2f::kOne, v)) v = ps2f::kOne;
        return v;
      };
      // Every particle keeps its scale of 1.0, so that brightness is worked out once.
      const std::uint32_t plain = brightness(ps2f::kOne);
      // A full ring sends 128 of these a frame, all made empty in one go (an empty event
      // is a few wide stores, where a copy would copy its empty table too) and then
      // filled, so no event waits on the list's end being stored and read back.
      CircleParticle* const parts = c.particles.data();
      const std::size_t count = c.particles.size();
      std::vector<EntryEvent>& events = cx.events;
      const std::size_t first = events.size();
      events.resize(first + live);
      EntryEvent* e = events.data() + first;
      EntryEvent* const end = e + live;
      for (std::size_t i = 0; i < count; ++i) {
        CircleParticle& p = parts[i];
        if (p.kind == 0) continue;
        if (e == end) fatal("a ring's particles outnumber its live count");
        const std::uint32_t v = p.scale == ps2f::kOne ? plain : brightness(p.scale);
        p.last = v;
        e->slot = slot;
        e->kind = 16;
        e->index = static_cast<std::int64_t>(i);
        e->number = v;
        e->cycle = p.cycle;
        ++e;
      }
      if (e != end) fatal("a ring's particles fall short of its live count");
      push_event(cx.events, {.slot = slot, .kind = 14, .value = 0});
    }
  }
  put_back();
  return false;
}

}  // namespace entry
}  // namespace tovel::battle
