// Tessik's laser (system kind 9): during act 25 twelve beams start at emitters of its
// model, point along their paired leaf objects and end where a ray test stops them; while
// the firing step runs they are drawn, fading, with sparks at their ends.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "boss/tessik/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::tessik {

using namespace detail;

namespace {

constexpr std::uint32_t kRayMask = 0x20000000u;
constexpr std::uint32_t kDrop = bits(2000.0f), kFade = bits(0.01f);
constexpr std::uint32_t kMiss = 0xBF800000u;  // -1.0
constexpr std::string_view kClip = "ANM_ex31atc2";

// Emitters fill the first half and leaf objects the second; sample relies on this split when it
// reads the results back by index. Emitter numbers rise in fives, so index 3 gives OBJ_ex31les15.
const std::array<std::string, 2 * kStations>& sampled_names() {
  static const std::array<std::string, 2 * kStations> names = [] {
    std::array<std::string, 2 * kStations> out;
    for (std::size_t i = 0; i < kStations; ++i) {
      out[i] = fmt::format("OBJ_ex31les{:02}", i * 5);
      out[kStations + i] = leaf_object(i);
    }
    return out;
  }();
  return names;
}

// The frame and blend values the laser clip holds after one more advance.
std::uint64_t next_time(const BossPart& part, BattleCtx& ctx) {
  Motion m;
  // While another clip is still playing, the laser clip is taken from a fresh Motion that borrows
  // only the part's present speed.
  if (part.motion.name && *part.motion.name == kClip) {
    m = part.motion;
  } else {
    const AnimInfo info = ctx.anim_lookup ? ctx.anim_lookup(kClip) : AnimInfo{};
    m.length = info.length;
    m.loop = info.loop;
    m.speed = part.motion.speed;
  }
  // Motion frames count in 256ths. With length 40 the last value is 39 * 256 = 9984; from 9900 at
  // speed 256 the sum 10156 is cut to 9984, and a looping clip then reports frame 0 with blend
  // 9984.
  const std::uint32_t last = static_cast<std::uint32_t>(std::max(m.length, 1) - 1) * 256u;
  const std::uint32_t next = std::min(m.frame + m.speed, last);
  std::uint32_t frame = next;
  if (m.loop != 0 && (next >> 8) != (m.frame >> 8) && next >= last) frame = 0;
  const std::uint32_t overshoot = m.frame + m.speed - next;
  // The overshoot equals the speed just when the frame did not move, as on the clip's last frame;
  // the blend then takes the value already reached.
  const std::uint32_t blend = overshoot == m.speed ? m.reached : next;
  return std::uint64_t{frame} << 32 | blend;
}

void sample(TessikLaser& laser, BossPart& part, BattleCtx& ctx) {
  std::array<NodeResult, 2 * kStations> found{};
  const auto& names = sampled_names();
  // A failed lookup, like one that finds no node at all, returns before anything is written, so
  // the beams and points of the last good sample stay in use.
  if (ctx.part_host == nullptr ||
      !ctx.part_host->node_matrices(ctx.current, kClip, next_time(part, ctx), names, found)) {
    return;
  }
  bool any = false;
  for (const NodeResult& r : found) any = any || r.found != 0;
  if (!any) return;
  for (std::size_t i = 0; i < kStations; ++i) {
    const NodeResult& emitter = found[i];
    // The xor pairs neighbours crosswise: emitter 0 aims with leaf 1, emitter 1 with leaf 0, and
    // so on up to 10 and 11.
    const NodeResult& leaf = found[kStations + (i ^ 1u)];
    if (emitter.found == 0 || leaf.found == 0) {
      laser.points[i] = {0, 0, 0, ps2f::kOne};
      laser.beams[i].kind = 0;
      continue;
    }
    const ps2f::Vec4 p = emitter.position;
    // This is a direction, not a point: x, y and w cancel to 0 and z is about -2000. The z value
    // goes through p.z and back, so its rounding depends on the emitter's height.
    const ps2f::Vec4 d{ps2f::sub(p.x, p.x), ps2f::sub(p.y, p.y), ps2f::sub(ps2f::sub(p.z, kDrop), p.z),
                       ps2f::sub(p.w, p.w)};
    const ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(leaf.matrix, part.rotation);
    const ps2f::Vec4 end = boss_detail::add_xyz(p, ps2f::Mat4::apply(m, d));
    const std::uint32_t reach = ctx.world != nullptr ? ctx.world->ray_distance(p, end, kRayMask, false) : kMiss;
    // A negative distance means nothing was hit: the beam keeps its full length as kind 3. A hit
    // gives kind 1 and an end point moved from the emitter by the measured distance. Without a
    // world, kMiss takes the first path.
    if (ps2f::lt(reach, 0)) {
      laser.beams[i] = {3, end};
    } else {
      const ps2f::Vec4 along = ps2f::Vec4::normalize3(ps2f::Vec4::sub(end, p));
      laser.beams[i] = {1, boss_detail::add_xyz(p, {ps2f::mul(along.x, reach), ps2f::mul(along.y, reach),
                                                    ps2f::mul(along.z, reach), 0})};
    }
    laser.points[i] = p;
  }
}

void push_kind(BattleCtx& ctx, std::uint32_t kind, const void* words, std::size_t n) {
  std::array<std::uint8_t, 48> payload{};
  std::memcpy(payload.data(), &kind, sizeof kind);
  // The copy starts after the kind word, so n may be at most 44 bytes.
  std::memcpy(payload.data() + 4, words, n);
  ctx.push_effect7(payload);
}

void draw_beams(TessikLaser& laser, BossPart& part, BattleCtx& ctx) {
  const std::uint32_t f = boss::whole_frame(part);
  // Needs f >= 100, which laser_step ensures, as the subtraction is unsigned. Frame 100 gives n =
  // 0 and one beam, frame 115 gives 2 and three beams, and from frame 190 the cap of 11 lets all
  // twelve through.
  const std::size_t n = std::min<std::size_t>((f - 100) * 2 / 15 & ~1u, kStations - 1);
  // The visible beams' list goes into the effect pushed first, in place.
  std::array<std::uint8_t, 48> head{};
  const std::uint32_t kind3 = 3;
  std::memcpy(head.data(), &kind3, sizeof kind3);
  ctx.push_effect7(head);
  // An index is kept rather than a reference because the sparks pushed in the loop below make the
  // command list grow.
  const std::size_t at = ctx.commands.size() - 1;
  for (std::size_t i = 0; i <= n; ++i) {
    BeamTimer& t = laser.timers[i];
    const Beam& beam = laser.beams[i];
    if (beam.kind == 0) {
      t.faded = 0;
      continue;
    }
    t.intensity = ps2f::sub(t.intensity, kFade);
    if (ps2f::lt(t.intensity, 0) && !boss_detail::is_zero(t.intensity)) {
      t.intensity = 0;
      t.faded = 1;
    } else {
      t.faded = 0;
    }
    // The test sees the tick before it is raised, so a beam whose index divides by 3 comes up at
    // every sixth count.
    if (t.tick++ == 5 && t.index % 3 == 0) {
      // The angle is drawn even for a beam that hit nothing, so the random sequence does not
      // depend on the ray test.
      const std::uint32_t angle = boss_detail::random_angle(ctx.random());
      t.tick = 0;
      if (beam.kind == 1) {
        std::array<std::uint32_t, 5> words{beam.point.x, beam.point.y, beam.point.z, beam.point.w, angle};
        push_kind(ctx, 4, words.data(), sizeof words);
      }
    }
  }
  auto* effect = std::get_if<cmd::EffectStart>(&ctx.commands[at]);
  if (effect == nullptr) tovel::fatal("the laser's beam list without its effect");
  effect->list.clear();
  for (std::size_t i = 0; i <= n; ++i) {
    // Kinds 1 and 3 both have bit 0 set, so hits and misses are listed alike; only the sparks tell
    // them apart. A beam faded to 0 is still listed.
    if ((laser.beams[i].kind & 1) == 0) continue;
    const std::array<std::uint32_t, 5> entry{laser.beams[i].point.x, laser.beams[i].point.y, laser.beams[i].point.z,
                                             laser.beams[i].point.w, laser.timers[i].intensity};
    const std::size_t was = effect->list.size();
    effect->list.resize(was + sizeof entry);
    std::memcpy(effect->list.data() + was, entry.data(), sizeof entry);
  }
}

void step_laser(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* laser = dynamic_cast<TessikLaser*>(system.owned.get());
  if (laser == nullptr) tovel::fatal("a system the def names");
  laser_step(*laser, phase, part, others, ctx);
}

}  // namespace

const BossSystemOps kLaserOps{nullptr, step_laser, nullptr};

void hash_value(StateHash& h, const Beam& w) { h.add(w.kind, w.point); }

void hash_value(StateHash& h, const BeamTimer& w) { h.add(w.index, w.intensity, w.faded, w.tick); }

void hash_value(StateHash& h, const TessikLaserWords& w) { h.add(w.beams, w.timers, w.points); }

void TessikLaser::hash(StateHash& h) const { h.add(static_cast<const TessikLaserWords&>(*this)); }

bool TessikLaser::same(const SystemState& other) const {
  return boss::same_words<TessikLaser, TessikLaserWords>(*this, other);
}

void laser_step(TessikLaser& laser, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  // Phase 3 samples during the whole act, so the beams are already placed when phase 6 first draws
  // them.
  if (phase == 3 && part.act == 25) {
    sample(laser, part, ctx);
  } else if (phase == 6 && part.shown != 0 && part.act == 25 && part.act_step() == 2 && part.motion.frame >= 100u << 8) {
    draw_beams(laser, part, ctx);
  }
}

}  // namespace tovel::battle::tessik
