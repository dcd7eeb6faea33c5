#pragma once
// The town cast's sources as the disc gives them: every question of the set-up answered
// from the volume's tables, the world's assets and the town's own file, each through the
// builder that makes that kind of character. The town's loader makes one per visit and
// hands it to the cast; the set-up begins it with the world before it asks.
//
//   auto sources = std::make_shared<town::TableTownSources>(volume, assets, town);
//   town::town_cast_state(*npcs).sources = sources;   // the set-up then fills the town
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/body_town.h"
#include "tovel/world/chara/markers_bodies.h"
#include "tovel/world/moggle/race_hud.h"
#include "tovel/world/town/cast.h"

namespace tovel {
struct World;
struct qrNpcTable;
}  // namespace tovel
namespace tovel::hit {
class HitSet;
}
namespace tovel::moggle {
class MoggleTables;
}
namespace tovel::world {
class WorldState;
}

namespace tovel::town {

// The tables the sources read: the volume's world group, its people table and the race
// group's course flags.
struct TownTables {
  const World* world = nullptr;
  std::span<const qrNpcTable> rows;
  moggle::RaceFlagTables race_flags;

  // The volume's tables from the table store, or the text of the first that does not read.
  static std::expected<TownTables, std::string> of(Volume volume);
};

// The hit set the cast's characters are registered in and walked on: the one the cast
// walks on (`npc_walk_set`: its own, else the area's), else `own`; a cast without one of
// its own takes the one chosen, so that the characters walk on the set their bodies
// joined.
hit::HitSet& town_cast_hits(world::NpcCast& cast, world::WorldState& world, hit::HitSet& own);

class TableTownSources final : public TownCastSources {
 public:
  // Over the volume's tables in the table store, read when the first set-up begins.
  TableTownSources(Volume volume, ArchiveRef assets, std::int32_t town);
  // Over tables the caller keeps alive.
  TableTownSources(TownTables tables, ArchiveRef assets, std::uint8_t volume, std::int32_t town);
  ~TableTownSources() override;
  TableTownSources(const TableTownSources&) = delete;
  TableTownSources& operator=(const TableTownSources&) = delete;

  // Keeps the world (which holds the cast that holds these sources), chooses the hit set
  // the characters join and starts an empty model cache.
  world::Made<void> begin(world::WorldState& world, world::NpcCast& cast) override;
  std::vector<systems::WalkerCandidate> extra_walkers(const SaveData& save) override;
  world::Made<std::optional<TownNpcData>> town_npc_data() override;
  world::Made<world::NpcRow> chara_row(std::int32_t n) override;
  std::optional<PlacePoint> marker(std::int16_t n) override;
  world::Made<std::vector<world::NpcBody>> standing_npcs(const ps2f::Vec4& player, bool flag) override;
  world::Made<world::NpcBody> standing_npc(const world::NpcRow& row, const PlacePoint& at) override;
  world::Made<std::vector<world::NpcBody>> dogs() override;
  std::vector<std::int32_t> moggle_ids(SaveData& save) override;
  world::Made<std::shared_ptr<const world::SharedMoggle>> shared_moggle() override;
  world::Made<std::optional<world::NpcBody>> moggle(const world::SharedMoggle& shared, const SaveData& save,
                                                    std::int32_t id, std::size_t index) override;
  world::Made<std::optional<moggle::RaceTownFlag>> race_flag(std::int32_t n) override;
  world::Made<world::NpcBody> walking_pc(TownNpcData& data, const world::NpcRow& row,
                                         const world::PlacementRequest& place) override;
  NpcPlacement npc_placement(const TownNpcData& data, std::uint16_t number, std::uint16_t column) override;

  // Where the Moggle tables come from; none makes the table from the sources' own
  // tables (the table store's, or the caller's).
  std::shared_ptr<moggle::MoggleTables> moggle_tables;

 private:
  // A model file read once between two begins, by its name (the file name cut at its dot).
  world::Made<world::QrsShare> model_file(std::string_view name);
  // The begun world's town file, or the reason there is none.
  world::Made<world::QrsShare> town_file() const;
  world::Made<const Archive*> archive() const;
  // What the merchant builder is given for the player at `player`.
  world::MerchantSite site(const ps2f::Vec4& player) const;
  // The walking PC's body: the file's "CMP_trall" with the weapons of its body type.
  std::shared_ptr<const chara::Prop> walking_pc_prop(const world::QrsShare& file, std::int32_t body_type,
                                                      std::int32_t row);

  std::optional<Volume> store_volume_;
  std::optional<TownTables> tables_;
  std::optional<chara::TownPcTables> pc_tables_;
  ArchiveRef assets_;
  std::uint8_t volume_ = 0;
  std::int32_t town_ = 0;

  world::WorldState* world_ = nullptr;
  hit::HitSet* hits_ = nullptr;
  std::unique_ptr<hit::HitSet> own_hits_;
  std::map<std::string, world::QrsShare, std::less<>> models_;
  // The merchants' placements the standing people change, kept for the visit.
  std::vector<world::NamedPlacement> placements_;
  // The creature bodies the town's Moggles share.
  chara::CreatureBodies creature_bodies_;
  bool told_extra_flags_ = false, told_placements_ = false;
};

}  // namespace tovel::town
