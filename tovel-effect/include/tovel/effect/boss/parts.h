#pragma once
// Boss effect parts: the visible body of one part of a boss effect. A part follows its
// frame command's point, runs the boss generators it started with until a command ends
// them, and bursts into generators, debris, dust and an animated shape when asked. A part
// made with a path flies it (boss/motion) and reports the flight's sounds, light and end.
// Floats are console float bits.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/boss/motion.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect {
struct EffectCx;
class Elements;
}  // namespace tovel::effect

namespace tovel::effect::boss {

// The identities of the boss table's rows: the parts' own generators, the bursts' and
// the bursts' force fields.
constexpr std::uint32_t part_row(std::uint32_t r) { return 0x5EF060u + 56u * r; }
constexpr std::uint32_t burst_row(std::uint32_t r) { return 0x5EF9F0u + 56u * r; }
constexpr std::uint32_t burst_field(std::uint32_t n) { return 0x5EFD00u + 32u * n; }

// A generator of the boss table's row at `point`, with up to four force fields by
// identity (0: none) replacing the row's own; none when the table lacks the row.
std::optional<particle::Generator> boss_generator(EffectCx& cx, std::uint32_t row,
                                                  std::span<const std::uint32_t> fields, const ps2f::Vec4& point);

namespace part_shape {
// Tags 0 and 1: two posed objects (made only for an active part) and a clump; the tag is
// the clump's found flag.
struct Model {
  std::optional<PosedObject> first, second;
  ObjectRef clump;
};
struct Clump {  // tag 2
  ObjectRef clump;
};
struct Anim {  // tag 3; emptied when its clip ends
  std::optional<PosedObject> pose;
};
}  // namespace part_shape
using PartShape = std::variant<part_shape::Model, part_shape::Clump, part_shape::Anim>;

namespace command_type {
inline constexpr std::uint32_t kDraw = 1, kDrawAndEnd = 2, kAnimate = 3;
}

struct BossEffectPart {
  PartShape shape;
  std::vector<std::int32_t> generators;
  std::uint32_t drawn_flag = 0;
  std::int32_t drawn_frame = 0;
  std::unique_ptr<BossMotion> motion;
  std::uint32_t id = 0;
  std::uint32_t active = 0;
  std::int32_t node = 0;
  std::uint8_t kind = 0;

  // 0 to 3 as the shape's tag reads.
  std::uint8_t shape_tag() const;
};

struct FrameResult {
  std::uint32_t go_on = 0;
  std::optional<ps2f::Vec4> light;  // the point of the frame's last light event
};

BossEffectPart new_part(EffectCx& cx, std::int32_t node_index, std::uint32_t id, std::uint8_t kind,
                        std::uint32_t active);
BossEffectPart new_part_boxed(EffectCx& cx, std::int32_t node_index, std::uint8_t kind, std::uint32_t active,
                              const Path& path);
FrameResult step_frame(BossEffectPart& part, Elements& pool, EffectCx& cx);
// True when the command ended the part's generators.
bool step_part(BossEffectPart& part, Elements& pool, EffectCx& cx, const BossMotion& command);
void draw_part(BossEffectPart& part, EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& orientation);
void start_part(BossEffectPart& part, Elements& pool, EffectCx& cx, const ps2f::Vec4& point);

// One frame of a part the boss pool steps itself: its flight (`step_frame`); a part
// without a flight has nothing to step and ends. A part that ends while its burst's clip
// still plays hands the clip on, to be played out where the flight ended.
struct OwnPartStep {
  bool alive = false;
  std::optional<PosedObject> model;
  ps2f::Vec4 point;
};
OwnPartStep step_own_part(BossEffectPart& part, Elements& pool, EffectCx& cx);

}  // namespace tovel::effect::boss
