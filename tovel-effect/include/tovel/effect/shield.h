#pragma once
// The shield: an animated model of the "particle" file played once around a character,
// sized to it, turned to face the host's subject and following it. It lives in the task
// table as kind 11 and ends when its clip has played or its character leaves or falls.
// Floats are console float bits.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/task_header.h"
#include "tovel/world/chara/pose.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::shield {

inline constexpr std::uint32_t kSound = 99;
inline constexpr std::uint16_t kLayer = 20;

struct Shield {
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  std::optional<chara::Pose> pose;  // none: the file or the clip is missing, nothing draws
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;  // (0, 0, heading, 1.0)
  ps2f::Vec4 offset;    // in the character's frame
  std::array<ps2f::Vec4, 3> spare{};
  ps2f::Vec4 scale;
  TaskHeader header;
  std::uint32_t chara = 0;
};

// The scale from the character's flag bits 0x20, 0x40 and 0x80 and the size class (-1:
// the host's), then the shield; none for a character with none of the three bits.
StartResult start_on(EffectCx& cx, std::uint32_t chara, std::int32_t variant, std::int32_t size_class);
// start_on with the host's size class, then narrowed by half, stretched by 1.3 and raised
// by 200.
StartResult start(EffectCx& cx, std::uint32_t chara, std::int32_t variant);
StartResult create(EffectCx& cx, std::uint32_t chara, std::int32_t variant, const ps2f::Vec4& scale);
void step(Shield& shield, EffectCx& cx);

// The owners "shield::start" (the character, the variant) and "shield::start_on" (the
// character, the variant, the size class).
void add_starts(KindStarts& table);

}  // namespace tovel::effect::shield
