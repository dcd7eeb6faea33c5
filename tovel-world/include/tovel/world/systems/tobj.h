#pragma once
// The field object ("TOBJ", kind 19): now and then a field has one roaming creature or
// flying thing, chosen by the field's `object` value, that walks or floats around the
// viewer, vanishes for a while and comes back somewhere else. Each frame its behaviour
// from the area's generator, its speed climbing while its counter runs high and falling
// back while it runs low, the instances it is drawn as and its draw answer. The behaviour
// step and a type-4 object's two extra points are reached through `FieldObjectSteps`;
// `TobjMoves` is the game's.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/world/systems/fireflies.h"

namespace tovel::systems {

struct TobjPart {
  std::uint64_t clip = 0;
  std::uint32_t time = 0, shown = 0, step = 256;
};
// The object: its counter is the frames to its next move elsewhere, `hidden` the frames
// it stays away; the rotation is its tilt, 0, its turn and 1.0. `speed` is how fast its
// clip plays (0 to 1), `walk` how far it walks a frame along `heading` (radians), and
// `far` whether it last stood beyond 19200 of the view. A type-1 object's two cloth
// times run from 0 to 1 and show as the cloth frames.
struct TobjRecord {
  std::int32_t type = 0, counter = 0;
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;  // x, y, z
  std::uint32_t speed = 0;
  std::int32_t hidden = 0;
  std::uint8_t state = 0;  // 2 inactive; odd: no instances
  std::int32_t cloth = 0;
  std::array<std::int32_t, 2> cloth_frames{};
  std::uint32_t heading = 0, walk = 0;  // f32
  std::int32_t value = 0;
  std::uint8_t far = 0;
  std::array<std::uint32_t, 2> cloth_times{};  // f32
};
struct TobjInstance {
  ps2f::Mat4 matrix;
  std::uint64_t number = 0;
  std::uint32_t height = 0;
  std::uint8_t speed = 0;
  std::uint32_t value = 0;
};
struct FieldObjectState {
  std::shared_ptr<const desktop::QrsFile> model;
  std::vector<TobjPart> parts;
  TobjRecord object;
  std::vector<TobjInstance> instances;
  // The two words the field's save keeps.
  TobjWords words;
};

class FieldObjectSteps {
 public:
  virtual void behave(TobjRecord& object, const AmbientContext& view, Rng& rng) = 0;
  virtual std::array<ps2f::Vec4, 2> extra_points(const FieldObjectState& s) = 0;

 protected:
  ~FieldObjectSteps() = default;
};

void field_object_update(FieldObjectState& s, std::uint8_t frame_kind, FrameContext& frame,
                         const AmbientContext& view, FieldObjectSteps& steps);

// The object of the field's `object` value (5 and up, or below 0: none), there 14 times
// in 100, placed with four draws of the build's generator; types 0 and 2 ask for a kind-4
// request. Its file from the area's archive and its clip players; a file that cannot be
// read leaves it without a model, drawing nothing. None outside a field.
FieldObjectState tobj_build(BuildContext& c);
// Where an object of the type starts: a heading, a timer of 630 to 1229 frames and a
// place within 12000 (type 3: within 2500 of the origin, leaning, with a timer of 1).
TobjRecord tobj_place(std::int32_t type, Rng& rng);
// One frame of the object: away while hidden; else floating (types 1 and 3) or walking
// around the viewer over the ground, and, at the end of its timer, off elsewhere near the
// view and hidden for 30 to 129 frames.
void tobj_move(TobjRecord& o, const AmbientContext& view, Rng& rng);
// The riv everi positions of "OBJ_dummy_rei0" and "OBJ_dummy_rei1" of the object posed at
// its matrix; (0, 0, 0, 1.0) for a point it lacks, or for both without a file or a player.
std::array<ps2f::Vec4, 2> tobj_marker_points(const FieldObjectState& s);

class TobjMoves final : public FieldObjectSteps {
 public:
  void behave(TobjRecord& object, const AmbientContext& view, Rng& rng) override { tobj_move(object, view, rng); }
  std::array<ps2f::Vec4, 2> extra_points(const FieldObjectState& s) override { return tobj_marker_points(s); }
};

// What the systems draw for an instance: draw word 10, its value and height, its speed
// byte, the model and part, its matrix and the cloth materials' frame overrides.
struct TobjDraw {
  std::uint32_t value = 0, height = 0;
  std::uint8_t speed = 0;
  std::shared_ptr<const desktop::QrsFile> model;
  TobjPart part;
  ps2f::Mat4 matrix;
  std::map<std::int32_t, std::uint8_t> overrides;
};
// Answers query kind 6 for an instance index; none otherwise.
std::optional<TobjDraw> field_object_query(const FieldObjectState& s, std::int16_t query, std::uint64_t index);

}  // namespace tovel::systems
