// A body's movement and aim each frame, its preparation for the next frame, and the
// placement matrix of its model.
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace frame {

void move_part(BossPart& part, BattleCtx& ctx) {
  Chara& slot = ctx.scene->at(ctx.current);
  // 1. Relative to the field's reference point.
  ps2f::Vec4 p = ctx.image(slot.pos);
  // 2. Along the move heading; a body's forward is its -y.
  if (ps2f::order_key(part.speed) != 0) {
    p.x = ps2f::add(p.x, ps2f::mul(part.speed, libm::sinf(part.move_heading)));
    p.y = ps2f::sub(p.y, ps2f::mul(part.speed, libm::cosf(part.move_heading)));
  }
  // 3. The act's own movement.
  p = ps2f::Vec4::add(p, part.act_vector);
  // 4. Back inside the field.
  ps2f::Vec4 q = ctx.wrap(p);
  // 5. Pushed out of what it ran into, never up or down.
  if (part.collision != 0 && ctx.collision) {
    if (std::optional<ps2f::Vec4> push = ctx.collision(q)) {
      push->z = 0;
      p = ps2f::Vec4::add(p, *push);
      q = ps2f::Vec4::add(q, *push);
    }
  }
  slot.center = p;
  slot.pos = q;
}

void aim_only(AimRecord& record, BattleCtx& ctx) {
  const Chara& slot = ctx.scene->at(ctx.current);
  record.image = ctx.image(record.point);
  record.distance = ctx.distance_2d(slot.center, record.image);
  record.heading = heading(slot.center, record.image);
}

void aim(BossPart& part, BattleCtx& ctx) {
  part.collect_notes(ctx, {});
  part.track_target(ctx);
  AimRecord r{part.aim_point, part.aim_image, part.aim_distance, part.aim_heading};
  aim_only(r, ctx);
  part.aim_image = r.image;
  part.aim_distance = r.distance;
  part.aim_heading = r.heading;
}

ps2f::Mat4 placement_matrix(std::uint32_t kind, std::uint32_t scale, const ps2f::Vec4& translation,
                            const ps2f::Vec4& rotation) {
  switch (kind) {
    case 1:
      return ps2f::Mat4::from_rt_xyz(translation, rotation);
    case 2:
      return ps2f::Mat4::from_srt_zyx(translation, rotation, {scale, scale, scale, ps2f::kOne});
    case 3:
      return ps2f::Mat4::from_translation(translation);
    default:
      return ps2f::Mat4::from_rotation_translation(translation, rotation);
  }
}

}  // namespace frame

void Boss::begin_frame(BattleCtx& ctx) {
  // 1. The frame's outputs start empty; the slot's place and the part's turn are kept.
  motion_frame = 0;
  output.record.reset();
  requests.clear();
  for (auto& list : frame_lists) list.clear();
  motion_shown = 0;
  act_eight = 0;
  sub_bodies.clear();
  leaf_objects.clear();
  image_entries.clear();
  image_points.clear();
  markers.clear();
  output.position = ctx.scene->at(ctx.current).pos;
  output.rotation = part.rotation;
  output.shown = part.shown;
  output.byte = 0;
  // 2. Each system prepares; a preparation may list sub-bodies.
  for (std::size_t i = 0; i < systems.size(); ++i) {
    systems::prepare(systems[i].second, *this, ctx);
  }
  // 3. Each listed sub-body is begun in its own slot, out of its foe record meanwhile.
  for (std::size_t i = 0; i < sub_bodies.size(); ++i) {
    const Slot slot = sub_bodies[i];
    // A slot past the scene (a part gone with its slot) is skipped like one without a body.
    if (!ctx.scene->contains(slot)) continue;
    FoeRecord* foe = ctx.scene->at(slot).foe();
    if (foe == nullptr || !foe->boss) continue;
    Box<Boss> taken = std::move(foe->boss);
    foe->boss.reset();
    const Slot saved = ctx.current;
    ctx.current = slot;
    taken->begin_frame(ctx);
    ctx.current = saved;
    // Whatever was stored there meanwhile gives way; a slot no longer a foe drops it.
    if (!ctx.scene->contains(slot)) continue;
    if (FoeRecord* back = ctx.scene->at(slot).foe()) back->boss = std::move(taken);
  }
}

}  // namespace tovel::battle
