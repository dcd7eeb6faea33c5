#pragma once
// The support routines world combat and the frame hand each other for the hit meshes:
// the sweep query the characters' updates call, a stage character's move through the
// hit set and its wrapped points.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/combat_stage.h"

namespace tovel::world {

// What a sweep query is made over: world combat's sweep with the hit set's mask, flag
// byte and origin.
struct HitQuery {
  const MeshSweep* sweep = nullptr;
  std::uint32_t mask = 0;
  std::uint8_t flag_byte = 0;
  ps2f::Vec4 origin;
};

// The swept result of a motion; no hit without a sweep to ask.
struct MeshSweepQuery {
  HitQuery query;
  SurfaceHit operator()(const SurfaceQueryRecord& motion) const;
};

// Probes the ground at the stage's point, grounds the motion's end, sweeps from the
// point to it (the point stops at the first contact) and takes the collision entry out
// of the set.
void stage_move(StageRecord& stage, chara::HitSet& hits);

// The point as an offset from the stage's point, brought back into the area; and the
// offset from the stage's point to the point, the short way round.
ps2f::Vec4 stage_wrap_into(const StageRecord& stage, const ps2f::Vec4& point);
ps2f::Vec4 stage_wrap_offset(const StageRecord& stage, const ps2f::Vec4& point);

}  // namespace tovel::world
