#pragma once
// The `area` group: the keyword tables a player combines into an address of three words
// at a gate, the event areas that sit at fixed addresses, the dungeon sizes' entries and
// the volume number; and the lookups that turn an address into the area it opens. The
// lookups are pure: the same three words on the same server always make the same area,
// with the same generator state handed on to the field and dungeon builders.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/rng.h"
#include "tovel/data/store.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/volume.h"

namespace tovel {

struct DungeonTypes;
struct DungeonTypePair;

// The value of an attribute that a keyword or an event area leaves unset.
inline constexpr std::int32_t kUnset = 255;

// One row of the console's keyword tables.
struct Keyword {
  std::string_view word;
  std::uint32_t position = 0;  // 0, 1 or 2: which word of an address it can be
  std::uint8_t table = 0;      // the console table it came from, 1 to 4
  std::int32_t id = 0;
  std::int32_t rank = 0;       // the highest-ranked word of an address decides first
  std::int32_t field_type = kUnset;
  std::int32_t dungeon_size = 0;  // 0, not 255, is unset
  std::int32_t sky = kUnset;
  std::int32_t hills = kUnset;
  std::int32_t scenery = kUnset;
  std::int32_t area_level = kUnset;
  std::int32_t enemy_strength = kUnset;
  std::int32_t treasure_worth = kUnset;
  std::int32_t magic_circles = kUnset;
};

// One console event-area row: a fixed area at an address.
struct EventArea {
  std::uint32_t code = 0;  // compared with characters ('/' 47, 'G' 71)
  std::array<std::optional<std::string_view>, 3> words;
  std::int32_t server = 0;
  std::int32_t magic_circles = kUnset;
  std::int32_t enemy_strength = kUnset;
  std::int32_t treasure_worth = kUnset;
  std::int32_t value_4 = 0;
  std::int32_t dungeon_kind = 0;
  std::int32_t field_type = kUnset;
  std::int32_t sky = kUnset;
  std::int32_t value_8 = 0;
  std::int32_t value_9 = 0;
  std::int32_t flag = 0;
  std::int32_t value_11 = 0;
  std::int32_t value_12 = 0;
  std::int32_t value_13 = 0;
  std::int32_t value_14 = 0;
  std::int32_t value_15 = 0;
  std::int32_t value_16 = 0;
};

// The area an address makes.
struct AreaInfo {
  std::array<std::uint32_t, 3> words{};
  std::int32_t seed = 0;
  std::array<std::uint32_t, 4> draws{};
  std::uint32_t field_type = 0;
  std::int32_t dungeon_size = 0;
  std::int32_t sky = 0;
  std::int32_t hills = 0;
  std::int32_t scenery = 0;
  std::int32_t area_level = 0;
  std::int32_t enemy_strength = 0;
  std::int32_t treasure_worth = 0;
  std::int32_t magic_circles = 0;
  std::uint32_t code = 0;  // the event area at this address, 0 for none
  std::array<std::int32_t, 2> dungeon_entry{};
  Rng rng;  // after the thirteen draws
  bool first_is_131 = false;
  bool code_g_flag = false;

  bool operator==(const AreaInfo&) const = default;
};

// An area the story owns, known by its number.
struct StoryArea {
  std::uint32_t number = 0;
  bool operator==(const StoryArea&) const = default;
};
struct AreaNotFound {
  bool operator==(const AreaNotFound&) const = default;
};
using AreaLookup = std::variant<AreaInfo, StoryArea, AreaNotFound>;

// The result of event_code: whether the three words exist, and the code (0 for none).
struct EventCode {
  bool found = false;
  std::uint32_t code = 0;
  bool operator==(const EventCode&) const = default;
};

struct AreaTable {
  std::vector<Keyword> keywords;
  std::array<std::array<std::int32_t, 2>, 11> dungeon_data{};  // pair n: dungeon size n
  std::vector<EventArea> event_areas;
  std::vector<EventArea> code_areas;
  std::int32_t volume_num = 0;

  static AreaTable read(store::TableReader& r);

  // `code_g_flag` is the save's flag that lets the event area of code 'G' apply.
  std::optional<AreaInfo> area_from_words(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t server,
                                          bool code_g_flag) const;
  AreaLookup area_by_number(std::uint32_t number, std::int32_t server, bool code_g_flag) const;
  std::optional<AreaInfo> area_of_code(std::uint32_t code, bool code_g_flag) const;
  // A random address that makes an ordinary area, as a generator value.
  std::uint32_t random_area(std::uint32_t start, std::int32_t server, bool code_g_flag) const;
  EventCode event_code(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t server) const;
  const EventArea* special_area(std::uint32_t code, bool code_g_flag) const;
  bool special_area_flag(std::uint32_t code, bool code_g_flag) const;
  const Keyword* special_keyword(std::uint32_t code, std::uint32_t position, bool code_g_flag) const;
  const Keyword* keyword_by_id(std::int32_t id) const;

  // The dungeon-type rules of the `dungeon` group of this table's volume (dungeon.h).
  const DungeonTypes& dungeon_types() const;
  // The area's dungeon types; `flag` is DungeonTypes::flag_set on the current save.
  DungeonTypePair dungeon_type_of(const AreaInfo& area, bool flag) const;
};

// The sub-kind (sky) a field type allows: the console keeps the skies each kind of field
// has, and any other value falls back to 0.
std::int32_t limit_sky(std::uint32_t field_type, std::int32_t sky);
// The three words of an address ordered by rank, lowest first, as indices into the given
// order; equal ranks keep their given order.
std::array<std::size_t, 3> rank_order(std::array<std::int32_t, 3> ranks);
// The value of the highest-ranked word that sets it (values in the given order, `order`
// from rank_order), else the fallback.
std::int32_t ranked_value(const std::array<std::size_t, 3>& order, const std::array<std::int32_t, 3>& values,
                          std::int32_t unset, std::int32_t fallback);

namespace store {

// The volume's `area` group, loaded once. Inline: after the first load it is a type
// check and a pointer, and game code asks for it often.
inline const AreaTable& area(Volume volume) {
  return instance().group<AreaTable>(volume, Group::Area, &AreaTable::read);
}
// The same, with the stop's text as a failure (nothing cached then).
std::expected<const AreaTable*, std::string> area_checked(Volume volume);

}  // namespace store

// The kind of area an area record's type and value make (0 to 5): what the world's
// encounters and the field UI's box tables are chosen by.
std::int32_t area_kind(std::int32_t type, std::int32_t value);

}  // namespace tovel
