#pragma once
// The scene that is playing: a stream file's grouped objects placed with their parents,
// its effect objects, lights, shadow lights and camera, and the clock that runs the
// file's timed commands frame by frame. Floats are ps2f bit patterns.
//
//   auto scene = stream::StreamScene::build(files, 2, 0);
//   scene.advance(files);
//   const auto world = scene.world_matrix(0);
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/light.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/view.h"
#include "tovel/stream/load.h"

namespace tovel::stream {

using ps2f::Mat4;
using ps2f::Vec4;

// An object of a loaded file: the file's place in the player's list and the object id.
struct ObjectRef {
  std::uint64_t file = 0;
  std::int32_t id = 0;
  auto operator<=>(const ObjectRef&) const = default;
};

struct ResolvedObject {
  std::uint64_t file = 0;
  std::int32_t id = 0;
  std::uint16_t kind = 0;
  bool operator==(const ResolvedObject&) const = default;
};

struct SceneObject {
  std::optional<std::size_t> parent;
  std::optional<ObjectRef> model;
  std::optional<ObjectRef> shadow;
  std::optional<std::size_t> shadow_light;
  std::uint64_t group = 0;
  Mat4 local = Mat4::identity();
  std::int32_t id = 0;
  std::uint32_t own_opacity = 0, opacity = 0;
  std::int32_t pair_key = 0;
  std::int16_t layer = 0;
  bool inherits_opacity = false, hidden_at_origin = false;
  std::uint8_t draw_flags = 0;
};

struct SceneActor {
  std::optional<std::size_t> parent;
  std::uint64_t group = 0;
  ObjectRef effect;
  Mat4 matrix = Mat4::identity();
  std::array<std::uint32_t, 2> scale{ps2f::kOne, ps2f::kOne};
  std::int32_t id = 0;
  std::uint32_t last_opacity = 0, roll = 0, opacity = 0;
  std::int16_t layer = 0;
  std::int16_t effect_frame = -1;  // -1 stopped, -2 restarts at the next key
  std::int16_t effect_frames = 0;
  bool repeats_while_placed = false;
};

struct SceneLight {
  light::Light light;
  std::int32_t id = 0;
  // -1 for directional lights, 0 for the others: the drawing visits lights by level.
  std::int8_t level() const { return std::int8_t(light.switch_byte); }
};

struct ShadowLight {
  Vec4 direction{0, 0, 0, ps2f::kOne};
  std::int32_t a = 0;
  std::uint32_t strength = 0;
  std::int16_t slot = 0;
  std::int16_t b = 0, c = 0;
  std::uint8_t d = 0, e = 0;
};

using SceneCamera = desktop::ViewCamera;

struct SceneCue {
  std::uint32_t frame = 0;
  std::int32_t word = 0, code = 0, value = 0;
  bool operator==(const SceneCue&) const = default;
};

// One entry per frame; only the present ones are kept, each frame's mark to the index of
// its command.
struct SeekTable {
  std::uint64_t size = 0;
  std::unordered_map<std::uint32_t, std::uint64_t> marks;
};

// What the per-scene code sets for the drawing's fog; not present at build.
struct SceneFog {
  bool present = false;
  std::uint32_t slope = 0, offset = 0, low = 0, high = 0;
  std::array<std::uint8_t, 3> colour{};
};

inline constexpr std::uint16_t kClockClamped = 0x01, kClockRestart = 0x20;
inline constexpr std::uint16_t kSceneEnded = 0x14;
inline constexpr std::uint32_t kEndMark = 0xFFFFFFFF, kLoopMark = 0xFFFFFFFE;

using LoadedFiles = std::span<const StreamFile>;

// A pair list of a scene's file: its count of pairs, of which those past the file's end
// read as zeros. Those are only counted, so a cut list costs nothing however large its
// count says it is.
struct PairList {
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;  // the pairs inside the file
  std::uint32_t zeros = 0;                                   // the (0, 0) pairs after them
};

struct StreamScene {
  std::vector<SceneObject> objects;
  std::vector<std::optional<std::string>> object_names;
  std::vector<std::vector<std::optional<std::size_t>>> group_members;
  std::vector<SceneActor> actors;
  std::vector<std::pair<std::int16_t, std::vector<std::size_t>>> layer_lists;
  std::vector<SceneLight> lights;
  std::vector<SceneCue> cues;
  std::vector<Bytes> pcm_blocks;
  std::vector<ShadowLight> shadow_lights;
  std::optional<SeekTable> seek_table;
  std::optional<std::int32_t> active_camera;
  SceneFog fog;
  std::unordered_map<std::int32_t, std::size_t> id_to_index;
  std::unordered_map<std::string, std::size_t> name_map;
  std::unordered_map<std::string, std::pair<std::uint16_t, std::uint16_t>> offset_pairs;
  std::unordered_map<std::int32_t, PairList> pair_lists;
  // The parent chain `world_matrix` and `opacity` walk, kept so its room is reused.
  mutable std::vector<std::size_t> chain_scratch;
  std::unordered_map<std::size_t, std::uint32_t> opacity_overrides;
  std::unordered_map<std::size_t, Mat4> matrix_overrides;
  std::set<ObjectRef> second_models;
  std::set<std::size_t> fog_exempt;
  std::unordered_map<std::int32_t, std::size_t> shadow_light_map;
  std::uint64_t file_index = 0;
  std::uint64_t cursor = 0;
  std::array<std::uint32_t, 8> view_rect{};
  SceneCamera camera = SceneCamera::make_default();
  std::array<std::uint32_t, 3> ambient{};
  std::uint32_t frame = 0, last_frame = 0;
  std::uint32_t far_distance = 0;
  std::uint16_t default_layer = 0;
  std::uint16_t speed = 256;
  std::int16_t fraction = 0;
  std::uint16_t clock_flags = 0, end_flags = 0;
  std::uint8_t volume = 0;
  // The player's audio choice: with `track_audio`, PCM blocks of `voice_track` only.
  bool track_audio = false;
  std::uint8_t voice_track = 0;
  // The stream's number, which the scene's warnings name.
  std::uint64_t stream = 0;
  bool warned_no_frames = false;

  static StreamScene build(LoadedFiles files, std::uint64_t file_index, std::uint16_t default_layer,
                           std::uint64_t stream = 0);
  void reset_seek_table(LoadedFiles files);
  Mat4 world_matrix(std::size_t object) const;
  std::uint32_t opacity(std::size_t object) const;
  std::pair<bool, std::uint32_t> visibility(std::size_t object) const;
  void set_matrix_override(std::size_t object, std::optional<Mat4> matrix);
  void turn_object(std::size_t object, std::uint32_t angle);
  void set_opacity_override(std::size_t object, std::int32_t mode, std::uint32_t value);
  std::optional<Mat4> find_world_matrix(std::string_view name) const;
  std::vector<std::size_t> find_objects(std::string_view name) const;

  // One player frame of the clock and the commands up to it.
  void advance(LoadedFiles files);
  // The commands up to the first frame mark past `b`: that mark's frame, kEndMark at the
  // end of the list, or `a` when b < a.
  std::uint32_t run_commands(LoadedFiles files, std::uint32_t a, std::uint32_t b);
  bool ended() const { return (end_flags & 0x10) != 0; }

 private:
  const SceneObject& object_at(std::size_t object) const;
  void run_one(LoadedFiles files, const StreamCommand& command, std::uint32_t& mark);
};

std::unordered_map<std::int32_t, std::size_t> object_index_map(std::span<const SceneObject> objects,
                                                              std::size_t first);
// Every named entry's name to first + its position, a later one replacing an earlier.
void build_name_index(std::unordered_map<std::string, std::size_t>& map,
                      std::span<const std::optional<std::string>> names, std::size_t first);
// The object a "#" name stands for in another loaded file, the object itself otherwise.
std::optional<ObjectRef> find_linked_object(LoadedFiles files, std::uint64_t file, std::int32_t id);
// Links and aliases followed to a chunk, at most 63 aliases.
std::optional<ResolvedObject> resolve_object(LoadedFiles files, std::uint64_t file, std::int32_t id);
std::optional<ObjectRef> resolve_object_by_key(LoadedFiles files, std::uint64_t file, std::int32_t id);
std::optional<std::uint16_t> model_flags(LoadedFiles files, std::uint64_t file, std::int32_t id);

}  // namespace tovel::stream
