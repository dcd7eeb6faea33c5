// A race creature's frame: the flag race drives the creature it addresses through its
// steps (the camera on it, the start clips, the run to its point, the return to the
// start); the others only collide and animate.
#include <algorithm>
#include <bit>

#include "moggle/feed_detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/moggle/behaviour.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t race_f(float v) { return std::bit_cast<std::uint32_t>(v); }

void look_at_creature(Moggle& m, battle::Camera* camera) {
  if (camera == nullptr) return;
  selected_preset(*camera).target = {m.position.x, m.position.y, ps2f::add(m.position.z, race_f(100.0f)),
                                     m.position.w};
  tell_camera(m, *camera);
}

// Counts the step's frames; true once the counter has reached `from`.
bool counted(Moggle& m, std::int32_t from) { return ++m.frames >= from; }

void driven_step(Moggle& m, MoggleContext& ctx, std::uint16_t& step) {
  switch (step) {
    case 1:
      look_at_creature(m, ctx.camera);
      return;
    case 2:
      if (ctx.hits) ctx.hits->remove_body(m.body);
      ++step;
      m.frames = 0;
      m.form = ctx.race.creature_id;
      return;
    case 3:
      if (counted(m, 7)) {
        m.play(1, m.stage);
        ++step;
        m.frames = 0;
      }
      return;
    case 4:
      if (counted(m, 92)) {
        m.play(2, m.stage);
        ++step;
        m.frames = 0;
        // The point list entry is checked against the list; a missing one keeps the target.
        const auto& list = m.form != 0 ? ctx.race.form_points : ctx.race.start_points;
        const auto index = static_cast<std::size_t>(m.form != 0 ? m.form : std::max(ctx.race.point_index, 0));
        if (index < list.size()) m.target = list[index];
      }
      return;
    case 5: {
      m.phase = 0;
      const std::uint32_t w = battle::heading(m.position, m.target);
      m.heading = part_turn(m.heading, w, 8);
      m.position.x = ps2f::add(m.position.x, ps2f::mul(race_f(12.0f), libm::sinf(w)));
      m.position.y = ps2f::sub(m.position.y, ps2f::mul(race_f(12.0f), libm::cosf(w)));
      look_at_creature(m, ctx.camera);
      return;
    }
    case 7:
      if (ctx.hits) ctx.hits->add_body(m.body);
      m.position = m.start_position;
      m.rotation = m.start_rotation;
      m.play(0, m.stage);
      return;
    default:
      return;
  }
}

void free_turn(Moggle& m) {
  if (m.sub_step == 1) {
    m.heading = battle::turn_toward(m.heading, m.target_heading, 64);
  } else if (m.sub_step == 2) {
    m.heading = part_turn(m.heading, m.turn_target, 7);
    if (chara::world_radians_to_angle(m.heading) == chara::world_radians_to_angle(m.turn_target)) m.sub_step = 0;
  }
}

}  // namespace

void race_frame(Moggle& m, MoggleContext& ctx) {
  const std::uint8_t volume = ctx.hits ? ctx.hits->selector() : 0;
  if (volume != 0) {
    if (ctx.race.step == nullptr) {
      free_turn(m);
    } else if (ctx.race.creature_id + kFormIdBase == m.chara_id) {
      if (*ctx.race.step == 6) return;
      driven_step(m, ctx, *ctx.race.step);
    }
  }
  if (ctx.hits) {
    if (volume != 0) {
      // Only whether it touches something; the race places its creatures itself.
      m.body.position = m.position;
      const bool touching = ctx.hits->ground_at(m.body) != 0;
      m.blocked = touching ? 1 : 0;
      m.blocked_frames = touching ? static_cast<std::int16_t>(m.blocked_frames + 1) : std::int16_t{0};
    } else {
      push_out(m, *ctx.hits);
    }
  }
  const std::int16_t low = static_cast<std::int16_t>(m.ground_bits & 0xFFFFu);
  const std::int16_t high = static_cast<std::int16_t>(m.ground_bits >> 16);
  for (const std::uint64_t e : m.events[0]) m.footsteps.push_back({m.position, e, {low, high}});
  m.events[0].clear();
  if (m.main_found != 0 && m.small && m.small->file) m.events[0] = m.main.advance_events(*m.small->file).second;
}

}  // namespace tovel::moggle
