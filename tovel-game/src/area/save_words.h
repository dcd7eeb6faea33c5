#pragma once
// Where the save record the scenes hand on keeps the world's values. The console kept the
// record as one block; the world names its fields by that block's offsets, the menus by
// their own layout, and this is the one place that says which is which.
#include <cstddef>
#include <cstdint>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/world/save_record.h"

namespace tovel::area_detail {

// Save byte 23495: its bit 6 lets the special areas that ask for it apply.
inline constexpr std::size_t kAskedFlagByte = 23495;
// Save byte 26482: set once the special areas' colours give way to the plain ones.
inline constexpr std::size_t kSpecialSwitchByte = 26482;

inline bool asked_flag(const SaveData& save) { return ((save.u8_at(kAskedFlagByte) >> 6) & 1) != 0; }
inline std::uint8_t special_switch(const SaveData& save) { return save.u8_at(kSpecialSwitchByte); }

// The area random word and its step counter share the record's third word: the random
// word in its low half, the counter in its high half.
inline world::AreaMark area_mark_of(const desktop::SaveContext& save) {
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(save.words[2] & 0xFFFFFFFFu)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(save.words[2] >> 32))};
}
inline void set_area_mark(desktop::SaveContext& save, world::AreaMark mark) {
  save.words[2] = (std::uint64_t{static_cast<std::uint32_t>(mark.count)} << 32) | static_cast<std::uint32_t>(mark.value);
}

// The player's names as the save keeps them, for the texts the field UI fills in.
inline desktop::PlayerNames player_names(const SaveData& save) { return desktop::PlayerNames::of(save); }

}  // namespace tovel::area_detail
