#pragma once
// The animation player: one keyed animation of a shared QRS file, stepped once a game
// frame. A step advances the clock, applies the frame events (object transforms set at
// given frames) and the camera keys of the file's frame chunks; render evaluates the
// animated objects into world matrices through their parent chains, ready to be drawn
// as models.
//
//   AnimPlayer p;
//   p.bind(file, "ANM_open");
//   if (p.step()) ...;            // a non-looping animation has ended
//   for (const PosedObject& o : p.render()) ...;
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/view.h"

namespace tovel::desktop {

class Layers;

struct PosedObject {
  ps2f::Mat4 world;
  std::int32_t object = 0;  // after the file's id aliases
  std::int32_t model = 0;
  float alpha = 1.0f;
};

struct CameraKey {
  std::uint32_t frame = 0;
  std::int32_t id = 0;
  std::uint32_t flags = 0;
  std::array<std::uint32_t, 8> values{};  // float bit patterns; an absent value is 0
};

// The camera keys of the animation's frame chunks, in file order. Reads past the file
// give zeros; a damaged child ends the walk.
std::vector<CameraKey> frame_camera_keys(const QrsFile& file, std::size_t anim);

// The parent walk's limit: a cycle of parents ends here instead of looping for ever.
inline constexpr int kMaxParentDepth = 64;

class AnimPlayer {
 public:
  std::optional<ViewCamera> camera;
  std::unordered_map<std::int32_t, anim::ObjectXform> event_poses;
  std::unordered_map<std::int32_t, bool> visibility;
  std::unordered_map<std::int32_t, ps2f::Mat4> matrices;
  std::string label;
  QrsFileRef file;
  std::size_t anim = 0;
  ps2f::Mat4 base = ps2f::Mat4::identity();
  std::uint32_t time = 0, reached = 0;
  std::uint32_t speed = 256;
  float alpha = 1.0f;
  std::uint8_t depth_test = 1;

  AnimPlayer() = default;
  static AnimPlayer new_with(std::string label);

  // Binds the animation of that name (no file when the file has none); always resets the
  // clock, the camera and every override.
  void bind(QrsFileRef file, std::string_view name);
  // One game frame; 1 when a non-looping animation has reached its end.
  std::uint8_t step();
  std::vector<PosedObject> render() const;
  // (world matrix, object, alpha) with one level of parents, in no fixed order.
  std::vector<std::tuple<ps2f::Mat4, std::int32_t, std::uint32_t>> poses() const;
  ps2f::Mat4 object_matrix(std::int32_t object) const;
  std::vector<std::int32_t> object_ids() const;
  std::pair<bool, std::int32_t> has_object(std::string_view name) const;
  std::vector<std::int32_t> objects_named(std::string_view prefix) const;
  std::optional<bool> set_override(std::int32_t object, bool visible);
  void set_object_matrix(std::int32_t object, const ps2f::Mat4& m) { matrices.insert_or_assign(object, m); }
  // The posed objects as model items (posed_draw.h): at layer 126 with the collector's
  // view and GEQUAL, or at the given layer and view with the player's own depth test.
  void draw(Layers& layers) const;
  void draw_in(Layers& layers, std::int16_t layer, const View& view) const;

  // The bound animation; a stop when the index is outside the file's list.
  const anim::Anim& bound() const;

 private:
  struct State {
    ps2f::Mat4 matrix;
    std::uint32_t alpha = 0;
    bool visible = true;
  };
  using StateMap = std::unordered_map<std::int32_t, State>;
  using WorldCache = std::unordered_map<std::int32_t, ps2f::Mat4>;
  ps2f::Mat4 world(const StateMap& states, WorldCache& done, std::int32_t object, int depth, bool& cut) const;
};

}  // namespace tovel::desktop
