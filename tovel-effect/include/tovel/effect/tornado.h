#pragma once
// The tornado and its flash: three kinds of rings (ids 89 to 91) about a point, a column
// of smoke and a spiral of flying pieces thrown by an emitter (id -16, pieces 92 to 101),
// or thunder for the thunder element. A level-3 or level-4 tornado spell runs a task
// that places several flashes about its target, raises element flashes and hits for
// about two seconds, then says it is done. Floats are console float bits.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/particle/tables.h"
#include "tovel/effect/task_header.h"

namespace tovel {
struct Effect;
}

namespace tovel::effect {

struct EffectCx;

// The volume's tornado tables, by level 0 to 3 unless said otherwise.
struct TornadoSystem {
  std::array<std::array<particle::ForceField, 3>, 4> smoke{};
  std::array<std::array<std::uint32_t, 4>, 4> ring89{};                 // [row][level]
  std::array<std::array<std::array<std::uint32_t, 4>, 4>, 5> ring91{};  // [row][ring][level]
  std::array<std::array<std::array<std::uint32_t, 4>, 2>, 5> ring90{};  // [row][ring][level]
  std::array<std::uint32_t, 4> rise{};    // the first smoke field's third value
  std::array<std::uint32_t, 4> spin{};    // generator rows 192 to 195: radius
  std::array<std::uint32_t, 4> radial{};  // and speed
  std::array<std::int16_t, 4> emitter_turn{};
  std::array<std::int16_t, 4> turn91{};
  std::array<std::int16_t, 2> turn90{};

  static TornadoSystem make(const Effect& group);
};

inline constexpr EffectId kRing89 = 89, kRing90 = 90, kRing91 = 91, kEmitter = 0xFFF0;  // -16

// The flash's override: an offset for its rings and its emitter when set.
struct PfxOverride {
  std::uint32_t flag = 0;  // 1: `offset` applies
  ps2f::Vec4 offset;
};

// A tornado task (kind 2), stepped until done (its finished flag).
struct TornadoTask {
  TaskHeader header;
  std::uint32_t target_flag = 0, target = 0;
  std::uint32_t level = 0;
  std::int32_t frame = 0;
  std::array<ps2f::Vec4, 4> offsets{};
  ps2f::Vec4 aim;
  std::uint32_t cast_id = 0;
  std::uint32_t place = 0;
  std::uint16_t element_word = 0;

  void step(Elements& pool, EffectCx& cx);
};

namespace pfx {
// Seven rings, then from level 2 the smoke and the emitter, or thunder for bit 6.
void start(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const PfxOverride& override, std::uint32_t word,
           std::uint32_t level);
}  // namespace pfx

namespace tornado {

StartResult start_ring(Elements& pool, EffectCx& cx, EffectId id, const ps2f::Vec4& point,
                       const PfxOverride& override, std::uint32_t level, std::uint32_t ring, std::uint32_t code,
                       std::uint32_t base);
// One flying piece from the emitter's anchor, offset and speeds.
void spawn_piece(Elements& pool, EffectCx& cx, const Element& emitter);
// The cast's task, stored as kind 2; (false, 1024) when the table is full.
StartResult add_task(EffectCx& cx, std::size_t cast, std::uint32_t level);

bool ring_step(Elements& pool, EffectCx& cx, std::size_t i);
bool piece_step(Elements& pool, EffectCx& cx, std::size_t i);
void emitter_step(Elements& pool, EffectCx& cx, std::size_t i);

// "pfx::start" reads [override tag, point (4), word, level, override offset (4)];
// "tornado::add_task" the cast index.
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tornado
}  // namespace tovel::effect
