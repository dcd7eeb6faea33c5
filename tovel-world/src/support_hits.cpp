#include "tovel/world/support_hits.h"

#include "tovel/battle/geometry.h"

namespace tovel::world {

SurfaceHit MeshSweepQuery::operator()(const SurfaceQueryRecord& motion) const {
  if (!query.sweep) return {};
  return query.sweep->sweep(query.mask, query.flag_byte, query.origin, motion);
}

void stage_move(StageRecord& stage, chara::HitSet& hits) {
  // The body is pushed where the character stood when the move began.
  stage.entry.position = stage.point;
  stage.ground = hits.ground_at(stage.entry);
  // The motion ends on the ground under its end, unless the meshes stop it first.
  ps2f::Vec4 end = stage.target;
  end.z = hits.move_point(end, stage.mask);
  const chara::SweepHit hit = hits.sweep(stage.point, end, stage.mask, stage.mode != 0);
  stage.point = hit.hit ? hit.point : end;
  hits.remove_body(stage.entry);
}

ps2f::Vec4 stage_wrap_into(const StageRecord& stage, const ps2f::Vec4& point) {
  return battle::wrap_into(stage.bounds, stage.point, point).offset;
}

ps2f::Vec4 stage_wrap_offset(const StageRecord& stage, const ps2f::Vec4& point) {
  return battle::wrap_offset(stage.bounds, stage.point, point).offset;
}

}  // namespace tovel::world
