#pragma once
// The field object ("TOBJ", kind 19) each frame: its behaviour from the area's generator,
// its speed climbing while its counter runs high and falling back while it runs low, the
// instances it is drawn as and its draw answer. The state is the kind's builder's; the
// behaviour step and a type-4 object's two extra points are reached through
// `FieldObjectSteps`.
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
struct TobjRecord {
  std::int32_t type = 0, counter = 0;
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;  // x, y, z
  std::uint32_t speed = 0;
  bool hidden = false;
  std::uint8_t state = 0;  // 2 inactive; odd: no instances
  std::int32_t cloth = 0;
  std::array<std::int32_t, 2> cloth_frames{};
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
