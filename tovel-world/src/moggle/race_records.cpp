// The race's best times in the save block and the course flags.
#include <bit>
#include <string>

#include "tovel/data/battle_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/moggle/race_hud.h"

namespace tovel::moggle {
namespace {

// Race n's three entries (time, row) start here, twelve bytes a race.
constexpr std::size_t kRaceRecordStart = 0x8432;
constexpr std::size_t kRaceRecordSize = 12;
// Within this many frames of the third time the result shows the near miss.
constexpr std::int32_t kRaceNearMiss = 30;

constexpr std::string_view kRaceFlagFile = "xp_flag";
constexpr std::string_view kRaceFlagObject = "CMP_trall";
constexpr std::string_view kRaceFlagMaterial = "MAT_clut";
constexpr std::string_view kRaceFlagAnim = "ANM_xpflnut0";
// The gimmick row whose size the flags stand at.
constexpr std::size_t kRaceFlagGimmickRow = 45;

// One saved placing. A time of zero marks the entry as empty, and the row holds the number of the
// character that rode, as handed in by the caller.
struct RaceEntryBytes {
  std::uint16_t time = 0;
  std::uint16_t row = 0;
};

// Entries are four bytes apart with the time first, so entry 2 reads its time at base + 8 and its
// row at base + 10. The base must come from race_record_offset, which has checked that all three
// entries fit in the block.
RaceEntryBytes race_entry_at(const SaveData& save, std::size_t base, std::size_t k) {
  return {save.u16_at(base + 4 * k), save.u16_at(base + 4 * k + 2)};
}

void race_entry_put(SaveData& save, std::size_t base, std::size_t k, RaceEntryBytes entry) {
  save.set_u16(base + 4 * k, entry.time);
  save.set_u16(base + 4 * k + 2, entry.row);
}

// Looks the name up in the area and gives its position as float bit patterns with a w of one. An
// unknown name, or one that belongs to something other than a dummy, gives nothing.
std::optional<ps2f::Vec4> flag_dummy_point(const desktop::QrsFile& area, std::string_view name) {
  const auto id = area.object_index(name);
  if (!id) return std::nullopt;
  const auto dummy = area.objects.dummies.find(*id);
  if (dummy == area.objects.dummies.end()) return std::nullopt;
  const auto& p = dummy->second.position;
  return ps2f::Vec4{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                    std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
}

}  // namespace

std::optional<std::size_t> race_record_offset(std::int32_t race) {
  // Race 0 would land on the town number and the camera bytes, and from race 199 on the
  // record runs past the block: neither has a record.
  if (race < 1) return std::nullopt;
  // Race 1 starts at 0x8432 and race 2 at 0x843E. The subtraction cannot go negative here because
  // races below 1 have already been turned away.
  const std::size_t base = kRaceRecordStart + kRaceRecordSize * static_cast<std::size_t>(race - 1);
  if (base + kRaceRecordSize > SaveData::kSize) return std::nullopt;
  return base;
}

// Files the time among the race's three best and returns its place, 1 to 3. A 4 means it just
// missed third place, and 0 means it was slower still or the race has no record; neither of those
// writes to the save.
std::uint8_t record_race_time(SaveData& save, std::span<const std::uint16_t> default_times, std::int32_t race,
                              std::uint16_t time, std::uint16_t row) {
  const auto base = race_record_offset(race);
  if (!base) return 0;

  std::array<RaceEntryBytes, 3> stored;
  // These are the times to beat, with defaults standing in for empty entries. They serve the
  // comparisons alone and are not written to the save.
  std::array<std::int32_t, 3> shown{};
  std::size_t next_default = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    stored[k] = race_entry_at(save, *base, k);
    if (stored[k].time != 0) {
      shown[k] = stored[k].time;
    } else {
      // Empty entries take the defaults in order: the first empty one the first default.
      shown[k] = next_default < default_times.size() ? default_times[next_default] : 0;
      ++next_default;
    }
  }

  const std::int32_t t = time;
  const RaceEntryBytes mine{time, row};
  // The comparison is strict, so a tie leaves the older time in front. The stored entries move
  // down, not the shown ones, so an empty entry stays empty. With defaults 900, 1000 and 1100 and
  // an empty record, a time of 800 saves 800, 0, 0, and the next reading shows 800, 900, 1000.
  if (t < shown[0]) {
    race_entry_put(save, *base, 2, stored[1]);
    race_entry_put(save, *base, 1, stored[0]);
    race_entry_put(save, *base, 0, mine);
    return 1;
  }
  if (t < shown[1]) {
    race_entry_put(save, *base, 2, stored[1]);
    race_entry_put(save, *base, 1, mine);
    return 2;
  }
  if (t < shown[2]) {
    race_entry_put(save, *base, 2, mine);
    return 3;
  }
  // With a third time of 1100, a time of 1129 still counts as a near miss and 1130 does not.
  return t - kRaceNearMiss < shown[2] ? 4 : 0;
}

RaceFlagTables race_flag_tables(Volume volume) {
  const Race& race = store::race(volume);
  return {race.flag_markers, race.flag_cluts, store::battle(volume).gimmicks};
}

// Tells two kinds of failure apart. An empty result means this flag and variant have no place in
// the area, which is an ordinary case, while an error means that the flag's file or something
// expected in it could not be had.
RaceFlagResult build_race_flag(const Archive& assets, const RaceFlagTables& tables, const desktop::QrsFile& area,
                               std::int32_t flag, std::int32_t variant) {
  if (flag < 0 || static_cast<std::size_t>(flag) >= tables.markers.size()) return std::nullopt;
  if (variant < 0 || variant > 2) return std::nullopt;
  const auto& markers = tables.markers[static_cast<std::size_t>(flag)];
  if (!markers) return std::nullopt;
  const std::string_view dummy = (*markers)[static_cast<std::size_t>(variant)];
  if (dummy.empty()) return std::nullopt;
  // The place is settled before the flag's file is loaded, so a flag that does not stand in this
  // area costs no load.
  const auto point = flag_dummy_point(area, dummy);
  if (!point) return std::nullopt;

  auto file = desktop::QrsFile::load(assets, kRaceFlagFile);
  if (!file) return std::unexpected(file.error().display());
  RaceFlag out;
  out.file = std::move(*file);
  const auto object = out.file->object_index(kRaceFlagObject);
  if (!object) return std::unexpected(std::string(kRaceFlagObject));
  out.object = *object;
  // The object's nodes are the members its own clump lists.
  for (const qrs::Clump& clump : out.file->objects.clumps)
    if (clump.id == *object) {
      out.nodes = clump.members;
      break;
    }

  const auto v = static_cast<std::size_t>(variant);
  // A variant without a texture of its own keeps the model's material as it is. Otherwise the swap
  // pairs the object numbers of the material and the texture, and a name that the file lacks is
  // returned as the error.
  if (v < tables.cluts.size() && tables.cluts[v]) {
    const std::string_view texture = *tables.cluts[v];
    const auto material = out.file->object_index(kRaceFlagMaterial);
    if (!material) return std::unexpected(std::string(kRaceFlagMaterial));
    const auto picture = out.file->object_index(texture);
    if (!picture) return std::unexpected(std::string(texture));
    out.swap = std::pair{*material, *picture};
  }

  auto body = chara::prop_by_object_name(out.file, kRaceFlagObject);
  if (!body) return std::unexpected(std::move(body.error()));
  out.body = std::make_shared<const chara::Prop>(std::move(*body));
  out.pose = chara::Pose::make(*out.file, kRaceFlagAnim);
  out.anim.bind(out.file, kRaceFlagAnim);
  out.anim.speed = 256;
  out.position = *point;
  out.rotation = {0, 0, ps2f::neg(chara::kPi), 0};
  out.scale = ps2f::kOne;
  // A short gimmick table stops the program instead of returning an error, as the row is expected
  // in the game's own tables, not in the flag's file.
  if (tables.gimmicks.size() <= kRaceFlagGimmickRow) fatal("the gimmick table has no row 45 for the race flags");
  out.size = tables.gimmicks[kRaceFlagGimmickRow].e6;
  return out;
}

}  // namespace tovel::moggle
