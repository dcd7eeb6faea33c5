/*
 * Turns three keyword ids or an area number into the area records the session travels with, and
 * moves the save's area mark along. The functions that take a path or a disc source only fetch the
 * area table, then pass the work to the overload that takes the table. A number can name a keyword
 * area, which gets a record made from the table, or a story area, which gets its record by
 * rebasing an existing one. prepare_place runs the whole path: the mark first, then the session's
 * gate area, and the place values last.
 */
#include "tovel/game/place_lookups.h"

#include <fmt/format.h>

#include <variant>

#include "../session/session_log.h"
#include "save_words.h"
#include "tovel/data/area.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/dungeon.h"
#include "tovel/game/session.h"
#include "tovel/world/game_neighbours.h"
#include "tovel/world/props.h"

namespace tovel {
namespace {

using area_detail::asked_flag;
using area_detail::special_switch;
using session_detail::kSessionLog;

// Every area a keyword address makes takes thirteen draws of the area generator.
constexpr std::int32_t kKeywordAreaSteps = 13;

// Callers borrow the table through the pointer and do not free it. Only a failure to open names
// the path; errors from reading the volume come through as they are.
std::expected<const AreaTable*, std::string> table_at(const std::filesystem::path& source_path) {
  auto source = open_disc_source(source_path);
  if (!source) return std::unexpected(fmt::format("{}: {}", source_path.string(), source.error()));
  return area_table_of(std::move(*source));
}

// The world's record of an area the table made.
GateArea record_of(const AreaTable& table, const AreaInfo& area, bool asked, std::uint8_t save_byte,
                   bool dungeon_flag) {
  const auto code = static_cast<std::int32_t>(area.code);
  // Code 0 skips the special-area lookup and leaves the record without a special entry, though the
  // flag below is still asked for.
  const auto special = code != 0 ? world::special_area_of(table, code, asked) : std::nullopt;
  return world::area_record_of(area, table.dungeon_type_of(area, dungeon_flag).first_floor,
                               table.special_area_flag(area.code, asked), special, save_byte);
}

}  // namespace

std::expected<const AreaTable*, std::string> area_table_of(DiscSource source) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(fmt::format("{}", volume.error()));
  return store::area_checked(*volume);
}

void set_area_random(const std::filesystem::path& source_path, const PlaceKey& key, std::uint32_t number,
                     std::int32_t server, desktop::SaveContext& save) {
  // An unreadable disc only means the area keeps the random word it had.
  if (auto table = table_at(source_path)) set_area_random(**table, key, number, server, save);
}

// Without a save, or when the key or number makes no area, the save's mark stays untouched. The
// number counts only when the key does not hold words.
void set_area_random(const AreaTable& table, const PlaceKey& key, std::uint32_t number, std::int32_t server,
                     desktop::SaveContext& save) {
  if (!save.save) return;
  const bool asked = asked_flag(*save.save);
  std::optional<AreaInfo> area;
  if (key.kind == PlaceKey::kWords) {
    area = table.area_from_words(static_cast<std::uint32_t>(key.ids[0]), static_cast<std::uint32_t>(key.ids[1]),
                                 static_cast<std::uint32_t>(key.ids[2]), server, asked);
  } else {
    const AreaLookup found = table.area_by_number(number, server, asked);
    // A story area is another alternative of the lookup, so it leaves the area empty and the mark
    // unchanged.
    if (const auto* info = std::get_if<AreaInfo>(&found)) area = *info;
  }
  if (!area) return;
  // The mark is read, changed and written back whole, so its other fields survive.
  world::AreaMark mark = area_detail::area_mark_of(save);
  mark.value = area->seed;
  // The sum is done unsigned so that a count near the top wraps instead of overflowing a signed
  // integer: 20 becomes 33, and 2147483647 becomes -2147483636.
  mark.count = static_cast<std::int32_t>(static_cast<std::uint32_t>(mark.count) + kKeywordAreaSteps);
  area_detail::set_area_mark(save, mark);
}

std::expected<GateArea, std::string> gate_area_for_number(const std::filesystem::path& source_path,
                                                          std::uint32_t number, const GateArea& from,
                                                          const SaveData& save) {
  auto table = table_at(source_path);
  if (!table) return std::unexpected(std::move(table.error()));
  return gate_area_for_number(**table, number, from, save);
}

// The record passed in serves as the template: what the rebase does not replace comes from there,
// so the result depends on the area the player was in before.
GateArea gate_area_for_number(const AreaTable& table, std::uint32_t number, const GateArea& from,
                              const SaveData& save) {
  const bool asked = asked_flag(save);
  const auto code = static_cast<std::int32_t>(number);
  GateArea area = world::area_record_rebase(from, code, world::special_area_of(table, code, asked),
                                            special_switch(save));
  // A story area is entered by its number, whatever the template's field type made of it.
  area.code = code;
  // Set after the rebase, so the table's answer for this number wins over the template's flag.
  area.special_flag = table.special_area_flag(number, asked) ? 1 : 0;
  return area;
}

std::expected<std::optional<GateArea>, std::string> gate_area_of_number(const std::filesystem::path& source_path,
                                                                        std::uint32_t number, std::int32_t server,
                                                                        const SaveData& save) {
  auto table = table_at(source_path);
  if (!table) return std::unexpected(std::move(table.error()));
  return gate_area_of_number(**table, number, server, save);
}

// There are three outcomes: a record for a keyword area, an empty optional for a story area or a
// number without a keyword area, and an error when the tables lack a word. prepare_place treats
// every empty optional as a story area.
std::expected<std::optional<GateArea>, std::string> gate_area_of_number(const AreaTable& table,
                                                                        std::uint32_t number, std::int32_t server,
                                                                        const SaveData& save) {
  const bool asked = asked_flag(save);
  const AreaLookup found = table.area_by_number(number, server, asked);
  if (const auto* area = std::get_if<AreaInfo>(&found))
    return record_of(table, *area, asked, special_switch(save), table.dungeon_types().flag_set(save));
  if (std::holds_alternative<StoryArea>(found)) return std::nullopt;
  // A special area whose words the keyword tables lack is a fault of the tables; a
  // number no special area has is simply no keyword area.
  if (table.special_area(number, asked) == nullptr) return std::nullopt;
  // One missing word of the three is enough for the error; with all three present the answer is
  // still empty.
  for (std::uint32_t p = 0; p < 3; ++p) {
    if (table.special_keyword(number, p, asked) == nullptr)
      return std::unexpected(fmt::format("area {}: its words are not in the tables", number));
  }
  return std::nullopt;
}

std::expected<GateArea, std::string> gate_area_by_number(DiscSource source, std::uint32_t number, bool flag) {
  auto table = area_table_of(std::move(source));
  if (!table) return std::unexpected(std::move(table.error()));
  return gate_area_by_number(**table, number, flag);
}

// With no save to ask, the lookup runs for server 0 with the asked flag off. A story area has no
// words either, so it ends in the error like an unknown number.
std::expected<GateArea, std::string> gate_area_by_number(const AreaTable& table, std::uint32_t number, bool flag) {
  const AreaLookup found = table.area_by_number(number, 0, false);
  const auto* area = std::get_if<AreaInfo>(&found);
  if (area == nullptr) return std::unexpected(fmt::format("area {}: no words make it", number));
  // Without a save the flag stands for both save flags; a bit-flag rule has no stand-in.
  const bool dungeon_flag = flag && table.dungeon_types().save_flag.kind == SaveFlagRef::Kind::Byte;
  // A true flag passes 1 as the save byte in either case, but reaches the dungeon type only under
  // a byte rule.
  return record_of(table, *area, false, flag ? 1 : 0, dungeon_flag);
}

std::expected<world::AreaRecord, std::string> area_of_words(const std::filesystem::path& source_path,
                                                            const std::array<std::int32_t, 3>& ids,
                                                            std::int32_t server, const SaveData& save) {
  auto table = table_at(source_path);
  if (!table) return std::unexpected(std::move(table.error()));
  return area_of_words(**table, ids, server, save);
}

std::expected<world::AreaRecord, std::string> area_of_words(const AreaTable& table,
                                                            const std::array<std::int32_t, 3>& ids,
                                                            std::int32_t server, const SaveData& save) {
  const world::AreaWords words{{static_cast<std::uint32_t>(ids[0]), static_cast<std::uint32_t>(ids[1]),
                                static_cast<std::uint32_t>(ids[2])},
                               server,
                               asked_flag(save),
                               special_switch(save),
                               table.dungeon_types().flag_set(save)};
  auto record = world::area_record_from_words(
      table, words, [&](std::int32_t code, bool asked) { return world::special_area_of(table, code, asked); });
  // A single id missing from its table fails the whole record, and the message shows all three as
  // they were given.
  if (!record)
    return std::unexpected(fmt::format("the words {} {} {} are not all in their tables", ids[0], ids[1], ids[2]));
  return *record;
}

void prepare_place(Session& session, const PlaceRecord& record, desktop::SaveContext& save) {
  SessionState& s = session.state();
  if (record.kind != PlaceRecord::kNoArea && save.save) {
    const std::uint32_t number = record.area;
    // The mark is written before the lookups below read the same save. The row is still the one
    // the session came in with, since the new place is applied only at the end.
    set_area_random(s.source_path, PlaceKey{}, number, s.place.row, save);
    auto gate = gate_area_of_number(s.source_path, number, s.place.row, *save.save);
    // A failed lookup is logged and leaves the gate area and the kept area as they were; the place
    // values are still applied.
    if (!gate) {
      kSessionLog.warn("{}", gate.error());
    } else if (!*gate) {
      // A story area keeps the gate area it was reached from as its template.
      auto story = gate_area_for_number(s.source_path, number, s.gate_area.value_or(GateArea{}), *save.save);
      // With no gate area yet, the template is a default record.
      if (!story) {
        kSessionLog.warn("{}", story.error());
      } else {
        s.gate_area = *story;
        // The kept area is cleared whenever the gate area is replaced, so it cannot outlast the
        // area it went with.
        s.kept_area = {};
      }
    } else {
      // The record is made from the number, then takes over the words and seed of the current gate
      // area if there is one; otherwise its own stay.
      GateArea next = **gate;
      // The words and seed the player entered at the gate stay the ones the area is
      // known by.
      if (s.gate_area) next.words = s.gate_area->words, next.seed = s.gate_area->seed;
      s.gate_area = next;
      s.kept_area = {};
    }
  }
  // The place values go in whatever the lookups found; a value below -1 keeps its own.
  world::TownRecord place{world::TownRecord::kFull, record.place[0], record.place[1], record.place[2],
                          record.place[3],          record.place[4], record.place[5]};
  // Applying the values needs the save, so without one the session's place does not change.
  if (save.save) s.place.apply(place, *save.save);
}

}  // namespace tovel
