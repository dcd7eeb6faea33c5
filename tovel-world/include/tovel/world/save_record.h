#pragma once
// The game state that outlives one area: the save image, the battle generator's state,
// the world's own generator, a few event-script words and the values the area's ambient
// systems keep. The session holds one between scenes; a world keeps the one it was built
// from inside itself.
//
// The console kept it as one 1424-byte block, and other parts of the game name its
// fields by that block's offsets: 0 `field_state_tag`, 4 `field_state`, 68 `field_value`
// (the field's weather and area block), 120 `story_block` (the story map's pair area),
// 176 `carried_block`, 1276 `system_values`. Only the fields are kept here.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/savedata.h"

namespace tovel::world {

struct AreaMark {
  std::int32_t value = 0;
  std::int32_t count = 0;
  friend bool operator==(const AreaMark&, const AreaMark&) = default;
};

struct WorldSaveRecord {
  static constexpr std::size_t kMtWords = 624;
  static constexpr std::size_t kSystemValues = 35;

  // 0 no field state, 1 present; 2 only where the session holds no record at all.
  std::int32_t field_state_tag = 0;
  std::array<ps2f::Vec4, 4> field_state{};
  std::int32_t field_value = 0;
  // Owned buffers: a copy of the record copies both.
  SaveData save = SaveData::zeroed();
  std::vector<std::uint32_t> mt_words = std::vector<std::uint32_t>(kMtWords, 0);
  std::int64_t mt_index = 0;
  std::int64_t host_word = 0;
  std::uint64_t world_random = 0;
  AreaMark area_mark;
  std::array<std::uint8_t, 56> story_block{};
  // Copied in and out unchanged; the scenes without a world fill it.
  std::array<std::uint8_t, 1100> carried_block{};
  std::array<std::int32_t, kSystemValues> system_values{};
  std::uint16_t host_half = 0;
  std::uint16_t mt_counter = 0;
  // An area's own generator (seed, count), which a town with one writes on its save; an
  // area without one leaves it as it was.
  std::array<std::uint32_t, 2> area_generator{};

  friend bool operator==(const WorldSaveRecord&, const WorldSaveRecord&);
};

}  // namespace tovel::world
