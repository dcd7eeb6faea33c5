#pragma once
// The world around boss code: the boss's camera context lent out of riv everi's camera
// record for one call, the small services the call's context carries (animation lengths,
// the ground under the boss's hit entry, the height of a point, the id filter and the
// index table), and the boss-part host over the area's hit entries and member records.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/boss/camera.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/cell.h"
#include "tovel/battle/party_ai.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/combat/boss_records.h"
#include "tovel/world/scene.h"

namespace tovel::hit {
class HitSet;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::world {

// The boss context out of the camera record for one call; it goes back into the record
// when the loan ends, on every path out of the call.
class BossContextLoan {
 public:
  explicit BossContextLoan(BossCameraRecord& record);
  BossContextLoan(const BossContextLoan&) = delete;
  BossContextLoan& operator=(const BossContextLoan&) = delete;
  ~BossContextLoan();
  battle::CheckedCell<battle::BossContext>& cell() { return cell_; }

 private:
  BossCameraRecord* record_;
  battle::CheckedCell<battle::BossContext> cell_;
};

// The area's hit entries behind their borrow: one service at a time holds them.
using HitSetCell = battle::CheckedCell<hit::HitSet*>;

chara::HitEntry hit_entry_of(const HitEntryShape& shape, std::int32_t id, std::uint8_t active);

// The small services of a boss call.
battle::BossAnimLookup anim_length_lookup(std::shared_ptr<const BossFiles::AnimNames> names);
// The ground under the boss's hit entry moved to the position: the correction found,
// with the entry (when registered) moved by it; none when no ground is found.
battle::CollisionCheck ground_probe(HitSetCell& hits, std::int32_t id, const HitEntryShape& shape);
// The height a point reaches through the hit meshes.
std::function<std::uint32_t(const ps2f::Vec4&)> hits_move_point(HitSetCell& hits);
// Without a set every id passes.
std::function<bool(std::uint32_t)> slot_filter(std::optional<std::set<std::uint32_t>> ids);
std::function<std::uint32_t(std::size_t)> u32_table_get(std::span<const std::uint32_t> table);
// The set-up's stand-ins: a world without meshes.
battle::CollisionCheck no_ground();
std::function<std::uint32_t(const ps2f::Vec4&)> keep_target();
std::function<bool(std::uint32_t)> accept_all();
std::function<std::uint32_t(std::size_t)> const_zero();

// The services a boss call's context carries beside its fields.
struct BossServices {
  battle::BossAnimLookup anim_lookup;
  battle::CollisionCheck ground;
  std::function<std::uint32_t(const ps2f::Vec4&)> height;
  std::function<bool(std::uint32_t)> id_filter;
  std::function<std::uint32_t(std::size_t)> index_lookup;
};

// Riv everi's boss-part host: the player's slot, the area's hit entries, the member
// records and the follow records.
class BossPartCx final : public battle::BossPartHost {
 public:
  BossPartCx(std::optional<battle::Slot> player, HitSetCell& hits, const std::map<battle::Slot, MemberRecord>& members,
             const std::map<battle::Slot, battle::FollowAi>& follows)
      : player_(player), hits_(&hits), members_(&members), follows_(&follows) {}
  void set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) override;
  bool move_volume(battle::Slot slot, battle::HitVolume& volume) override;
  void update_volume(battle::Slot slot, const battle::HitVolume& volume) override;
  std::optional<ps2f::Vec4> ray_point(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) override;
  std::optional<ps2f::Vec4> node_position(battle::Slot slot, std::string_view node) override;
  bool node_matrices(battle::Slot slot, std::string_view object, std::uint64_t time,
                     std::span<const std::string> nodes, std::span<battle::NodeResult> out) override;
  std::optional<ps2f::Vec4> follow_point(battle::Slot slot) override;

 private:
  std::uint32_t id_of(battle::Slot slot) const;
  std::optional<battle::Slot> player_;
  HitSetCell* hits_;
  const std::map<battle::Slot, MemberRecord>* members_;
  const std::map<battle::Slot, battle::FollowAi>* follows_;
};

struct CombatState;
struct BossFight;

// A marker of a model file: its placement's position (w 1.0) and its turn in radians (w
// 0).
struct ModelMarker {
  ps2f::Vec4 position, rotation;
  friend bool operator==(const ModelMarker&, const ModelMarker&) = default;
};
// The weapon model's marker of that name; a placement without a rotation turns by
// nothing. None without the model, the name or its placement.
std::optional<ModelMarker> weapon_marker(const desktop::QrsFile* file, std::string_view name);
// The two markers' places carried through the named node's world matrix at the record's
// pose; none when the node, either name or either placement is missing.
std::optional<std::array<ps2f::Vec4, 2>> named_node_markers(const MemberRecord& record, std::string_view node,
                                                            std::string_view first, std::string_view second);

// The boss step's services: the fight's animation names, the ground under the boss's hit
// entry, the height through the meshes, the id set (none: every id) and the index table.
BossServices step_services(const BossFight& fight, const CombatState& state, HitSetCell& hits,
                           std::optional<std::set<std::uint32_t>> ids, std::span<const std::uint32_t> table);
// The set-up's: the files' animation names over a world without meshes.
BossServices setup_services(const BossFiles& files);

// The context's tables, scene, party copy, random sources, situation and wrap.
void fill_battle_ctx(battle::BattleCtx& ctx, CombatState& state, const battle::Party& party,
                     const battle::BattleSituation* situation, battle::BattleWorld* wrap);

// The context's fields a boss call reads from the world: the services, the part host,
// the lent boss context, the player and the current slot.
void fill_boss_ctx(battle::BattleCtx& ctx, const BossServices& services, battle::BossPartHost& host,
                   battle::CheckedCell<battle::BossContext>& context, std::optional<battle::Slot> player,
                   battle::Slot current);

}  // namespace tovel::world
