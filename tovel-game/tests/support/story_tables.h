#pragma once
// A volume's worth of announcement sources for the desktop's tests and benchmark: an area
// table with a few story areas (one code twice, one on server -1, area 14 whose field
// story event 3 opens), the field UI's
// item-gain lines and server symbols, the book's notice and two of its three kind words,
// a character table with a name longer than its row, and a DEMO.PRG overlay with a
// name in its data.
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "placement_builder.h"
#include "tovel/data/area.h"
#include "tovel/data/store.h"
#include "tovel/game/announcement_texts.h"

namespace tovel::test {

inline constexpr std::uint32_t kNameTable = 0x00300000;
inline constexpr std::uint32_t kDemoBase = 0x00480000;
// Where the overlay's data keeps the name "Pell".
std::uint32_t demo_name_address();
std::vector<std::uint8_t> demo_prg();

struct StoryTables {
  // The area table names the console's volume number (2: the kit's volume index 1).
  explicit StoryTables(std::int32_t volume_num = 2);
  std::vector<std::uint8_t> area_bytes;
  AreaTable area;
  std::vector<std::string_view> book{"arrived.", "Wallpaper ", "Music "};
  std::vector<std::string_view> item_texts{"New member!", "1", "2", "3", "4", "5", " joined.", "Words added."};
  std::vector<std::string_view> servers{"D", "T", "L"};
  std::vector<std::optional<std::string_view>> characters{"Nobody", "Vesk", "Marrowind of the long name"};

  AnnouncementTexts::Tables tables() const;
  // The same tables as the store's group files of a volume.
  std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> groups(int volume) const;
};

// The story's area table of `volume_num` with further areas after its own.
std::vector<std::uint8_t> story_area_bytes(std::int32_t volume_num, std::vector<EventAreaRow> more);

// The desktop kit's tables with the story tables of the kit's volume, whose console volume
// number is `volume_num`.
std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> desktop_groups_with_story(std::int32_t volume_num = 2);

}  // namespace tovel::test
