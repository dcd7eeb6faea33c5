#pragma once
// The per-frame rebuild of a slot's parameters, its condition timers, the condition and
// modifier skills with the resistance roll against them, the cures, the query of a
// condition by code and the choice of the one condition look a slot shows.
#include <cstdint>

#include "tovel/battle/chara.h"
#include "tovel/battle/note.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {

// What the frame hands the refresh (read only).
struct FrameInfo {
  std::uint32_t regen_mode = 0;
  std::uint32_t frame = 0;
  // Poison ticks only while this is -1.
  std::int32_t poison_gate = -1;
  // Nonzero asks for a DispCondition note after a main refresh.
  std::int32_t show_conditions = 0;
  std::uint8_t regen_fast = 0;
  // A flag byte riv everi keeps beside regen_fast; the battle reads nothing from it.
  std::uint8_t second_flag = 0;

  // What a fight starts with: slow regeneration, poison running, conditions shown.
  static FrameInfo defaults() {
    return {.regen_mode = 1, .frame = 0, .poison_gate = -1, .show_conditions = 1, .regen_fast = 0,
            .second_flag = 1};
  }
};

// Rebuilds the parameters of `c` (slot `self`); `quiet` marks an extra refresh, which runs
// no timers and writes no notes.
void refresh_params(const Tables& tables, Chara& c, Slot self, bool quiet, const FrameInfo& frame, Notes& notes);
void tick_conditions(Chara& c, Slot self, const FrameInfo& frame, Notes& notes);
void refresh_guards(const Tables& tables, Chara& c);
// Puts a condition or modifier skill on the slot.
void apply_condition(const Tables& tables, Chara& c, Slot self, std::int32_t skill, Notes& notes);
// Whether the skill takes hold; draws once for a resisted group.
bool condition_roll(const Chara& target, std::int32_t skill, bool listed, Rand& rand);
// 2 not applicable, 0 refused, 1 done (or: the caller may set the modifier).
int recover(Chara& c, Slot self, std::int32_t code, std::uint16_t blocking, bool keep_down, bool enabled,
            Notes& notes);
std::int32_t param_by_code(const Chara& c, std::int32_t code);
// Chooses the slot's look; answers 0 to 4.
int condition_display(Chara& c, bool report, std::int32_t shown, bool check_player, bool need_id, bool clear_hidden);

// The skills that set conditions, cures and the speed factors they set.
inline constexpr std::int32_t kCure = 178, kSanity = 179, kResurrect = 180;
inline constexpr std::uint32_t kSlow = 0x3F000000u;   // 0.5
inline constexpr std::uint32_t kHaste = 0x3FE00000u;  // 1.75

}  // namespace tovel::battle
