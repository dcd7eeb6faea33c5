// The fire body's program: its flames show one by one around the centre, each with an
// element model, a sound and the screen's shake, the first with the spell's hit.
#include <bit>
#include <cmath>

#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval_object.h"

namespace tovel::effect::summoned {
namespace {

constexpr std::uint32_t kTwo = 0x40000000u;

using parts::model_turn;
using parts::swung;

}  // namespace

void build_staggered(EffectCx& cx, State& s, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    Piece p{element_model_x305(cx, 0), (5 * i) / 2 + 1};
    const std::uint32_t d = parts::distance(cx, 500.0, 100.0f);
    const std::uint32_t a = parts::turn(cx);
    const std::uint32_t e = parts::turn(cx);
    p.draw.scale = {kTwo, kTwo, kTwo, ps2f::kOne};
    p.draw.position = p.draw.bolt_start = parts::around(cx, s.centre, swung(d, a, e));
    s.pieces.push_back(std::move(p));
    cx.tasks.add(cx, s.centre, model_turn(cx), 162);
  }
}

void step_staggered(State& s, EffectCx& cx) {
  bool all = true;
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    Piece& p = s.pieces[i];
    if (p.draw.done()) continue;
    all = false;
    if (p.delay > 0 && --p.delay == 0) {
      start_element_model(cx, p.draw.position, 0x10);
      kinds::sound_at(cx, p.draw.position, 35);
      impact_requests(cx, s.pos);
      if (i == 0) spell_hit(cx, s);
    }
    if (p.delay > 0) continue;
    p.draw.step(cx);
    // A clip the volume lacks has nothing to play: it has ended as it shows.
    if (const auto* piece = std::get_if<shape::Piece>(&p.draw.shape); piece && !piece->pose)
      p.draw.header.finished = 1;
  }
  if (all) s.finished = 1;
}

void start_element_model(EffectCx& cx, const ps2f::Vec4& point, std::uint32_t mask) {
  if (std::popcount(mask & 0xFCu) != 1 || (mask & ~0xFCu) != 0) return;
  constexpr std::uint8_t kCodes[6] = {196, 190, 191, 193, 192, 194};
  const std::uint8_t code = kCodes[std::countr_zero(mask) - 2];
  const ps2f::Vec4 rotation = model_turn(cx);
  const std::uint32_t d = ps2f::add(0x42C80000u, parts::scaled(cx, 300.0));
  const std::uint32_t a = parts::bits(std::fabs(parts::value(parts::turn(cx))));
  const std::uint32_t e = parts::turn(cx);
  cx.tasks.add(cx, parts::around(cx, point, swung(d, a, e)), rotation, code);
}

void spell_hit(EffectCx& cx, const State& s) {
  if (s.owner) upheaval::push_spell_hit(cx, *s.owner);
}

void impact_requests(EffectCx& cx, const ps2f::Vec4& point) {
  if (!on_screen(cx, point)) return;
  push_request_7(cx, 20);
  push_request_4(cx, 2, 2, 20, 2);
}

}  // namespace tovel::effect::summoned
