#pragma once
// The body of a level 3 or 4 convergence: element-draw parts placed around the target
// that grow in, glide out, gather, turn on the target and strike it, and at level 4 a
// finale of one big element draw. It lives as a task of kind 4.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw_motion.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/task_header.h"

namespace tovel::effect {
class Elements;
struct EffectCx;
struct SpellCast;
struct TaskSlot;
}  // namespace tovel::effect

namespace tovel::effect::convergence {

struct BodyPart {
  ElementDraw draw;
  DrawMotion motion;
  std::int32_t delay = 0;
  std::int32_t state = 0;  // 0 gather, 1 rise, 2 strike, 3 spent
  std::int32_t timer = 0;
  bool finished = false;
};

struct Body {
  std::vector<BodyPart> parts;
  TaskHeader header;
  std::uint32_t target_kind = 0, target = 0;
  std::int32_t level = 0;
  std::uint32_t bits = 0;
  std::uint32_t phase = 0;  // level 4: 0 the parts, 1 the finale's wait
  std::int32_t frames = 0;
  ps2f::Vec4 target_point;
  std::uint32_t cast_id = 0;
  bool strike_sent = false, first_gathered = false, once_sent = false;
};

Body build_body(EffectCx& cx, const SpellCast& cast, std::uint32_t bits, std::int32_t level);
// The body inserted as kind 4; a full table drops it with its parts.
StartResult start_body(EffectCx& cx, std::size_t cast, std::uint32_t bits, std::int32_t level);
void step_body(Body& body, Elements& pool, EffectCx& cx);
void element_request(Body& body, EffectCx& cx);
// The blast generator at the point with the texture; with no blast template it says once
// that the template is not ported yet and starts nothing.
void start_blast(EffectCx& cx, const ps2f::Vec4& point, std::int16_t texture);
// The element draw a start added, if it did, grows from size 1 to 5 over 15 frames.
void grow_element_draw(std::vector<TaskSlot>& slots, const StartResult& added);

}  // namespace tovel::effect::convergence
