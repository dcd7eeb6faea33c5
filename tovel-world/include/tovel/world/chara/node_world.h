#pragma once
// The recursive world-matrix compositions that poses, posed node lists and foe drawing
// share: each matrix computed once per call, a hierarchy followed at most 64 levels, the
// rest hung at the root.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/world/chara/pose.h"

namespace tovel::chara {

// The controllers of one clip sampled at one time.
class ControllerWorld {
 public:
  ControllerWorld(const desktop::QrsFile& file, const anim::Anim& clip, const ps2f::Mat4& root, std::uint32_t shown);

  ps2f::Mat4 local(std::size_t i) const;
  std::uint32_t alpha(std::size_t i) const;
  // A controller past the clip's list stops the program.
  const ps2f::Mat4& controller_world_matrix(std::size_t i, std::uint32_t depth);

 private:
  ps2f::Mat4 root_;
  std::vector<anim::SampledObject> samples_;
  std::vector<std::optional<std::size_t>> parents_;
  std::vector<std::optional<ps2f::Mat4>> cache_;
};

// Wanted nodes over the clip's posed ones: a node that is not posed hangs under its
// parent when the parent is wanted too, else at the root.
class PosedNodeWorld {
 public:
  PosedNodeWorld(const desktop::QrsFile& file, const ps2f::Mat4& root, std::span<const std::int32_t> wanted,
                 NodeWorld posed);

  ps2f::Mat4 pose_node_world_matrix(std::int32_t node, std::uint32_t depth);

 private:
  const desktop::QrsFile& file_;
  ps2f::Mat4 root_;
  std::unordered_set<std::int32_t> wanted_;
  NodeWorld posed_;
  NodeWorld cache_;
};

// `Pose::evaluate` over node matrices the caller already has (the same pose, file and
// root), so a draw that needs both composes its controllers once.
NodeWorld evaluate_over(const Pose& pose, const desktop::QrsFile& file, const ps2f::Mat4& root,
                        std::span<const std::int32_t> extra, std::span<const PosedNode> posed);

// A skin palette: each id's evaluated matrix, the root for an id the evaluation lacks.
std::vector<ps2f::Mat4> palette_of(std::span<const std::int32_t> ids, const NodeWorld& world, const ps2f::Mat4& root);

}  // namespace tovel::chara
