#pragma once
// Parts of a boss model shown on request: a named object of the model placed by a
// matrix, or a clip of it played at a place, as model commands (kind 29) for world
// combat. Some go straight into the command list, the others through the context's push.
#include <cstdint>
#include <optional>
#include <string>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BattleCtx;

// The distance between two points, the pitch from the first down to the second and the
// heading from the first to the second.
struct TwoPointAngles {
  std::uint32_t distance = 0, pitch = 0, yaw = 0;
};
TwoPointAngles two_point_angles(const ps2f::Vec4& from, const ps2f::Vec4& to);

struct BodyClip {
  std::string name;
  std::int32_t value = 0;
};

namespace ulvareth_model {

void laser_between(BattleCtx& ctx, const ps2f::Vec4& from, const ps2f::Vec4& to, std::int32_t value);
// laser_between in two halves, for a caller that keeps the matrix of a segment it draws
// again: the segment's matrix, and the segment drawn with it.
ps2f::Mat4 laser_between_matrix(const ps2f::Vec4& from, const ps2f::Vec4& to);
void laser_segment(BattleCtx& ctx, const ps2f::Mat4& m, std::int32_t value);
void laser_at(BattleCtx& ctx, const ps2f::Vec4& at, std::uint32_t a, std::uint32_t b, std::int32_t value);
void laser_clip_at(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& at, std::uint32_t a, std::uint32_t b);
void laser_clip_between(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& from, const ps2f::Vec4& to);
void natc4_clip_at(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& at, std::uint32_t word);
void nut2_clip(BattleCtx& ctx, const ps2f::Vec4& rotation, const ps2f::Vec4& translation, std::uint32_t word);
void body_clip(BattleCtx& ctx, const std::optional<BodyClip>& clip);
void vector_clip(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& a, const ps2f::Vec4& b, std::uint32_t word);

}  // namespace ulvareth_model

}  // namespace tovel::battle
