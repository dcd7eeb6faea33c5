/*
 * Turns an area's dungeon points and script entries into battle entries. Dungeon points and
 * circles become placements for pick_foe_kind, while script items go by kind to place_puts, to the
 * caller's place_chara or into the returned boss id. The random source, markers and chains come
 * from the caller, so the order of the calls decides which draw a point gets.
 */
#include "tovel/world/combat/encounters.h"

#include <algorithm>
#include <atomic>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::combat {
namespace {

const log::Target kLog{"tovel_world::combat"};

// Markers kinds 3 and 4 search before falling back to the next one.
constexpr std::size_t kCharaMarkers = 15;

constexpr std::int16_t kCharaKinds[] = {3, 4};
constexpr std::int16_t kBossKind = 7;

}  // namespace

// Takes the remainder of one draw, so the result lies in 0 to n - 1. A remainder by 0 is
// undefined, and the early return leaves the generator where it was.
std::uint32_t rng_below(Rng& rng, std::uint32_t n) {
  if (n == 0) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) kLog.warn("a room asked for a draw below 0; it gets 0");
    return 0;
  }
  return rng.next() % n;
}

// Calls 8, 9 and 10 give 1, 2 and 3. The difference is signed, so call 5 gives -3 and falls to 0.
std::int32_t mode_variant(std::uint8_t party_call) {
  const std::int32_t d = static_cast<std::int32_t>(party_call) - 8;
  return d >= 0 && d <= 2 ? d + 1 : 0;
}

std::uint64_t entry_word(const world::FileEntry& item) {
  // From the low bits up: kind, id, word, value, 16 bits apart. The casts through uint16_t keep a
  // negative field from filling the bits above it. Kind 5, id 2, word 1 and value 0 pack to
  // 0x0000000100020005.
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(item.kind)) |
         static_cast<std::uint64_t>(item.id) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(item.word)) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(item.value)) << 48;
}

battle::MarkerPlace chara_marker(std::span<const battle::Marker> markers, std::int16_t id,
                                 const ps2f::Vec4& player) {
  if (id < 0) return {};
  const std::size_t n = std::min(markers.size(), kCharaMarkers);
  if (auto at = battle::marker_by_id(markers.first(n), id, player)) return *at;
  // The console kept reading past the searched ones into the next marker, whatever its id.
  if (markers.size() > kCharaMarkers) {
    // The sixteenth marker is looked up under its own id, so the wanted id plays no part here.
    const battle::Marker& fallback = markers[kCharaMarkers];
    if (auto at = battle::marker_by_id(markers.subspan(kCharaMarkers, 1), fallback.id, player)) return *at;
  }
  return {ps2f::Vec4{0, 0, 0, 0}, 0};
}

battle::EntryPlacement point_placement(const DungeonPoint& point, const std::array<std::int32_t, 4>& types,
                                       Rng& rng, const battle::EntryCx& cx) {
  // Drawn for each point though only kind 2 uses it, so the generator moves on alike for the other
  // kinds. Seed 6 picks index 2; kind 5 picks index 1.
  const std::uint32_t seed = rng.next();
  std::size_t which = 0;
  if (point.kind == 2) {
    which = seed & 3u;
  } else if (point.kind >= 4 && point.kind <= 7) {
    which = point.kind - 4u;
  } else {
    fatal("a dungeon point of no known kind");
  }
  return battle::dungeon_entry(point.position, types[which], {2, cx.id_for(2), cx.further[0], cx.further[1]});
}

void place_dungeon_points(battle::EntryChains& chains, battle::EntryCx& cx, battle::EntryObject& hooks,
                          std::span<const DungeonPoint> points, const std::array<std::int32_t, 4>& types,
                          Rng& rng) {
  for (const DungeonPoint& point : points) {
    battle::entry::pick_foe_kind(chains, cx, hooks, point_placement(point, types, rng, cx));
  }
}

std::optional<std::int32_t> place_script_entries(battle::EntryChains& chains, battle::EntryCx& cx,
                                                 battle::EntryObject& hooks, std::span<const world::FileEntry> items,
                                                 std::span<const world::FileEntry> circles,
                                                 std::span<const battle::Marker> markers, const ps2f::Vec4& player,
                                                 const PlaceChara& place_chara) {
  std::optional<std::int32_t> boss;
  for (const world::FileEntry& item : items) {
    if (std::ranges::find(kCharaKinds, item.kind) != std::end(kCharaKinds)) {
      if (place_chara) place_chara(item, chara_marker(markers, item.word, player));
    } else if (item.kind == kBossKind) {
      // A later item of this kind replaces an earlier one.
      boss = static_cast<std::int16_t>(item.id);
    } else if (item.kind == 5 || item.kind == 6) {
      const std::uint64_t word = entry_word(item);
      battle::place_puts(chains, cx, hooks, std::span(&word, 1), markers, player);
    }
  }
  for (const world::FileEntry& item : circles) {
    if (auto p = battle::circle_placement(entry_word(item), markers, player, cx)) {
      battle::entry::pick_foe_kind(chains, cx, hooks, *p);
    }
  }
  return boss;
}

}  // namespace tovel::combat
