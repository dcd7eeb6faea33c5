// The characters' start of a people-table row for the world's entry callback: a walking
// PC joins the town's cast through the set-up's sources, a party character joins the
// party through the party motion, and both stand where the entry puts them.
#include "tovel/world/chara/walking_pcs.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "tovel/battle/party_ai.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town/cast.h"
#include "tovel/world/world.h"

namespace tovel::chara {
namespace {

// Only the disc's tables, route markers and town model make the shared data.
constexpr std::string_view kNoWalkingPcData = "the walking PCs' town data is not ported yet";

// A member world combat already keeps stands at the point with its heading; one it does
// not keep yet is placed when it enters.
void row_member_at(world::WorldState& world, std::int32_t id, const RowPlacement& at) {
  world::CombatState& combat = world.combat;
  const auto pair = std::ranges::find(combat.pairs, id, &world::SceneEntry::id);
  if (pair == combat.pairs.end() || pair->slot >= combat.scene.slot_count()) return;
  combat.scene.at(pair->slot).pos = at.position;
  battle::FollowAi::entry(combat.party_ai, pair->slot).rot = at.rotation;
}

}  // namespace

world::Made<std::unique_ptr<WalkingPcsState>> WalkingPcStarter::make_walking_pcs(std::uint8_t volume,
                                                                                 std::int32_t a, std::int32_t b) {
  if (!sources_) return std::unexpected(std::string(kNoWalkingPcData));
  world::Made<town::TownNpcData> data = sources_->town_npc_data(volume, a, b);
  if (!data) return std::unexpected(std::move(data.error()));
  return std::make_unique<world::TownWalkingPcs>(std::move(*data));
}

world::Made<void> WalkingPcStarter::party_motion_start(world::WorldState& world, const world::NpcRow& row,
                                                       const RowPlacement& at, world::AreaCommon&,
                                                       world::EffectHostView&) {
  const std::int32_t id = row.row;
  const bool in_party = std::ranges::find(world.party.party_ids, id) != world.party.party_ids.end();
  if (!in_party && world.refresh_party(world::PartyMotion::Add, id) < 0)
    return std::unexpected(fmt::format("the party motion has no place for character {}", id));
  row_member_at(world, id, at);
  return {};
}

}  // namespace tovel::chara

namespace tovel::world {

Made<void> TownWalkingPcs::start_row(NpcCast& cast, const NpcRow& row, const chara::RowPlacement& at, AreaCommon&,
                                     EffectHostView&) {
  town::TownCastSources* sources = cast.parts->town ? cast.parts->town->sources.get() : nullptr;
  if (sources == nullptr) return std::unexpected(std::string(town::kNoTownCharacters));
  // The caller places the PC.
  Made<NpcBody> pc = sources->walking_pc(data, row, NoPlacement{});
  if (!pc) return std::unexpected(std::move(pc.error()));
  world::place_npc_at(*pc, at.position, at.rotation);
  cast.entries.push_back(make_npc_entry(std::move(*pc)));
  return {};
}

}  // namespace tovel::world
