#pragma once
// How a QRS file's objects hang together: parents and models, materials, clumps, the
// animations it holds and its dummy points (named positions, some with a rotation).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "tovel/data/qrs.h"

namespace tovel::qrs {

struct Material {
  std::int32_t id = 0;
  std::int32_t value = 0;            // +12
  std::array<std::uint8_t, 4> kept{};  // +16
  std::int16_t a = 0, b = 0;           // +20, +22
  bool operator==(const Material&) const = default;
};

struct DummyPoint {
  std::uint32_t has_rotation = 0;
  std::array<float, 3> rotation{};  // degrees
  std::array<float, 3> position{};
};

struct Clump {
  std::int32_t id = 0;
  std::vector<std::int32_t> members;
};

struct AnimationRef {
  std::uint64_t offset = 0;
  std::int32_t id = 0, frames = 0;
};

struct QrsObjects {
  std::vector<Clump> clumps;
  std::vector<AnimationRef> animations;
  std::map<std::int32_t, std::int32_t> parents, models, further, owners;
  std::map<std::int32_t, Material> materials;
  std::map<std::int32_t, std::int32_t> pair_first, pair_second, flag_links;
  std::set<std::int32_t> flagged;
  std::map<std::int32_t, DummyPoint> dummies;
};

DataResult<QrsObjects> read_objects(const QrsIndex& index);

struct PoseQuery {
  enum Kind : std::uint8_t { Position = 1, PositionAndRotation = 2 };
  Kind kind = Position;
  std::string_view name;
};

// Position x, y, z, 1 and rotation x, y, z (radians), 0; all zero when there is none.
using DummyPose = std::array<float, 8>;

DummyPose named_object_pose(const PoseQuery& query, const QrsIndex& index, const QrsObjects& objects);

// The members of the first clump holding the object, or none.
const std::vector<std::int32_t>* clump_of(const QrsObjects& objects, std::int32_t object);

}  // namespace tovel::qrs
