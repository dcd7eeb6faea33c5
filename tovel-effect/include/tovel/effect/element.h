#pragma once
// The element pool: the fixed slots almost every effect is made of, and the step that
// runs each live slot once a frame. A slot carries a transform, an optional drawable
// taken from the effect rows, links that place it each frame, a life counter and the
// work words its effect's own steps use. Effect numbers choose the kind step that runs
// before drawing and the after-draw step that runs after it. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw.h"
#include "tovel/world/chara/pose.h"

namespace tovel::effect {

struct EffectCx;
struct EffectView;
class EffectHost;

// Read as signed: 0 and up a row of the effect tables, negative a code-only element.
using EffectId = std::uint16_t;

constexpr EffectId negative_id(int n) { return EffectId(0x10000 - n); }

namespace link {
inline constexpr std::uint16_t kChara = 0, kObject = 1, kPosition = 2, kRotation = 3, kAnchor = 4, kPoint = 5,
                               kPoolAnchor = 6, kNone = 0xFFFF;
}

struct EffectLink {
  std::uint16_t kind = link::kNone;
  std::uint16_t sub = 0xFFFF;
  std::int32_t id = -1;
  std::uint64_t index = 0;
  bool set() const { return kind != link::kNone; }
  friend bool operator==(const EffectLink&, const EffectLink&) = default;
};

struct NoDrawable {
  friend bool operator==(const NoDrawable&, const NoDrawable&) = default;
};
struct ClumpDrawable {
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  friend bool operator==(const ClumpDrawable&, const ClumpDrawable&) = default;
};
struct PosedDrawable {
  chara::Pose pose;
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
struct SpriteDrawable {
  EffectSprite sprite;
};
using ElementDrawable = std::variant<NoDrawable, ClumpDrawable, PosedDrawable, SpriteDrawable>;

struct OptionalClut {
  std::uint32_t present = 0;
  std::uint32_t base = 0, swap = 0;
  friend bool operator==(const OptionalClut&, const OptionalClut&) = default;
};

struct Element {
  std::uint8_t follows = 0;
  std::uint64_t followed = 0;
  ElementDrawable drawable;
  std::uint32_t marked = 0;
  std::int32_t marked_chara = 0;
  EffectLink position_link;
  EffectLink rotation_link;
  ps2f::Vec4 position;
  ps2f::Vec4 offset;
  ps2f::Vec4 rotation;
  ps2f::Vec4 motion;
  ps2f::Vec4 scale;
  ps2f::Vec4 anchor;
  std::array<std::uint32_t, 6> words{};
  OptionalClut clut_swap;
  std::uint16_t own_priority_flag = 0;
  std::uint16_t own_priority = 0;
  std::array<std::uint32_t, 3> work{};
  std::uint32_t alpha = 0;
  std::uint32_t serial = 0;
  EffectId effect_id = 0;
  std::uint16_t live = 0;
  std::int16_t life = 0;
  std::uint16_t elapsed = 0;  // steps counted against the life
  std::uint16_t age = 0;      // steps since the reset
  std::uint16_t frame = 0;
  std::uint8_t distance_fade = 0;
  std::uint8_t visible = 0;
  std::uint8_t hidden = 0;
  std::uint8_t dead = 0;
  std::uint8_t rotation_order = 0;  // 1: z, then y, then x
  std::uint8_t fogged = 0;
  std::uint8_t variant = 0;
};

class Elements;

// A kind step: true when the element is done with this frame (no drawing, no after-draw
// step). An after-draw step runs after the element's drawing, hidden or not.
using KindStep = bool (*)(Elements&, EffectCx&, std::size_t);
using AfterStep = void (*)(Elements&, EffectCx&, std::size_t);

// What one effect number runs. The owners name the kind modules' steps; a step whose
// module has not arrived yet has no function and does nothing.
struct StepRow {
  std::string_view kind_owner;
  KindStep kind = nullptr;
  std::string_view after_owner;
  AfterStep after = nullptr;
  bool draws_anyway = false;  // the kind step's answer is ignored
};

// Ids 0 to 172, then -1 to -26.
inline constexpr std::size_t kTableIds = 173;
inline constexpr std::size_t kNegativeIds = 26;
using StepTable = std::array<StepRow, kTableIds + kNegativeIds>;

// The cut-scene path's own steps: id 1's slash (true ends the frame), id 2's ring (its
// answer ignored) and the cut-scene kind step every element runs after its draw.
struct StreamSteps {
  StepRow slash;
  StepRow stream_ring;
  StepRow strfx;
};

// The built-in tables every pool starts with.
const StreamSteps& stream_steps();
const StepTable& step_table();
// The row of an id, or none for the ids no table lists.
const StepRow* step_row(const StepTable& table, EffectId id);
bool is_debris_effect(EffectId id);

class Elements {
 public:
  std::vector<Element> slots;
  std::unordered_map<std::int32_t, ps2f::Vec4> anchors;
  std::uint32_t serial = 0;
  std::uint16_t default_priority = 20;
  std::uint8_t uses_rows2 = 0;
  std::uint8_t stream_rows = 0;
  // The steps by effect number; a kind module's tests hand in their own.
  const StepTable* steps = &step_table();
  const StreamSteps* cutscene_steps = &stream_steps();

  static Elements world_pool(std::size_t slots = 500);
  static Elements stream_pool(std::size_t slots = 50);

  // The lowest free slot, or none.
  std::optional<std::size_t> free_slot() const;
  void reset_slot(EffectCx& cx, std::size_t i, EffectId id);
  ps2f::Vec4 resolve_link(EffectHost& host, const EffectLink& link) const;
  void step(EffectCx& cx, std::size_t i);

  Element& at(std::size_t i);
  const Element& at(std::size_t i) const;

 private:
  struct WrappedView {
    bool valid = false;
    ps2f::Vec4 eye_in, target_in, subject, bounds;
    ps2f::Vec4 eye, target;
  };
  WrappedView wrapped_;
  const WrappedView& wrapped_view(const EffectView& view, const ps2f::Vec4& subject, const ps2f::Vec4& bounds);
  void step_stream(EffectCx& cx, std::size_t i);
  void step_world(EffectCx& cx, std::size_t i);
};

// The slot a fresh pool holds: no drawable, not live, both links unset.
Element empty_element();

// A float as the console's integer compares ordered it: zero for every zero exponent,
// else its magnitude, negated when the sign is set.
std::int32_t ordering_key(std::uint32_t f);
// Whether x, y and z have reached the target from the start's side; a lane that has
// is put on the target. w is left alone.
bool reach_target(ps2f::Vec4& current, const ps2f::Vec4& start, const ps2f::Vec4& target);

}  // namespace tovel::effect
