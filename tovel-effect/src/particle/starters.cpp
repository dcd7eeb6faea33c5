// Direct particle starts, the generator sets about a character, the fixed spark and
// debris mixes and the boss-effect commands that lead to them.
#include "tovel/effect/particle/starters.h"

#include <fmt/format.h>

#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss.h"
#include "tovel/effect/dust.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

// Single-precision values are held as their bit patterns in 32-bit integers, so arithmetic on them
// has to go through ps2f: 0x3F000000 is 0.5, and kMinusHalfPiTurn is about -1.5708.
constexpr std::uint32_t kSparkSize = 0x40A00000u;    // 5.0
constexpr std::uint32_t kSparkRiseA = 0x41200000u;   // 10.0
constexpr std::uint32_t kSparkRiseB = 0x41700000u;   // 15.0
constexpr std::uint32_t kDebrisSpeed = 0x42340000u;  // 45.0
constexpr std::uint32_t kHalf = 0x3F000000u;
constexpr std::uint32_t kMinusHalfPiTurn = 0xBFC90FDBu;
// The top bit marks an unused entry. It is tested as a bit, not compared, so 0x8003 is skipped
// just as 0x8000 is, and a real row number is at most 0x7FFF.
constexpr std::uint16_t kNoGenerator = 0x8000;

const particle::GeneratorRow& generator_row_at(const EffectCx& cx, std::size_t n) {
  const auto& rows = cx.files.particle_tables.generators;
  if (n >= rows.size()) fatal("a generator row lies past the generator table");
  return rows[n];
}

const particle::ParticleEffectRow& effect_row_at(const EffectCx& cx, std::size_t n) {
  const auto& rows = cx.files.particle_tables.effects;
  if (n >= rows.size()) fatal("a particle effect row lies past its table");
  return rows[n];
}

// Only builds the generator. The callers set its place or its links, and whatever else they
// override, on their local copy before passing it to add_generator. With the default argument none
// of the four force fields is overridden.
particle::Generator generator_of(EffectCx& cx, std::size_t row,
                                 const std::array<std::optional<particle::ForceField>, 4>& overrides = {}) {
  return particle::Generator::from_row(&generator_row_at(cx, row), overrides,
                                       cx.files.particle_tables.force_fields, cx.particles.next_generator_id);
}

std::uint32_t length(EffectCx& cx, const ps2f::Vec4& v) {
  return ps2f::abs(libm::sqrtf_sel(cx.files.volume, ps2f::Vec4::dot3(v, v)));
}

// Needs the slot of a start that succeeded, since the slot is not checked. Runs after
// particle_starter so that its values replace those the start left, and sets speed together with
// velocity so that the two agree.
void moving(EffectCx& cx, std::size_t slot, const ps2f::Vec4& velocity, std::uint32_t size) {
  particle::Particle& p = cx.particles.pool[slot];
  p.velocity = velocity;
  p.speed = length(cx, velocity);
  p.scale.x = p.scale.y = size;
}

// The life of -1 is passed on as it is and no generator is involved. When the pool has no free
// slot, the spark is dropped without an error.
void spark(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity) {
  const StartResult r = particle_starter(cx, kSparkTexture, position, -1, 0, false, 0);
  if (r.started) moving(cx, r.slot, velocity, kSparkSize);
}

// Lays out a call's arguments as the flat word list its owner reads: four words for each vector in
// turn, then the rest. Two vectors and three scalars give 11 words, with the second vector at 4 to
// 7 and the scalars at 8 to 10, so the order of the arguments is part of the format.
std::vector<std::uint32_t> words(std::initializer_list<ps2f::Vec4> vectors, std::initializer_list<std::uint32_t> rest) {
  std::vector<std::uint32_t> w;
  for (const ps2f::Vec4& v : vectors) w.insert(w.end(), {v.x, v.y, v.z, v.w});
  w.insert(w.end(), rest);
  return w;
}

void debris_start(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation,
                  std::uint32_t count) {
  call_owner(cx, &pool, {"debris::start", words({at, rotation}, {kDebrisSpeed, count, 1}), {}, true});
}

void debris_burst(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation) {
  call_owner(cx, &pool, {"debris::start_3", words({at, rotation}, {kDebrisSpeed, 4, 4, 1}), {}, true});
}

}  // namespace

// Reports the first bad entry as a message, where generator_row_at would stop the program on the
// same row, and gives nullopt when there is none. With a table of 10 generators, entry 9 passes
// and entry 10 is reported.
std::optional<std::string> check_particle_rows(const particle::ParticleTables& tables) {
  for (std::size_t r = 0; r < tables.effects.size(); ++r)
    for (const std::uint16_t entry : tables.effects[r].generators) {
      if (entry & kNoGenerator) continue;
      if (entry >= tables.generators.size())
        return fmt::format("effect: particle_effects row {} names generator row {}, past the table's {}", r, entry,
                           tables.generators.size());
    }
  return std::nullopt;
}

// Takes a free slot, or returns an unstarted result before anything is changed. The generator
// number is looked up only when use_generator is set; if that lookup finds none, the particle
// starts as one without a generator.
StartResult particle_starter(EffectCx& cx, std::int16_t texture, const ps2f::Vec4& position, std::int16_t life,
                             std::uint8_t variation, bool use_generator, std::int32_t generator) {
  particle::Particles& ps = cx.particles;
  const auto slot = ps.free_slot();
  if (!slot) return {};
  const particle::Generator* g = use_generator ? ps.find_generator(generator) : nullptr;
  particle::Particle& p = ps.pool[*slot];
  // The slot may still hold an earlier particle, so it is reset before start fills it in.
  p = particle::free_particle();
  particle::start(p, g, texture, variation, 1, cx.host, cx.files, ps.next_serial);
  // Position and life are written after start, so the caller's values are the ones that stand.
  p.position = position;
  p.life = life;
  if (g == nullptr) p.has_generator = 0;
  ++ps.particle_count;
  ++ps.emitted;
  return {true, *slot};
}

// Kinds 0 to 2 take their texture from kFirst and kinds 3 to 7 from kind + 202, which gives 205 to
// 209. Higher kinds start nothing; as kind is unsigned, a negative number passed in is refused
// too.
StartResult particle_starter_at(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                                std::uint32_t size, std::uint32_t kind) {
  constexpr std::array<std::int16_t, 3> kFirst{10, kSparkTexture, 44};
  if (kind > 7) return {};
  const auto texture = kind < 3 ? kFirst[kind] : std::int16_t(kind + 202);
  const StartResult r = particle_starter(cx, texture, position, -1, 0, false, 0);
  if (r.started) moving(cx, r.slot, velocity, size);
  return r;
}

std::int32_t start_generator_at(EffectCx& cx, std::size_t row, const ps2f::Vec4& position) {
  particle::Generator g = generator_of(cx, row);
  g.position = position;
  return cx.particles.add_generator(g);
}

namespace {

// A generator row at a place, its force fields overridden and its particles on one texture.
std::int32_t start_generator_textured(EffectCx& cx, std::size_t row,
                                      const std::array<std::optional<particle::ForceField>, 4>& overrides,
                                      const ps2f::Vec4& position, std::int16_t texture) {
  particle::Generator g = generator_of(cx, row, overrides);
  g.position = position;
  g.texture_override = texture;
  return cx.particles.add_generator(g);
}

}  // namespace

std::int32_t start_generator_156(EffectCx& cx, std::size_t row,
                                 const std::array<std::optional<particle::ForceField>, 4>& overrides,
                                 const ps2f::Vec4& position) {
  return start_generator_textured(cx, row, overrides, position, 156);
}

std::int32_t start_generator_115(EffectCx& cx, std::size_t row,
                                 const std::array<std::optional<particle::ForceField>, 4>& overrides,
                                 const ps2f::Vec4& position) {
  return start_generator_textured(cx, row, overrides, position, 115);
}

// Slot k of the result stays empty where rows[k] is empty, which means no override for that slot.
// The identity is base plus 32 bytes a row, so row 3 with base 0x1000 gets 0x1060. This is the
// same spacing as kForceFieldRowBytes in tables.cpp, and the two must stay equal for a row to have
// one identity in both places.
std::array<std::optional<particle::ForceField>, 4> force_field_overrides(
    const std::array<std::optional<std::uint16_t>, 4>& rows, std::span<const ParticleForceField> table,
    std::uint32_t base) {
  std::array<std::optional<particle::ForceField>, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) {
    if (!rows[k]) continue;
    if (*rows[k] >= table.size()) fatal("a force-field row lies past the force-field table");
    out[k] = particle::force_field(table[*rows[k]], base + 32u * *rows[k]);
  }
  return out;
}

// Subject position and bounds are taken from the host once, here; the wrapping methods work from
// them without asking the host again.
BossEffectView::BossEffectView(EffectHost& host, std::uint8_t volume)
    : host_(host), subject_(host.subject_position()), bounds_(host.bounds()), volume_(volume) {}

ps2f::Vec4 BossEffectView::wrap_offset(const ps2f::Vec4& p) const { return wrap_position(p, subject_, bounds_); }

// Takes p as an offset from the subject in x and y, adds the subject's position and wraps each
// sum. The x axis uses bounds x and z, the y axis bounds y and w. The z value passes through
// unchanged, and w is set to one whatever p held.
ps2f::Vec4 BossEffectView::wrap_point(const ps2f::Vec4& p) const {
  const std::uint32_t x = ps2f::add(p.x, subject_.x), y = ps2f::add(p.y, subject_.y);
  return {wrap_toward(x, p.x, subject_.x, bounds_.x, bounds_.z), wrap_toward(y, p.y, subject_.y, bounds_.y, bounds_.w),
          p.z, ps2f::kOne};
}

std::uint32_t BossEffectView::planar_distance(const ps2f::Vec4& p, const ps2f::Vec4& q) const {
  return effect_planar_distance(volume_, p, q);
}

namespace starters {

// Returns one id for each used entry, so the list can be shorter than the row and its positions do
// not match the row's: entries 5, 0x8000, 7, 0x8000 give two ids, the second for the third entry.
std::vector<std::int32_t> start_generators(const Elements& pool, EffectCx& cx, const EffectLink& position,
                                           const EffectLink& target, std::size_t row,
                                           const particle::GeneratorCondition& condition) {
  const particle::ParticleEffectRow& r = effect_row_at(cx, row);
  std::vector<std::int32_t> ids;
  for (const std::uint16_t entry : r.generators) {
    if (entry & kNoGenerator) continue;
    particle::Generator g = generator_of(cx, entry & 0x7FFFu);
    g.condition = condition;
    // An unattached generator gets both places resolved now, as fixed points. An attached one is
    // given the links themselves, so nothing is resolved here.
    if (g.attached == 0) {
      g.position = pool.resolve_link(cx.host, position);
      g.target = pool.resolve_link(cx.host, target);
    } else {
      g.position_link = position;
      g.target_link = target;
    }
    g.state = particle::state::kFollowed;
    ids.push_back(cx.particles.add_generator(g));
  }
  return ids;
}

// Unlike start_generators, this leaves condition and state as the row's generator has them, and it
// uses the row's offsets and modes as well.
std::vector<std::int32_t> start_about(EffectCx& cx, std::uint32_t chara, std::size_t row) {
  const std::uint32_t height = cx.host.chara_height(chara);
  const particle::ParticleEffectRow& r = effect_row_at(cx, row);
  std::vector<std::int32_t> ids;
  for (std::size_t k = 0; k < 4; ++k) {
    if (r.generators[k] & kNoGenerator) continue;
    particle::Generator g = generator_of(cx, r.generators[k] & 0x7FFFu);
    const std::uint32_t offset = r.offsets[k];
    if (g.attached == 0) {
      // Without attachment the offset is simply added to the character's current z; the row's mode
      // is not looked at.
      g.position = cx.host.chara_position(chara);
      g.position.z = ps2f::add(g.position.z, offset);
    } else {
      std::uint32_t o = offset;
      // Mode 2 measures the offset from the full height and mode 3 from half of it; other modes
      // use it as it is. With an offset of 10 and a height of 100, that gives 110, 60 and 10.
      if (r.modes[k] == 2) o = ps2f::add(offset, height);
      if (r.modes[k] == 3) o = ps2f::add(offset, ps2f::mul(height, kHalf));
      g.position_link = {link::kChara, 0xFFFF, std::int32_t(chara), 0};
      g.position_offset = {0, 0, o, 0};
    }
    ids.push_back(cx.particles.add_generator(g));
  }
  return ids;
}

// Each kind reads its own fields of the request: 0 the velocity and size, 2 the rotation, 3 the
// angle and the list of velocities. A kind above 3 does nothing.
void start_mixed(Elements& pool, EffectCx& cx, const StarterRequest& q) {
  const ps2f::Vec4 down_turn{kMinusHalfPiTurn, 0, 0, ps2f::kOne};
  switch (q.kind) {
    case 0:
      // Fourteen words: two vectors, then six scalars. The final 1 stands where start_3 passes
      // true in its direct call to dust::start.
      call_owner(cx, &pool, {"dust::start", words({q.position, q.velocity}, {q.size, 60, 114, 512, 32, 1}), {}});
      break;
    case 1:
      debris_start(pool, cx, q.position, down_turn, 1);
      spark(cx, q.position, {0, 0, kSparkRiseA, ps2f::kOne});
      spark(cx, q.position, {0, 0, kSparkRiseB, ps2f::kOne});
      break;
    case 2:
      debris_burst(pool, cx, q.position, q.rotation);
      break;
    case 3: {
      call_owner(cx, &pool, {"fall::start_part", words({q.position}, {2}), {}, true});
      const ps2f::Vec4 turned{kMinusHalfPiTurn, 0, q.angle, ps2f::kOne};
      for (int i = 0; i < 4; ++i) debris_burst(pool, cx, q.position, turned);
      // Each velocity takes a pool slot of its own, so if the pool fills part way through, the
      // sparks already started stay and the later ones are dropped.
      for (const ps2f::Vec4& v : q.velocities) spark(cx, q.position, v);
      break;
    }
    default:
      break;
  }
}

// The same two sparks as kind 1 of start_mixed, but the debris is turned by the angle and its
// count is 2 instead of 1.
void start_sparks(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t angle) {
  spark(cx, position, {0, 0, kSparkRiseA, ps2f::kOne});
  spark(cx, position, {0, 0, kSparkRiseB, ps2f::kOne});
  debris_start(pool, cx, position, {kMinusHalfPiTurn, 0, angle, ps2f::kOne}, 2);
}

namespace {

// A request word past the body's end reads as 0.
struct Body {
  // Held by reference, so the vector has to outlive the Body. A vector that runs past the end is
  // filled out with zeros: vec(1) on three words gives words 1 and 2, then 0, 0, so its w is 0 and
  // not one.
  const std::vector<std::uint32_t>& w;
  std::uint32_t at(std::size_t k) const { return k < w.size() ? w[k] : 0; }
  ps2f::Vec4 vec(std::size_t k) const { return {at(k), at(k + 1), at(k + 2), at(k + 3)}; }
};

// An object that is not found is skipped silently. The empty optional means no palette swap, and
// 20 is the layer particle_model.cpp uses for its draws too.
void push_xeffect(EffectCx& cx, std::string_view object, const ps2f::Mat4& matrix, std::uint32_t alpha) {
  const auto found = cx.files.find_object("xeffect", object);
  if (!found) return;
  cx.draws.emplace_back(ClumpDraw{matrix, found->first, std::uint32_t(found->second), alpha, std::nullopt, 20, 1});
}

}  // namespace

// Word 0 chooses the case, and the words after it have a different layout in each. An empty body
// reads as 0 throughout and so takes case 0 with zero vectors.
void start_3(Elements& pool, EffectCx& cx, const std::vector<std::uint32_t>& body) {
  constexpr std::uint32_t kTenth = 0x3DCCCCCDu, kDustSize = 0x41000000u, kRiseFast = 0x40A00000u,
                          kRiseSlow = 0x40000000u;
  const Body b{body};
  const ps2f::Vec4 still{0, 0, 0, ps2f::kOne};
  switch (b.at(0)) {
    case 0:
      dust::start(cx, b.vec(1), b.vec(5), kDustSize, 60, 114, 512, 32, true);
      break;
    case 1: {
      ps2f::Mat4 m = ps2f::Mat4::identity();
      // Words 1 and 2 are the x and z turns, 3 to 6 the place. Turns about different axes do not
      // commute, so the x turns must stay ahead of the z turn.
      m[0].x = m[1].y = m[2].z = kTenth;
      m = ps2f::Mat4::rotate_x(m, kMinusHalfPiTurn);
      m = ps2f::Mat4::rotate_x(m, b.at(1));
      m = ps2f::Mat4::rotate_z(m, b.at(2));
      push_xeffect(cx, "CMP_ex31les0", ps2f::Mat4::translate(m, b.vec(3)), ps2f::kOne);
      break;
    }
    case 2: {
      const ps2f::Vec4 at = b.vec(2);
      spark(cx, at, {0, 0, kRiseFast, ps2f::kOne});
      spark(cx, at, {0, 0, kRiseSlow, ps2f::kOne});
      const ps2f::Vec4 turn{kMinusHalfPiTurn, 0, b.at(1), ps2f::kOne};
      // Sent directly because the last word here is 0xFFFFFFFF, where debris_start puts 1.
      call_owner(cx, &pool, {"debris::start", words({at, turn}, {kDebrisSpeed, 2, 0xFFFFFFFFu}), {}, true});
      break;
    }
    case 3: {
      const std::uint32_t s = b.at(1);
      push_xeffect(cx, "CMP_ex31exp1", ps2f::Mat4::from_srt_zyx(b.vec(3), still, {s, s, s, ps2f::kOne}), b.at(2));
      break;
    }
    case 4: {
      // Words 1 to 3 are the debris speed, the size and the particle kind; the place is at 4 to 7.
      // A kind above 7 starts no particle, but the dust and debris are still asked for.
      const ps2f::Vec4 at = b.vec(4);
      const std::uint32_t size = b.at(2);
      particle_starter_at(cx, at, still, size, b.at(3));
      dust::start(cx, at, still, size, 30, 31, 512, 32, true);
      call_owner(cx, &pool,
                 {"debris::start", words({at, {kMinusHalfPiTurn, 0, 0, ps2f::kOne}}, {b.at(1), 1, 0xFFFFFFFFu}), {},
                  true});
      break;
    }
    default:
      break;
  }
}

// The registered call puts the fixed words ahead of the arguments, so a non-empty fixed list
// supplies word 0, the case start_3 takes. The slot 0 in the result names no particle, as start_3
// does not report what it started.
void add_starts(KindStarts& table) {
  table["starters::start_burst_pieces"] = [](Elements* pool, EffectCx& cx, const KindCall& call) -> StartResult {
    if (pool == nullptr) return {};
    std::vector<std::uint32_t> body(call.fixed);
    body.insert(body.end(), call.args.begin(), call.args.end());
    start_3(*pool, cx, body);
    return {true, 0};
  };
}

// Sounds become host requests whether or not there are files; a starter runs only with files and a
// kind of at most 3. Every alternative of the command needs an overload in Apply, or the visit
// does not compile.
void apply_command(bool with_files, Elements& pool, EffectCx& cx, const BossEffectCommand& command) {
  struct Apply {
    bool with_files;
    Elements& pool;
    EffectCx& cx;
    void operator()(const boss_command::SoundAt& c) const {
      push_request(cx, HostRequest{{tag::kSoundAt, c.point.x, c.point.y, c.point.z, c.point.w, c.sound}});
    }
    void operator()(const boss_command::Sound& c) const { push_request(cx, HostRequest{{tag::kSound, c.sound}}); }
    void operator()(const boss_command::SoundWith& c) const {
      push_request(cx, HostRequest{{tag::kSoundWith, c.sound, c.option}});
    }
    void operator()(const boss_command::Starter& c) const {
      if (with_files && c.request.kind <= 3) start_mixed(pool, cx, c.request);
    }
    void operator()(const boss_command::Other&) const {}
  };
  std::visit(Apply{with_files, pool, cx}, command);
}

}  // namespace starters
}  // namespace tovel::effect
