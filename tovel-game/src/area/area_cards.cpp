// The field UI's character cards from the world's battle scene. A card reads only slots
// the scene holds: a party word or reference the world cannot resolve gives no card.
#include "tovel/game/area_cards.h"

#include "tovel/battle/param.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

constexpr std::uint32_t code(std::uint32_t kind, std::uint64_t id) {
  return kind << 24 | static_cast<std::uint32_t>(id & 0xFFFFFFu);
}

}  // namespace

fieldui::Bytes card_name(const world::WorldState& world, const SaveData& save, std::uint32_t name_id) {
  if (name_id == 0) {
    const ByteView name = save.character_name();
    return fieldui::Bytes(name.begin(), name.end());
  }
  const std::string_view text = world.text(name_id);
  return fieldui::Bytes(text.begin(), text.end());
}

std::optional<fieldui::CharaView> build_slot_card(const world::WorldState& world, std::uint64_t slot) {
  const battle::Scene& scene = world.combat.scene;
  if (slot >= scene.slot_count()) return std::nullopt;
  const battle::Chara& chara = scene.slots[slot];
  const battle::CharaHead& head = chara.head();
  fieldui::CharaView card;
  const bool named = (head.flags & battle::kPartyBits) != 0;
  if (named) {
    card.reference = static_cast<std::int32_t>(code(1, head.id));
    card.name = card_name(world, world.save_record.save, head.id);
    card.member = head.char_id;
  } else {
    card.reference = static_cast<std::int32_t>(code(2, slot));
    if (head.name) card.name = *head.name;
  }
  card.kind_mask = static_cast<std::int32_t>(head.flags);
  card.hp = static_cast<std::uint16_t>(chara.hp), card.max_hp = static_cast<std::uint16_t>(chara.max_hp);
  card.sp = static_cast<std::uint16_t>(chara.sp), card.max_sp = static_cast<std::uint16_t>(chara.max_sp);
  return card;
}

std::optional<fieldui::CharaView> build_ref_card(const world::WorldState& world, const world::CharRef& ref) {
  if (ref.is_none()) return std::nullopt;
  if (const auto slot = world.resolve_char(ref)) return build_slot_card(world, *slot);
  if (ref.tag() == world::CharTag::Ride && (world.ride.companion != 0 || world.ride.ride_record)) {
    fieldui::CharaView card;
    card.reference = static_cast<std::int32_t>(code(3, 0));
    return card;
  }
  // A non-player character's or object's card needs the cast's talk data.
  return std::nullopt;
}

void fill_cards(const world::WorldState& world, fieldui::HostInput& input) {
  for (std::size_t i = 0; i < input.party.size(); ++i) {
    input.party[i].reset();
    const std::int32_t id = world.party.party_ids[i];
    if (id < 0) continue;
    if (const auto slot = world::scene_slot_of(world.combat, id)) input.party[i] = build_slot_card(world, *slot);
  }
  input.subject = build_ref_card(world, world.talk.current);
  input.previous_subject = build_ref_card(world, world.talk.previous);
}

}  // namespace tovel
