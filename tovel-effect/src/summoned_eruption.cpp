// The water body's eruption: at level 3 a shower of the fall it carries, at level 4
// sprites that burst one by one round its centre, throwing debris, the first with the
// spell's hit, every fourth with its sounds and every odd one with an element model.
#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summoned {
namespace {

constexpr std::uint32_t kEruptScale = 0x41200000u;  // 10.0
constexpr std::uint32_t kWater = 0x08;

void erupt(State& s, Elements& pool, EffectCx& cx, std::size_t i, const ps2f::Vec4& at) {
  debris::start_3(pool, cx, at, parts::ground_turn(cx), parts::kThrow, kWater, 10, true);
  cx.tasks.add(cx, at, parts::kNoTurn, 161);
  if (i % 4 == 0) {
    kinds::sound_at(cx, s.pos, 35);
    push_request(cx, HostRequest{{tag::kSoundAtWith, s.pos.x, s.pos.y, s.pos.z, s.pos.w, 66, 52}});
  }
  if (i % 2 == 1) start_element_model(cx, at, kWater);
  if (i == 0) spell_hit(cx, s);
}

}  // namespace

void build_eruption(EffectCx& cx, State& s, std::size_t cast, std::int32_t count) {
  if (s.phase == 3) {
    s.fall = fall::new_impact(cx, cast, kWater, 4);
    s.fall->go = 1;
    s.fall->owner = s.owner.value_or(0);
    for (std::int32_t i = 0; i < count; ++i) cx.tasks.add(cx, s.centre, parts::model_turn(cx), 161);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    Piece p{sprite_x006(cx), (5 * i) / 2 + 1};
    // No absolute value here: a draw may start below its centre's far side.
    const std::uint32_t d = ps2f::add(parts::bits(100.0f), parts::scaled(cx, 500.0));
    const std::uint32_t a = parts::turn(cx);
    const std::uint32_t e = parts::turn(cx);
    p.draw.position = p.draw.bolt_start = parts::around(cx, s.centre, parts::swung(d, a, e));
    p.draw.scale = parts::all_lanes(kEruptScale);
    s.pieces.push_back(std::move(p));
    cx.tasks.add(cx, s.centre, parts::model_turn(cx), 161);
  }
}

void step_eruption(State& s, Elements& pool, EffectCx& cx) {
  if (s.fall) {
    s.fall->step(pool, cx);
    if (s.fall->header.finished) spell_hit(cx, s), s.finished = 1;
    return;
  }
  bool all = true;
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    Piece& p = s.pieces[i];
    if (p.draw.done()) continue;
    all = false;
    if (p.delay > 0 && --p.delay == 0) erupt(s, pool, cx, i, p.draw.position);
    if (p.delay > 0) continue;
    p.draw.step(cx);
  }
  if (all) s.finished = 1;
}

}  // namespace tovel::effect::summoned
