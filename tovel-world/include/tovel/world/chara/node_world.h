#pragma once
// The recursive world-matrix compositions that poses, posed node lists and foe drawing
// share: each matrix computed once per call, a hierarchy followed at most 64 levels, the
// rest hung at the root.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/world/chara/pose.h"

namespace tovel::chara {

// Node id -> matrix over the few nodes of one model: a flat table searched in insertion
// order, so an evaluation that runs every frame keeps its room instead of hashing anew.
class NodeTable {
 public:
  using Row = std::pair<std::int32_t, ps2f::Mat4>;
  void clear() { rows_.clear(); }
  void reserve(std::size_t n) { rows_.reserve(n); }
  const ps2f::Mat4* get(std::int32_t node) const {
    for (const auto& [id, m] : rows_)
      if (id == node) return &m;
    return nullptr;
  }
  void insert_or_assign(std::int32_t node, const ps2f::Mat4& m) {
    for (auto& [id, at] : rows_)
      if (id == node) {
        at = m;
        return;
      }
    rows_.emplace_back(node, m);
  }
  std::span<const Row> rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

// The buffers one controller evaluation fills; a caller that evaluates every frame keeps
// them so their room stays.
struct ControllerRoom {
  std::vector<anim::SampledObject> samples;
  std::vector<std::optional<std::size_t>> parents;
  std::vector<std::optional<ps2f::Mat4>> cache;
  std::vector<std::pair<std::int32_t, std::size_t>> by_node;
};

// The controllers of one clip sampled at one time.
class ControllerWorld {
 public:
  ControllerWorld(const desktop::QrsFile& file, const anim::Anim& clip, const ps2f::Mat4& root, std::uint32_t shown,
                  ControllerRoom& room);

  ps2f::Mat4 local(std::size_t i) const;
  std::uint32_t alpha(std::size_t i) const;
  // A controller past the clip's list stops the program.
  const ps2f::Mat4& controller_world_matrix(std::size_t i, std::uint32_t depth);

 private:
  ps2f::Mat4 root_;
  std::vector<anim::SampledObject>& samples_;
  std::vector<std::optional<std::size_t>>& parents_;
  std::vector<std::optional<ps2f::Mat4>>& cache_;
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

// The buffers `pose_draw_list` fills, kept by a caller that draws every frame.
struct DrawListRoom {
  ControllerRoom controllers;
  std::vector<std::int32_t> ids;
  std::vector<std::int32_t> wanted;
  NodeTable known;
  std::vector<PosedNode> posed;
  std::vector<std::pair<std::uint32_t, std::size_t>> order;
  std::vector<PosedNode> sorted;
};

// `Pose::node_matrices` into `out`, its room kept.
void node_matrices_into(const Pose& pose, const desktop::QrsFile& file, const ps2f::Mat4& root,
                        ControllerRoom& room, std::vector<PosedNode>& out);
// `evaluate_over` into a flat table, its room kept: the same ids and matrices.
void evaluate_over_into(const Pose& pose, const desktop::QrsFile& file, const ps2f::Mat4& root,
                        std::span<const std::int32_t> extra, std::span<const PosedNode> posed, DrawListRoom& room);

// A skin palette: each id's evaluated matrix, the root for an id the evaluation lacks.
std::vector<ps2f::Mat4> palette_of(std::span<const std::int32_t> ids, const NodeWorld& world, const ps2f::Mat4& root);

}  // namespace tovel::chara
