#pragma once
// A town's on-screen map: a picture of the town taller than the window, scrolled up and
// down with the player; the player's arrow; callouts with icons for six places of the
// town that fade in while their place is in view and out when it leaves; on the large
// map the party members' icons; and two bars at the window's edges that say the picture
// goes on above or below. Town positions are world units, a hundredth of a map pixel
// before the town's own scale.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/world/map/dungeon.h"
#include "tovel/world/map/field.h"

namespace tovel {
class Archive;
struct TownIcons;
}
namespace tovel::world {
struct MapFrame;
}

namespace tovel::map {

// What the town's data says of its map. Scales and the arrow's origin are console
// floats; an offset of 0 means none.
struct TownMapRecord {
  std::string picture_file, picture_texture;
  std::uint32_t scale_x = 0, scale_y = 0;
  std::int32_t offset_x = 0, offset_y = 0;
  std::int32_t party_x = 0, party_y = 0;   // added to a member's map position
  std::size_t party_limit = 0, party_turned_limit = 0;
  std::uint8_t selected_flag = 0;
  std::int64_t selected = 0;               // the place whose callout stands out
  std::uint8_t box_flag = 0;               // dim the callout over the player
  std::int32_t box_left = 0, box_right = 0, box_top = 0, box_bottom = 0;
  std::uint32_t arrow_x = 0, arrow_y = 0;  // the large map's arrow origin
  std::uint32_t party_icon_x = 0;
  std::uint8_t large = 0;                  // read from the second volume on
  std::uint8_t full = 0;
  std::uint8_t band_limit = 0;             // 1: places below the window are out of view
  std::uint8_t hold = 0;
  std::uint8_t party_layout = 0, arrow_layout = 0, callout_layout = 0;
  std::uint8_t town = 0;                   // 0 to 4
};

// A place of the town as the map shows it: its picture position, its icon's texel
// origin, where its callout and icon were last drawn (-1: never) and its fade.
struct TownPlace {
  std::int32_t x = 0, y = 0, icon_u = 0, icon_v = 0;
  std::int32_t callout_x = -1, callout_y = -1, icon_x = 0, icon_y = 0;
  std::int32_t counter = 0;
  friend bool operator==(const TownPlace&, const TownPlace&) = default;
};
using TownPlaces = std::array<TownPlace, 6>;

// The host's live copy of one town's places, filled from the map on the first frame the
// town's map is drawn, so the callouts keep their fade across visits.
struct TownPlaceMemory {
  bool initialised = false;
  TownPlaces places{};
};
// Town indices the host keeps places for; a higher one draws no map.
inline constexpr std::size_t kTownMaps = 35;
using TownPlaceMemories = std::array<TownPlaceMemory, kTownMaps>;

// A party member as the frame gives it: town position and alpha (0 to 1), console floats.
struct MapMember {
  bool present = false;
  std::uint32_t x = 0, y = 0;
  std::uint32_t alpha = 0;
};

// A picture a slot samples: the texture, its height in texels and its layer; the window
// flag puts its quads in the small window, else on the full screen.
struct TownMapSheet {
  MapTextureRef texture;
  std::int32_t height = 0;
  std::int16_t layer = 0;
  bool window = false;
};

struct TownAreaMap {
  // The picture, edge bars; the callouts and icons; the arrow; the party's icons.
  std::array<MapPen, 4> pens{MapPen{0, 128, 32}, MapPen{1, 128, 32}, MapPen{2, 6, 6}, MapPen{3, 0, 0}};
  // 0 the picture in the window, 1 on the full screen, 2 the arrow, 3 the picture under
  // the large map (only then).
  std::array<std::optional<TownMapSheet>, 4> slots;
  std::shared_ptr<const TownMapRecord> record;
  TownPlaces places{};
  std::int32_t picture_width = 140, picture_height = 256;
  std::uint32_t scale_x = 0, scale_y = 0;
  bool later_volume = false;

  // The large map (F): later volumes' large flag, or the full flag.
  bool large() const;
  // The arrow drawn in the small window (S).
  bool arrow_in_window() const;
};

// The map of the town, or the first failing step's text: the place key ("RT01ICONPOS"
// to "RT05ICONPOS" by the record's town) when the keyed list lacks it or it has other
// than six places, "{file}::{texture}" for the town picture, "xallow0::TEX_xallow0" for
// the arrow.
std::expected<TownAreaMap, std::string> build_town_map(const Archive* assets, Volume volume,
                                                       std::shared_ptr<const TownMapRecord> record,
                                                       std::span<const TownIcons> icons);

// One frame's parameters: the hide value (1 hides the map), the host's map value, the
// player's town position and facing, the party members (none: the frame carries none).
struct TownMapFrame {
  std::uint32_t hide = 0;
  std::uint32_t value = 0;
  std::uint32_t x = 0, y = 0;
  std::uint32_t facing = 0;
  std::span<const MapMember> members;
};

// The frame's entries: the arrow's, (on the large map) the party's, the picture's and the
// callouts' batches. The places fade in the host's copy.
std::vector<MapDrawEntry> draw_town_map(TownAreaMap& map, const TownMapFrame& frame, std::uint32_t& pulse,
                                        TownPlaces& places);

// What a town area keeps of its map between frames.
struct TownMapSlot {
  std::optional<TownAreaMap> map;     // none: the town names no map
  std::vector<MapDrawEntry> entries;  // the last rebuilt list
  std::uint32_t pulse = 0;
};

// The town's map slot: with `update` the list is rebuilt for the town (the host's places
// of that index filled from the map the first time), then it is drawn into the frame's
// layers. A town index of 35 or more, or a town without a map, draws nothing. Answers 0.
std::uint32_t draw_town_slot(TownMapSlot& slot, const world::MapFrame& frame, TownPlaceMemories& memories,
                             std::size_t town, bool update);

}  // namespace tovel::map
