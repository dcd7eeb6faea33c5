// Boss effect parts: their generators, frame commands, draws and bursts.
#include "tovel/effect/boss/parts.h"

#include <array>
#include <bit>

#include "kind_common.h"
#include "floats.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/dust.h"
#include "tovel/effect/files.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect::boss {
namespace {

using namespace floats;


// The same scale on three axes, with w left at zero.
ps2f::Vec4 uniform(std::uint32_t s) { return {s, s, s, 0}; }

ps2f::Vec4 at_height(ps2f::Vec4 p, std::uint32_t z) {
  p.z = z;
  return p;
}

// A burst generator: only the listed force fields, distance fade off.
void burst(EffectCx& cx, std::initializer_list<std::uint32_t> fields, std::uint32_t row, const ps2f::Vec4& point,
           bool offset = false) {
  // At most four fields; slots not filled stay zero.
  std::array<std::uint32_t, 4> ids{};
  std::size_t n = 0;
  for (const std::uint32_t f : fields)
    if (n < ids.size()) ids[n++] = burst_field(f);
  auto g = boss_generator(cx, burst_row(row), std::span(ids.data(), n), point);
  if (!g) return;
  // The point goes in twice here, as the generator's position and as its offset.
  if (offset) g->position_offset = point;
  g->distance_fade = 0;
  cx.particles.add_generator(*g);
}

// Each of the ten takes its own battle random value, so changing the count changes how many values
// are drawn from the host.
void dust_bursts(EffectCx& cx, const ps2f::Vec4& point) {
  for (int k = 0; k < 10; ++k) {
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), battle_angle(cx.host.battle_random()));
    dust::start_at(cx, point, turn, kFifty, kTwoHalf, kFive, 30, 109);
  }
}

// The debris scatter belongs to the debris module, reached through its owner's name.
void debris_scatter(EffectCx& cx, Elements& pool, const ps2f::Vec4& point, std::uint32_t f1, std::uint32_t f2) {
  // The words are positional: the point in 0 to 3, the turn from word 4, then the two factors and
  // a closing 20. Reordering them changes what the owner reads.
  std::vector<std::uint32_t> words{point.x, point.y, point.z, point.w, kMinusHalfPi, 0, 0, ps2f::kOne, f1, f2, 20};
  (void)call_owner(cx, &pool, {"debris::scatter", std::move(words), {}, true});
}

// The animation's answer is dropped on purpose of the call: a finished pose is still drawn, unlike
// the Anim case in step_part, which removes it.
void push_posed(EffectCx& cx, std::optional<PosedObject>& pose, const ps2f::Mat4& m, std::uint32_t alpha) {
  if (!pose) return;
  (void)model_anim_done(*pose, cx);
  push_model_draw(*pose, cx, m, alpha);
}

}  // namespace

// Builds the generator without adding it, so callers can still change it before add_generator. Ids
// past the fourth are ignored, and a row that gives no generator comes back empty.
std::optional<particle::Generator> boss_generator(EffectCx& cx, std::uint32_t row,
                                                  std::span<const std::uint32_t> fields, const ps2f::Vec4& point) {
  std::array<std::uint32_t, 4> ids{};
  for (std::size_t k = 0; k < fields.size() && k < ids.size(); ++k) ids[k] = fields[k];
  auto g = particle::Generator::from_boss_row(cx.files.boss_generators, cx, row, ids);
  if (g) g->position = point;
  return g;
}

// 0 is a model whose clump was not found, 1 a model with one, 2 the glowing clump, found or not,
// and 3 the animation.
std::uint8_t BossEffectPart::shape_tag() const {
  if (const auto* m = std::get_if<part_shape::Model>(&shape)) return m->clump.found ? 1 : 0;
  return std::holds_alternative<part_shape::Clump>(shape) ? 2 : 3;
}

// The part has no motion yet: it either follows commands from outside or gets its own in
// new_part_boxed.
BossEffectPart new_part(EffectCx& cx, std::int32_t node_index, std::uint32_t id, std::uint8_t kind,
                        std::uint32_t active) {
  BossEffectPart part;
  part.id = id;
  part.active = active;
  part.kind = kind;
  // The top bit makes the key negative, and doubling leaves room for the second node point: index
  // 3 takes 0x80000006 and 0x80000007.
  part.node = std::int32_t(std::uint32_t(2 * node_index) | 0x80000000u);
  // A kind-2 part shows the glowing clump; the others their posed pair and clump.
  if (kind == 2) {
    part.shape = part_shape::Clump{object_ref(cx.files, "particle", "CMP_x500")};
  } else {
    part_shape::Model m;
    // An inactive part gets the clump without the posed pair, so an animate command finds nothing
    // to draw on it.
    if (active == 1) {
      m.first = posed_object(cx.files, "particle", "ANM_x300");
      m.second = posed_object(cx.files, "xeffect", "ANM_ex31lhit");
    }
    m.clump = object_ref(cx.files, "particle", "CMP_x202a");
    part.shape = std::move(m);
  }
  // Generator rows by kind: kind 1 takes 3 and 2, kind 2 takes 1 and 12, and a kind past 2 falls
  // back to kind 0's row.
  static constexpr std::array<std::initializer_list<std::uint32_t>, 3> kRows{{{0}, {3, 2}, {1, 12}}};
  for (const std::uint32_t r : kRows[kind < 3 ? kind : 0]) {
    auto g = boss_generator(cx, part_row(r), {}, {0, 0, 0, ps2f::kOne});
    if (!g) continue;
    // They ride on the part's first node point, which each frame command stores.
    g->position_link = {link::kPoolAnchor, 0xFFFF, part.node, 0};
    // The ids are kept so that the arrival can tell these generators to finish.
    part.generators.push_back(cx.particles.add_generator(*g));
  }
  return part;
}

// A part that carries its own motion, with an id of all set bits, and is driven through
// step_frame.
BossEffectPart new_part_boxed(EffectCx& cx, std::int32_t node_index, std::uint8_t kind, std::uint32_t active,
                              const Path& path) {
  BossEffectPart part = new_part(cx, node_index, std::uint32_t(-1), kind, active);
  part.motion = std::make_unique<BossMotion>(BossMotion::make(path));
  return part;
}

// Moves the part, draws it, sends its requests and last starts the arrival bursts. The motion
// itself serves as the command, so step_part sees the state this step has just set. Without a
// motion the default result comes back.
FrameResult step_frame(BossEffectPart& part, Elements& pool, EffectCx& cx) {
  if (!part.motion) return {};
  BossMotion& m = *part.motion;
  std::vector<BossEvent> events;
  step_motion(m, part.kind, part.active, m.path, cx.host.subject_position(), cx.host.bounds(), events);
  const bool ended = step_part(part, pool, cx, m);
  FrameResult r{1, std::nullopt};
  for (const BossEvent& e : events) {
    switch (e.kind) {
      case BossEvent::Kind::kSound: {
        const ps2f::Vec4& p = e.position;
        push_request(cx, HostRequest{{tag::kSoundAtWith, p.x, p.y, p.z, p.w, e.code, e.extra}});
        break;
      }
      case BossEvent::Kind::kLight: r.light = e.position; break;
      // The remaining events are still handled after the end is seen.
      case BossEvent::Kind::kEnd: r.go_on = 0; break;
    }
  }
  if (ended) start_part(part, pool, cx, m.position);
  return r;
}

// True only when the part has just arrived. The caller must then call start_part, as step_frame
// does here.
bool step_part(BossEffectPart& part, Elements& pool, EffectCx& cx, const BossMotion& command) {
  // 1. The node points, for whatever rides on them.
  pool.anchors[part.node] = command.position;
  // Both points are stored before the repeat check, so riders stay in place even when the command
  // is an old one.
  pool.anchors[part.node + 1] = command.rotation;
  // 2. A command is handled once.
  const auto frame = std::int32_t(command.progress);
  // The progress bits serve as the frame number, since the progress grows with every motion step.
  // The flag covers the first command, whose bits could equal the stored frame's initial value.
  if (part.drawn_flag != 0 && part.drawn_frame == frame) return false;
  part.drawn_flag = 1;
  part.drawn_frame = frame;
  // 3. By type.
  switch (command.state) {
    case command_type::kDraw: draw_part(part, cx, command.position, command.orientation); return false;
    case command_type::kDrawAndEnd:
      draw_part(part, cx, command.position, command.orientation);
      // The generators are set to finishing and stay in the live list. They are found by id, and
      // the part then forgets them.
      for (particle::Generator& g : cx.particles.live)
        for (const std::int32_t id : part.generators)
          if (g.id == id) g.state = particle::state::kFinishing;
      part.generators.clear();
      return true;
    case command_type::kAnimate:
      if (auto* a = std::get_if<part_shape::Anim>(&part.shape)) {
        if (a->pose) {
          const ps2f::Mat4 m = ps2f::Mat4::from_srt_xyz(command.position, {}, uniform(kFour));
          // A finished pose is dropped without a last draw, and later animate commands skip it.
          if (model_anim_done(*a->pose, cx)) {
            a->pose.reset();
          } else {
            push_model_draw(*a->pose, cx, m, kHalf);
          }
        }
      } else if (auto* md = std::get_if<part_shape::Model>(&part.shape)) {
        // The pair shares one point at different sizes, 5 and 2.5, with no rotation.
        push_posed(cx, md->first, ps2f::Mat4::from_srt_zyx(command.position, {}, uniform(kFive)), ps2f::kOne);
        push_posed(cx, md->second, ps2f::Mat4::from_srt_zyx(command.position, {}, uniform(kTwoHalf)), ps2f::kOne);
      }
      return false;
    default: return false;
  }
}

// A clump that was not found draws nothing. The glowing clump and the animation go out at half
// where the model's clump uses one.
void draw_part(BossEffectPart& part, EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& orientation) {
  const ps2f::Mat4 m = ps2f::Mat4::from_srt_xyz(point, orientation, uniform(ps2f::kOne));
  if (const auto* md = std::get_if<part_shape::Model>(&part.shape)) {
    if (md->clump.found) cx.draws.push_back(ClumpDraw{m, md->clump.file, std::uint32_t(md->clump.object), ps2f::kOne, {}, kLayer, 0});
  } else if (const auto* c = std::get_if<part_shape::Clump>(&part.shape)) {
    if (c->clump.found) cx.draws.push_back(ClumpDraw{m, c->clump.file, std::uint32_t(c->clump.object), kHalf, {}, kLayer, 0});
  } else if (auto* a = std::get_if<part_shape::Anim>(&part.shape)) {
    push_posed(cx, a->pose, m, kHalf);
  }
}

// The arrival's bursts, for active parts only. Heights are mostly relative to the point, so a
// kind-0 part landing at z = 10 also bursts at 60 and 210.
void start_part(BossEffectPart& part, Elements& pool, EffectCx& cx, const ps2f::Vec4& point) {
  if (part.active != 1) return;
  const std::uint32_t d = point.z;
  switch (part.kind) {
    case 0:
      burst(cx, {0}, 0, point);
      burst(cx, {0}, 0, at_height(point, ps2f::add(d, kFifty)));
      burst(cx, {4, 0, 9}, 5, at_height(point, ps2f::add(d, kTwoHundred)));
      debris_scatter(cx, pool, point, kFifty, ps2f::kOne);
      debris_scatter(cx, pool, point, kHundred, kHalf);
      dust_bursts(cx, point);
      break;
    case 1:
      burst(cx, {1}, 1, point);
      burst(cx, {5}, 6, point, true);
      burst(cx, {9}, 13, point, true);
      break;
    case 2:
      burst(cx, {10}, 2, point);
      burst(cx, {2}, 2, at_height(point, ps2f::add(d, kSeventy)));
      burst(cx, {16, 2}, 3, at_height(point, ps2f::add(d, kSeventy)));
      // This burst and the next use fixed heights, 0 and 90, whatever the point's own z.
      burst(cx, {3, 2}, 4, at_height(point, 0));
      burst(cx, {6, 7, 8}, 7, at_height(point, kNinety));
      dust_bursts(cx, point);
      // Replaces the glowing clump, so the animate commands that follow play this pose instead.
      part.shape = part_shape::Anim{posed_object(cx.files, "particle", "ANM_x305")};
      break;
    default: break;
  }
}

// When the part ends, a pose still playing is moved out to the caller, so it can outlast the part.
// The position is the one after this step.
OwnPartStep step_own_part(BossEffectPart& part, Elements& pool, EffectCx& cx) {
  if (!part.motion) return {};
  const FrameResult r = step_frame(part, pool, cx);
  OwnPartStep out{r.go_on != 0, std::nullopt, part.motion->position};
  if (!out.alive)
    if (auto* a = std::get_if<part_shape::Anim>(&part.shape); a && a->pose) out.model = std::move(a->pose);
  return out;
}

}  // namespace tovel::effect::boss
