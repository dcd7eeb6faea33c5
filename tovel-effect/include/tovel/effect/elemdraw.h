#pragma once
// Element draws: small self-moving drawables that effects keep in their own state or as
// tasks of the world: flying pieces of an element, spinning models, a zig-zag bolt of
// stretched segments, a sprite that grows in and shrinks away, posed models that loop
// their clip. Each frame its owner steps it; the step moves, fades and scales it and
// records its draw items in the world's element draw list. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/task_header.h"
#include "tovel/world/chara/pose.h"

namespace tovel::effect {

struct EffectCx;
class EffectFiles;

// How a builder keeps one object of an effect file: not found is not drawn.
struct ObjectRef {
  bool found = false;
  std::uint64_t file = 0;
  std::int32_t object = 0;
  friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// A clip of an effect file with the palette swaps it draws with.
struct PosedObject {
  chara::Pose pose;
  std::vector<ClutSwap> swaps;
  std::uint64_t file = 0;
  std::int32_t object = 0;
  std::uint8_t fogged = 1;
};

namespace shape {
// Tags 0 and 1 are both the model shape: the tag is its clump's found flag.
struct Model {
  ObjectRef clump;
  std::optional<PosedObject> pose;
  std::uint32_t spin = 0;
};
struct Clump {  // tags 2, 10 and 13
  std::uint8_t tag = 2;
  ObjectRef clump;
};
struct Spin {  // tag 3
  ObjectRef clump;
};
struct ParticleClump {  // tag 4
  ObjectRef clump;
};
struct BoltPoint {
  ps2f::Vec4 world, local;
};
// A bolt's heights: its points hang at fixed drops below the start, so their heights, and
// each segment's drop and its square, stay put while the start's, the end's and the
// window origin's heights do. Kept from the step that last worked them out.
struct BoltHeights {
  std::uint32_t start = 0, end = 0, origin = 0;
  bool valid = false;
  std::array<std::uint32_t, 18> local{}, world{};       // the inner points' heights
  std::array<std::uint32_t, 19> drops{}, drops_squared{};  // a's height less b's, and b's less a's squared
};
// What a bolt's first and last points were placed from: while the start, the end and the
// window stay put, so do those points, and their window positions are not worked again.
struct BoltEnds {
  ps2f::Vec4 start, end, origin, bounds;
  bool valid = false;
};
struct Bolt {  // tag 5
  ObjectRef clump;
  std::array<BoltPoint, 20> points{};
  BoltHeights heights;
  BoltEnds ends;
  std::int32_t count = 0;
  std::int32_t phase = 0;
};
struct Piece {  // tag 6
  std::optional<PosedObject> pose;
};
struct Posed {  // tags 7, 8 (played once) and 9
  std::uint8_t tag = 7;
  std::optional<PosedObject> pose;
  std::uint8_t flag = 0;
};
struct Ramp {  // tag 11
  ObjectRef clump;
  std::optional<ClutSwap> swap;
  std::uint32_t scale_step = 0, scale_target = 0, alpha_step = 0, alpha_target = 0;
};
struct Shrink {  // tag 12
  std::optional<EffectSprite> sprite;
  std::uint32_t cell = 0;
};
struct SpinSprite {  // tag 14
  std::int32_t generator = 0;
  std::optional<EffectSprite> sprite;
};
struct GeneratorSprite {  // tag 15
  std::uint8_t flag = 0;
  std::int32_t generator = 0;
  std::uint8_t second_flag = 0;
  std::int32_t second_generator = 0;
  std::optional<EffectSprite> sprite;
};
struct Empty {};  // tag 16
}  // namespace shape

using ElementShape = std::variant<shape::Model, shape::Clump, shape::Spin, shape::ParticleClump, shape::Bolt,
                                  shape::Piece, shape::Posed, shape::Ramp, shape::Shrink, shape::SpinSprite,
                                  shape::GeneratorSprite, shape::Empty>;

struct StartResult {
  bool started = false;
  std::size_t slot = 0;
  friend bool operator==(const StartResult&, const StartResult&) = default;
};

struct ElementDraw {
  ElementShape shape = shape::Empty{};
  TaskHeader header;  // `finished` is the draw's done flag
  std::uint32_t alpha_ramps = 0, scale_ramps = 0;
  ps2f::Vec4 scale_start{0, 0, 0, ps2f::kOne}, scale_end{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 scale_velocity{}, scale_acceleration{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 rotation{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 velocity{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 bolt_start{0, 0, 0, ps2f::kOne}, bolt_end{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 scale{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  std::uint32_t alpha_start = 0, alpha_end = 0, alpha_step = 0, alpha_step_change = 0;
  std::uint32_t fading = 0, scaling = 0;
  std::uint32_t alpha = ps2f::kOne;
  std::uint32_t grown = 0;
  std::int32_t countdown = -1;
  std::uint32_t mask = 0;
  std::uint32_t phase = 0;

  bool done() const { return header.finished != 0; }
  // The shape's number, 0 to 16.
  std::uint8_t tag() const;

  // A flying piece of the element of part `part` (above 5: one the host picks), stored
  // as a task; (false, 1024) when the table is full.
  static StartResult start(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                           std::uint32_t size, std::uint32_t part);
  // One frame: the countdown, then the shape's own motion and draws.
  void step(EffectCx& cx);
};

// r × 2^-31 × π for a signed random word, worked in double with π as the float
// 3.1415927 and rounded to a float, as the console's library did.
std::uint32_t battle_angle(std::uint32_t r);
// 2π off an angle that an increment pushed past π.
std::uint32_t wrap_angle(std::uint32_t angle);

void push_model_draw(const PosedObject& pose, EffectCx& cx, const ps2f::Mat4& matrix, std::uint32_t alpha);
// One step of the clip; true when it ended.
bool model_anim_done(PosedObject& pose, EffectCx& cx);
void push_clump_draw(EffectCx& cx, const ObjectRef& clump, const ps2f::Mat4& matrix, std::uint32_t alpha,
                     std::uint8_t fogged, std::optional<ClutSwap> swap = std::nullopt);
void push_sprite_draw(EffectCx& cx, EffectSprite sprite, const ps2f::Vec4& position, std::uint16_t cell);

// The blended look "EFF_x000" takes in its recoloured uses: the GS TEST value's bits 0 to
// 3 and 12 to 13 replaced by 0x1001, the blended flag (0x20) set.
void blended_x000(EffectSprite& sprite);

// The placement of one bolt segment from a to b (the 900-unit "CMP_x012" stretched to
// the distance, `width` across), as the bolt draws each of its segments.
ps2f::Mat4 bolt_segment(const ps2f::Vec4& a, const ps2f::Vec4& b, std::uint32_t width, std::uint8_t volume);

// The builders of the element draws: each looks its objects up each time it runs and
// keeps a missing one as not found.
std::optional<PosedObject> posed_object(const EffectFiles& files, std::string_view file, std::string_view object);
ObjectRef object_ref(const EffectFiles& files, std::string_view file, std::string_view object);
std::vector<ObjectRef> object_refs(const EffectFiles& files,
                                   const std::vector<std::pair<std::string, std::string>>& names);
// Kind word 84 reaches the file through a context, 116 through the files.
std::optional<EffectSprite> sprite_model(const EffectFiles& files, std::string_view file, std::string_view object,
                                         std::uint16_t kind_word);

ElementDraw posed_x300_model(EffectCx& cx);
ElementDraw random_name_model(EffectCx& cx);
ElementDraw spin_model_x604(EffectCx& cx);
ElementDraw particle_model(EffectCx& cx, std::uint32_t index);
ElementDraw particle_model_x012(EffectCx& cx);
ElementDraw element_model_x305(EffectCx& cx, std::uint32_t mask);
ElementDraw posed_x300(EffectCx& cx);
ElementDraw posed_x502(EffectCx& cx);
ElementDraw posed_x603(EffectCx& cx);
ElementDraw random_name_model_2(EffectCx& cx);
ElementDraw element_model_x031(EffectCx& cx, std::uint32_t mask);
ElementDraw sprite_x006(EffectCx& cx);
ElementDraw fall_name_model(EffectCx& cx);
// Tags 14 and 15 add their generators from the spell tables; until those tables arrive
// the generators are the default one that never emits.
ElementDraw sprite_x018(EffectCx& cx);
ElementDraw sprite_x000(EffectCx& cx);

// The distance of two points in x and y, by the square root `sel` picks.
std::uint32_t effect_planar_distance(std::uint8_t sel, const ps2f::Vec4& p, const ps2f::Vec4& q);

// The pairs' palettes swapped into the pose where its file has both names.
void element_draw_substs(PosedObject& pose, EffectCx& cx,
                         const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace tovel::effect
