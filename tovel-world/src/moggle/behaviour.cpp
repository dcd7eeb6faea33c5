// The Moggle's frame: the wrap beside the player, the state's behaviour, the ground, the
// push out of the walls and bodies, then its poses, footsteps and mood bubbles. The draw
// entries of a frame are not built here yet.
#include "tovel/world/moggle/behaviour.h"

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/npc.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/moggle/feed.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t kStandTurnRate = 64;
constexpr std::int32_t kWaitFrames = 150;

void stand_step(Moggle& m, bool keep_playing) {
  if (m.sub_step == 0) {
    if (!keep_playing) m.play(0, m.stage);
    m.sub_step = 1;
  }
  m.heading = battle::turn_toward(m.heading, m.target_heading, kStandTurnRate);
}

void wait_step(Moggle& m) {
  if (m.sub_step == 0) {
    if (m.previous_state != 1) m.play(0, m.stage);
    m.previous_state = 1;
    m.sub_step = 1;
  }
  if (m.frames > kWaitFrames) {
    m.state = 3;
    m.sub_step = 0;
    m.frames = 0;
    return;
  }
  ++m.frames;
}

void state_step(Moggle& m, MoggleContext& ctx) {
  switch (m.state) {
    case 0:
      stand_step(m, false);
      return;
    case 1:
      wait_step(m);
      return;
    case 2:
      stand_step(m, m.sub_step == 0 && m.anim_slot == 0);
      return;
    case 3:
      roam_step(m, ctx);
      return;
    case 6:
      if (ctx.camera && ctx.save && ctx.world_random && ctx.effect_random)
        feed_step(m, *ctx.camera, *ctx.save, *ctx.world_random, *ctx.effect_random);
      return;
    case 7:
      if (ctx.camera && ctx.save && ctx.world_random) change_step(m, *ctx.camera, *ctx.save, *ctx.world_random);
      return;
    default:
      // 4 (ridden), 5 and 8 (locked) have no behaviour of their own.
      return;
  }
}

}  // namespace

void push_out(Moggle& m, chara::HitSet& hits) {
  m.body.position = m.position;
  if (hits.ground_at(m.body) == 0) {
    m.blocked = 0;
    m.blocked_frames = 0;
    return;
  }
  const ps2f::Vec4& push = m.body.push;
  m.position = {ps2f::add(m.position.x, push.x), ps2f::add(m.position.y, push.y), ps2f::add(m.position.z, push.z),
                m.position.w};
  m.relative = {ps2f::add(m.relative.x, push.x), ps2f::add(m.relative.y, push.y), ps2f::add(m.relative.z, push.z),
                m.relative.w};
  m.body.position = m.position;
  // The set keeps a copy of a registered body: it takes the new position and body data.
  if (m.body.registered != 0) {
    hits.remove_body(m.body);
    hits.add_body(m.body);
  }
  m.blocked = 1;
  m.blocked_frames = static_cast<std::int16_t>(static_cast<std::uint16_t>(m.blocked_frames) + 1u);
}

namespace {

void footsteps_of(Moggle& m, const std::vector<std::uint64_t>& events) {
  const auto low = static_cast<std::int16_t>(m.ground_bits & 0xFFFFu);
  const auto high = static_cast<std::int16_t>(m.ground_bits >> 16);
  for (const std::uint64_t e : events) m.footsteps.push_back({m.position, e, {low, high}});
}

std::vector<std::uint64_t> step_pose(chara::Pose& pose, const PropRef& model) {
  if (!model || !model->file) return {};
  return pose.advance_events(*model->file).second;
}

// Every 211th frame a creature whose mood is above 2 shows its bubble.
void mood_bubble(Moggle& m) {
  if (m.bubbles == 0 || m.show_mood == 0) return;
  if (m.bubble_frames == 0 && m.mood > 2) {
    MoggleRequest r{.tag = 7};
    r.words[0] = (m.mood - 3) / 2;
    m.requests.push_back(r);
  }
  m.bubble_frames = m.bubble_frames >= 210 ? 0 : m.bubble_frames + 1;
}

// The poses of the stage step and their events become footsteps. The draw entries of
// this step wait for the characters' view fade, which decides whether the small body is
// drawn.
// Whether the camera shows the small creature this frame, its view factor refreshed.
bool seen_by_camera(Moggle& m, const MoggleContext& ctx) {
  if (ctx.camera == nullptr) return false;
  const std::uint8_t drawn = chara::chara_view_fade(m.display, m.position, *ctx.camera, ctx.player);
  m.view_factor = m.display.distance_factor;
  return drawn != 0;
}

// The stage's pose steps, its events become footsteps and its model joins the draw list
// (scaled: the creature's size goes with its matrix).
void animate(Moggle& m, const MoggleContext& ctx) {
  switch (m.anim_stage) {
    case 0:
    case 1:
      if (m.main_found != 0) {
        m.events[0] = step_pose(m.main, m.small);
        footsteps_of(m, m.events[0]);
      }
      if (seen_by_camera(m, ctx) && m.main_found != 0) m.draws.push_back({m.view_factor, 0, 1});
      return;
    case 2:
    case 3:
      if (m.adult_pose) {
        m.events[1] = step_pose(*m.adult_pose, m.adult);
        footsteps_of(m, m.events[1]);
        m.draws.push_back({m.alphas[1], 1, 1});
      }
      mood_bubble(m);
      return;
    case 4:
      footsteps_of(m, m.events[2]);
      m.events[2].clear();
      if (m.form_pose && m.form_model) {
        m.events[2] = step_pose(*m.form_pose, m.form_model);
        m.draws.push_back({ps2f::kOne, 2, 1});
      }
      return;
    default:
      return;
  }
}

}  // namespace

void Moggle::update(MoggleContext& ctx) {
  {
    const ps2f::Vec4 d = systems::wrap_delta(position, ctx.player);
    relative = d;
    position.x = ps2f::add(ctx.player.x, d.x);
    position.y = ps2f::add(ctx.player.y, d.y);
    position.w = 0x3F800000u;
  }
  if (state == 9) {
    race_frame(*this, ctx);
    return;
  }
  state_step(*this, ctx);
  if (ctx.hits == nullptr) return;
  if (ground_follow != 0 && state != 3 && state != 7) {
    position.z = ctx.hits->move_point(position, chara::kWalkMask);
    ground_bits = ctx.hits->ground_attributes();
  }
  push_out(*this, *ctx.hits);
  if (growing != 0) {
    step_growth_poses(*this);
    return;
  }
  animate(*this, ctx);
}

}  // namespace tovel::moggle
