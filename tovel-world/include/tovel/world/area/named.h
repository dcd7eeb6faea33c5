#pragma once
// Model instances built from a model file by object name: the named objects an ambient
// system places one step at a time, a named object's model as a lone instance, the
// instance of the posed node that carries a target's model, and a character's movement
// length.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class QrsFile;
}
namespace tovel::chara {
struct Pose;
}

namespace tovel::area {

// One placement entry of a system's descriptor: the placement record and its name record.
struct NamedPlacement {
  std::uint8_t flags = 0;             // bit 0: placed only while the descriptor's condition holds
  std::optional<std::string> at;      // the object whose stored position places it; none: identity
  std::optional<std::string> object;  // the name record: the object drawn; none skips the entry
};

struct PlacedObject {
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  std::vector<std::uint32_t> parts;
  friend bool operator==(const PlacedObject&, const PlacedObject&) = default;
};
struct PlacementSkip {
  friend bool operator==(PlacementSkip, PlacementSkip) = default;
};
struct PlacementEnd {
  friend bool operator==(PlacementEnd, PlacementEnd) = default;
};
using PlacementStep = std::variant<PlacedObject, PlacementSkip, PlacementEnd>;

// The walk over one descriptor's entries against its model file.
struct PlacementWalk {
  const desktop::QrsFile* file = nullptr;
  std::span<const NamedPlacement> entries;
  bool condition = false;
  std::size_t next = 0;
};

// One entry: the placed object, a skip (no name record, or a condition that is clear) or
// the end. A position object the file lacks, or lacks a stored position for, fails with
// its name; the walk then stands past that entry.
std::expected<PlacementStep, std::string> place_named_object(PlacementWalk& walk);

// A drawable instance of one model, hung from nothing, its bound unset.
struct NamedInstance {
  const desktop::QrsFile* file = nullptr;
  std::int32_t model = 0;
  std::int32_t parent = -1;
  std::uint32_t bound = 0x7F7FFFFFu;  // the largest float
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  friend bool operator==(const NamedInstance&, const NamedInstance&) = default;
};

// The model of the named object (its id through the file's alias map, then its model
// through the object-model map); none when the name, either map or the model is missing.
std::optional<NamedInstance> named_model_instance(const desktop::QrsFile& file, std::string_view object);

// What a posed node's instance is built for: the model it carries and the instance made.
struct NodeTarget {
  std::int32_t model = 0;
  std::optional<NamedInstance> instance;
};

// The pose's nodes under `root` in controller order; the first whose object carries the
// target's model gets the instance, at that node's matrix, in place of any earlier one.
// No such node leaves the target as it was.
void posed_node_instance(NodeTarget& target, const desktop::QrsFile& file, const chara::Pose& pose,
                         const ps2f::Mat4& root);

// The length of a movement vector (x, y and z) through the volume's square root.
std::uint32_t movement_length(std::uint8_t sqrt_sel, const ps2f::Vec4& movement);

}  // namespace tovel::area
