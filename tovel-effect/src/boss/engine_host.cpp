// The effect engine's host of Brannoch's pieces and the holder that runs them.
#include "tovel/effect/boss/engine_host.h"

#include <algorithm>

#include "tovel/data/bytes.h"
#include "tovel/effect/context.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

// The 104 bytes of a starter command: the kind word, then the kind's floats in order.
StarterRequest starter_of(const battle::cmd::EffectStart& c) {
  // Little-endian 32-bit words, counted from the kind word at 0. The 104 bytes hold 26 of them, so
  // 25 is the last index that may be read.
  const auto word = [&](std::size_t n) { return le::u32(c.request.data() + 4 * n); };
  const auto vec = [&](std::size_t n) { return ps2f::Vec4{word(n), word(n + 1), word(n + 2), word(n + 3)}; };
  StarterRequest q;
  q.kind = word(0);
  // The kind decides the layout, so the position starts at word 1 for kinds 1 and 2 but at word 2
  // for kinds 0 and 3, where a single float precedes it. Fields a kind doesn't carry keep their
  // defaults, and an unknown kind keeps just its number.
  switch (q.kind) {
    case 0:
      q.size = word(1);
      q.position = vec(2);
      q.velocity = vec(6);
      break;
    case 1: q.position = vec(1); break;
    case 2:
      q.position = vec(1);
      q.rotation = vec(5);
      break;
    case 3:
      q.angle = word(1);
      q.position = vec(2);
      // Four words per velocity from word 6 on: k = 1 reads words 10 to 13.
      for (std::size_t k = 0; k < q.velocities.size(); ++k) q.velocities[k] = vec(6 + 4 * k);
      break;
    default: break;
  }
  return q;
}

}  // namespace

// Unlike wrap_point, this one depends on where the subject stands at the time of the call.
ps2f::Vec4 EngineBossHost::unwrap_point(const ps2f::Vec4& point) {
  EffectHost& h = view_.host();
  return wrap_into_view(point, h.subject_position(), h.bounds());
}

// The bounds pair x with z and y with w: the first two lanes of the point wrap, the height passes
// through and w becomes one.
ps2f::Vec4 EngineBossHost::wrap_point(const ps2f::Vec4& point) {
  const ps2f::Vec4 b = view_.host().bounds();
  return {wrap_range(point.x, b.x, b.z), wrap_range(point.y, b.y, b.w), point.z, ps2f::kOne};
}

std::uint32_t EngineBossHost::plane_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return view_.planar_distance(a, b);
}

// Nothing takes effect here. The command waits in the view until the piece's step has returned.
void EngineBossHost::push_command(battle::BattleCommand command) { view_.push(effect_command(command)); }

// A command with no effect counterpart still answers, as Other, so a caller needs no empty case.
BossEffectCommand effect_command(const battle::BattleCommand& command) {
  namespace cmd = battle::cmd;
  if (const auto* c = std::get_if<cmd::CueAt>(&command))
    return boss_command::SoundAt{c->position, std::uint32_t(c->cue)};
  if (const auto* c = std::get_if<cmd::Cue>(&command)) return boss_command::Sound{std::uint32_t(c->cue)};
  if (const auto* c = std::get_if<cmd::CueByte>(&command))
    return boss_command::SoundWith{std::uint32_t(c->cue), c->byte};
  if (const auto* c = std::get_if<cmd::EffectStart>(&command)) return boss_command::Starter{starter_of(*c)};
  return boss_command::Other{};
}

// Types 6, 7 and 8 become tags 0, 1 and 2, and any other type makes no piece. The radius survives
// for type 7 alone and the count for 7 and 8, with negatives raised to zero: type 7 with count -3
// gives tag 1, its radius and count 0.
std::optional<BrannochPiece> BrannochPiece::make(std::uint8_t type, std::uint32_t radius, std::int32_t count,
                                                 battle::PoolBox record) {
  if (type < 6 || type > 8) return std::nullopt;
  BrannochPiece p;
  p.tag = std::uint8_t(type - 6);
  p.radius = type == 7 ? radius : 0;
  p.count = type == 6 ? 0 : std::max(count, 0);
  p.record = std::move(record);
  return p;
}

// True keeps the piece. That is also the answer when the tag has no step function or the record is
// empty, so such a piece stays until something else removes it.
bool BrannochPiece::step(Elements& pool, EffectCx& cx, const battle::EffectRecordSteps& steps) {
  // The order must match the tags that make hands out: 0 trail, 1 effect, 2 spark.
  const battle::EffectRecordStep table[] = {steps.trail, steps.effect, steps.spark};
  const battle::EffectRecordStep run = tag < 3 ? table[tag] : nullptr;
  if (!run || !record) return true;
  BossEffectView view(cx.host, cx.files.volume);
  EngineBossHost host(view);
  const battle::EffectStepAnswer answer = run(*record.get(), host);
  // What the piece asked for happens after its step, in the order it asked.
  for (const BossEffectCommand& c : view.commands) starters::apply_command(true, pool, cx, c);
  return answer.keep;
}

}  // namespace tovel::effect::boss
