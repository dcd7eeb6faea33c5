// The party's models and display records for the field UI: a member dressed again after
// its equipment changed, the members' models for the party screen, a character's display
// record playing its seventh clip, and the fields the event host writes into a member's
// record.
#include <algorithm>

#include "tovel/world/chara/body.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// Equipment slots the field UI names when it redresses a member.
constexpr std::int32_t kRedressLastSlot = 5;

// The member record of the character with the id in the (id, slot) list, and its slot.
struct MembersEntry {
  battle::Slot slot = 0;
  MemberRecord* record = nullptr;
};
MembersEntry members_entry_of(CombatState& combat, std::int32_t id) {
  const auto pair = std::ranges::find(combat.pairs, id, &SceneEntry::id);
  if (pair == combat.pairs.end()) return {};
  const auto member = combat.members.find(pair->slot);
  return {pair->slot, member == combat.members.end() ? nullptr : &member->second};
}

}  // namespace

void WorldState::redress_member(std::int32_t id, std::int32_t slot) {
  if (slot < 0 || slot > kRedressLastSlot) return;
  const auto weapon = chara->member_model_name(*this, id);
  // The player's hand props follow its equipment too.
  if (id == 0) chara->rebuild_player_props(*this);
  if (!weapon) return;
  const MembersEntry member = members_entry_of(combat, id);
  if (!member.record || !member.record->model) return;
  // The model record is shared with whatever drew the member before, so the weapon goes
  // onto a copy, which replaces the member's only once the weapon file has loaded.
  auto dressed = std::make_shared<chara::Prop>(*member.record->model);
  if (!chara->attach_hands(*dressed, assets, weapon->first, weapon->second)) return;
  member.record->model = std::move(dressed);
  if (member.record->posed) chara->attach_arms(*this, member.slot);
}

std::vector<MemberModel> WorldState::member_models(std::uint32_t flags) const {
  std::vector<MemberModel> models;
  for (std::size_t k = (flags & 1u) ? 0 : 1; k < combat.party.members.size(); ++k) {
    const std::optional<battle::Slot>& place = combat.party.members[k];
    if (!place) continue;
    const auto member = combat.members.find(*place);
    if (member == combat.members.end() || !member->second.model) continue;
    models.push_back({static_cast<std::int32_t>(combat.party.ids[k]), member->second.model});
  }
  return models;
}

std::optional<MemberDisplay> WorldState::member_record(std::uint64_t slot) const {
  if (!combat.party_ai.member_ais.contains(slot) || slot >= combat.scene.slot_count()) return std::nullopt;
  const std::int16_t id = combat.scene.at(slot).head().char_id;
  const auto display = std::ranges::find(member_displays, id, &MemberDisplay::chara_id);
  if (display == member_displays.end()) return std::nullopt;
  MemberDisplay copy = *display;
  copy.body = attach_seventh_clip(std::move(copy.body));
  return copy;
}

void WorldState::set_member_fields(std::int32_t id, std::int16_t first, std::int16_t second, std::int32_t value) {
  const MembersEntry member = members_entry_of(combat, id);
  if (!member.record) return;
  member.record->host_fields = {first, second};
  member.record->host_value = value;
}

}  // namespace tovel::world
