#pragma once
// Skill starts: when a character starts a skill it shows a burst of particles on the
// character, an execution ring about its head, optionally two force rings and shortly
// after a circle, each coloured by the skill's element through a palette table. Floats
// are console float bits.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::skillstart {

inline constexpr EffectId kExecRing = 82, kForceRing = 83, kForceRing2 = 84, kCircle1 = 85, kCircle0 = 86;
inline constexpr EffectId kWaiter = 0xFFF4, kHighWaiter = 0xFFF3;  // -12 and -13

// Entries 0 to 5 by element index, 6 for no single element, 7 the palette replaced; they
// name rows of the particle object table, 0 for no change.
using PaletteTable = std::array<std::uint32_t, 8>;
inline constexpr PaletteTable kExecPalettes{200, 198, 199, 0, 200, 201, 203, 197};
inline constexpr PaletteTable kForcePalettes{181, 0, 176, 178, 177, 179, 180, 175};
inline constexpr PaletteTable kForce2Palettes{167, 0, 162, 164, 163, 165, 166, 161};
inline constexpr PaletteTable kCircle0Palettes{130, 126, 127, 0, 128, 129, 131, 0};
inline constexpr PaletteTable kCircle1Palettes{230, 0, 225, 227, 226, 228, 229, 0};

// The element index of a mask: its one bit among bits 2 to 7, less 2; else 6.
std::size_t element_slot(std::uint32_t mask);

StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t base_row, std::uint32_t mask,
                    std::uint32_t mode, bool force_rings, std::uint32_t height_flag);
StartResult start(Elements& pool, EffectCx& cx, EffectId id, std::int16_t timer, std::uint32_t chara,
                  const std::optional<ps2f::Vec4>& offset, std::uint32_t mask, std::uint32_t variant,
                  const PaletteTable& table);
StartResult start_circle(Elements& pool, EffectCx& cx, EffectId id, std::uint32_t chara, const ps2f::Vec4& offset,
                         std::uint32_t mask, std::uint32_t variant, const PaletteTable& table);

bool step_exec_ring(Elements& pool, EffectCx& cx, std::size_t i);
bool step_force_ring(Elements& pool, EffectCx& cx, std::size_t i);
bool step_force_ring_2(Elements& pool, EffectCx& cx, std::size_t i);
bool step_circle(Elements& pool, EffectCx& cx, std::size_t i);
void step_waiter(Elements& pool, EffectCx& cx, std::size_t i);

// "skillstart::start_2" reads (chara, row, mask, mode, force rings, height flag);
// "skillstart::start" (id, timer, offset tag, table id, chara, mask, variant).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::skillstart

namespace tovel::effect {
// The owner's last cast, still active, hands its hit to the host again.
void resend_owner_request(EffectCx& cx, std::uint32_t owner);
}  // namespace tovel::effect
