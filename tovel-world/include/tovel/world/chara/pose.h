#pragma once
// The animation state of one model of the world: which clip of its file plays, how far
// it has played and how fast, and which nodes are hidden. A pose never holds its file;
// every operation is handed the file it was made for.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::anim {
struct Anim;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::chara {

// One evaluated node: its world matrix, the node and object ids of its controller and its
// alpha (a console float).
struct PosedNode {
  ps2f::Mat4 matrix;
  std::int32_t node = 0;
  std::int32_t object = 0;
  std::uint32_t alpha = 0x3F800000u;
  friend bool operator==(const PosedNode&, const PosedNode&) = default;
};

// A step track's values held at the shown frame; each value is a (low, high) pair of the
// file packed low word first.
struct TrackValues {
  std::int32_t track = 0;
  std::vector<std::uint64_t> values;
  friend bool operator==(const TrackValues&, const TrackValues&) = default;
};

using NodeWorld = std::unordered_map<std::int32_t, ps2f::Mat4>;

// How deep a node hierarchy is followed before the rest hangs at the root.
inline constexpr std::uint32_t kMaxNodeDepth = 64;

struct Pose {
  std::vector<std::uint32_t> hidden;
  std::uint64_t clip = 0;
  std::uint32_t time = 0;   // where the next step starts, in 1/256 frame
  std::uint32_t shown = 0;  // what sampling and drawing use
  std::uint32_t speed = 256;

  // A fresh pose on the clip of that name; none when the file has no such clip.
  static std::optional<Pose> make(const desktop::QrsFile& file, std::string_view clip_name);

  // The clip this pose plays; a clip index past the file's list stops the program.
  const anim::Anim& anim(const desktop::QrsFile& file) const;
  bool is_hidden(std::int32_t node) const;

  // One step of the clip player: true when a non-looping clip stands at its end.
  bool advance(const desktop::QrsFile& file);
  // The same step, with the payloads of the clip events it passed, the later list
  // entries first.
  std::pair<bool, std::vector<std::uint64_t>> advance_events(const desktop::QrsFile& file);

  std::vector<TrackValues> sample(const desktop::QrsFile& file) const;
  // The values of the first sampled track whose id is `track` into `out` (empty for none).
  void track_values(const desktop::QrsFile& file, std::int32_t track, std::vector<std::uint64_t>& out) const;
  // Texture offsets at `shown`: key -> bits 4 to 11 of the v offset above those of u.
  std::unordered_map<std::uint32_t, std::uint16_t> node_table(const desktop::QrsFile& file) const;
  // One node per controller, in controller order.
  std::vector<PosedNode> node_matrices(const desktop::QrsFile& file, const ps2f::Mat4& root) const;
  // Every controller's world matrix by object id, then the keyed and extra ids.
  NodeWorld evaluate(const desktop::QrsFile& file, const ps2f::Mat4& root, std::span<const std::int32_t> extra) const;
};

// The parent node of a node in the file's hierarchy, 0 for none.
std::int32_t parent_of(const desktop::QrsFile& file, std::int32_t node);

}  // namespace tovel::chara
