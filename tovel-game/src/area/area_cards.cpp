// The field UI's character cards from the world's battle scene. A card reads only slots
// the scene holds: a party word or reference the world cannot resolve gives no card.
#include "tovel/game/area_cards.h"

#include <bit>
#include <cmath>
#include <optional>

#include "tovel/battle/chara.h"
#include "tovel/battle/param.h"
#include "tovel/world/cast.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

constexpr std::uint32_t code(std::uint32_t kind, std::uint64_t id) {
  return kind << 24 | static_cast<std::uint32_t>(id & 0xFFFFFFu);
}

// A character's card point stands 0.45 of its height up: about its middle.
constexpr std::uint32_t kCardPointRise = 0x3EE66666u;  // 0.45

// The state word of a card that is no battle slot's.
constexpr std::uint32_t kNotACombatant = 0xFFFF0000u;

// The first record kind byte whose slot shows its element on the card.
constexpr std::uint32_t kElementKinds = 32;

// The on-screen flag needs the point both projected and inside the drawing area.
void project_card(world::WorldState& world, const world::CharRef& ref, fieldui::CharaView& card) {
  const systems::GsProjection p = world.screen_point_at(ref, kCardPointRise, 0);
  card.screen = p.ok && p.window_class == 1 ? 1 : 0;
  card.screen_x = p.x, card.screen_y = p.y;
}

// A townsperson's or an object's card is what the cast knows of it: its name and where
// it stands. It is no battle slot, so it carries no gauges, and its state word's upper
// half is -1, which the menus read as not one to act on.
std::optional<fieldui::CharaView> cast_card(world::WorldState& world, const world::CharRef& ref) {
  world::FoundChara found;
  {
    world::CastGuard guard(world.cast);
    found = guard.cast().find({&world, ref});
  }
  if (!found.found() || found.present == 0) return std::nullopt;
  fieldui::CharaView card;
  const bool npc = ref.tag() == world::CharTag::Npc;
  card.reference = static_cast<std::int32_t>(
      code(npc ? 5 : 4, npc ? static_cast<std::uint32_t>(ref.id()) : static_cast<std::uint16_t>(ref.number())));
  card.name = fieldui::Bytes(found.name.begin(), found.name.end());
  card.condition = kNotACombatant;
  project_card(world, ref, card);
  return card;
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
  // The slot's state (0 while it can act, 5 reviving) is the card's first condition word,
  // and the low half of its condition word, which the menus' target and skill checks read.
  card.conditions[0] = static_cast<std::int16_t>(chara.state);
  card.condition = chara.state;
  card.position = {std::bit_cast<float>(chara.pos.x), std::bit_cast<float>(chara.pos.y),
                   std::bit_cast<float>(chara.pos.z)};
  card.hp = static_cast<std::uint16_t>(chara.hp), card.max_hp = static_cast<std::uint16_t>(chara.max_hp);
  card.sp = static_cast<std::uint16_t>(chara.sp), card.max_sp = static_cast<std::uint16_t>(chara.max_sp);
  // Only records of kind 32 and up (the foes' kinds) carry an element on the card; a
  // party member's stays -1 whatever its element values say.
  card.dominant_element = (head.flags & 0xFFu) >= kElementKinds ? battle::dominant_element(chara, false) : -1;
  card.running_action = static_cast<std::int32_t>(world::combat_ops(world.combat).current_action(world, slot));
  return card;
}

std::optional<fieldui::CharaView> build_ref_card(world::WorldState& world, const world::CharRef& ref) {
  if (ref.is_none()) return std::nullopt;
  if (const auto slot = world.resolve_char(ref)) return build_slot_card(world, *slot);
  if (ref.tag() == world::CharTag::Ride && (world.ride.companion != 0 || world.ride.ride_record)) {
    fieldui::CharaView card;
    card.reference = static_cast<std::int32_t>(code(3, 0));
    project_card(world, ref, card);
    return card;
  }
  if (ref.tag() == world::CharTag::Npc || ref.tag() == world::CharTag::Object) return cast_card(world, ref);
  return std::nullopt;
}

std::int32_t player_action(const world::WorldState& world) {
  const auto slot = world.combat.player_slot;
  if (!slot) return 0;
  return static_cast<std::int32_t>(world::combat_ops(world.combat).current_action(world, *slot));
}

void fill_cards(world::WorldState& world, fieldui::HostInput& input) {
  for (std::size_t i = 0; i < input.party.size(); ++i) {
    input.party[i].reset();
    const std::int32_t id = world.party.party_ids[i];
    if (id < 0) continue;
    if (const auto slot = world::scene_slot_of(world.combat, id)) input.party[i] = build_slot_card(world, *slot);
  }
  input.subject = build_ref_card(world, world.talk.current);
  input.previous_subject = build_ref_card(world, world.talk.previous);
  input.battle_action = player_action(world);
}

void fill_area_groups(const world::WorldState& world, fieldui::HostInput& input) {
  constexpr std::uint32_t kMemberBits = 0x6, kFoeBits = 0xE0;
  for (auto& group : input.area_groups) group.clear();
  input.characters.clear();
  const battle::Scene& scene = world.combat.scene;
  const std::optional<battle::Slot> player = world.combat.player_slot;
  const std::optional<ps2f::Vec4> from =
      player && *player < scene.slot_count() ? std::optional(scene.at(*player).pos) : std::nullopt;
  for (const battle::SlotList* list : {&scene.party, &scene.foes, &scene.others}) {
    for (const battle::Slot slot : *list) {
      auto card = build_slot_card(world, slot);
      if (!card) continue;
      const auto flags = static_cast<std::uint32_t>(card->kind_mask);
      const std::size_t group = (flags & kMemberBits) ? 0 : (flags & kFoeBits) ? 1 : 2;
      // The area's target records are the same characters but the player, each with how
      // far it stands from him on the ground plane and its body's radius: the target
      // menu takes a character whose radius the skill's reach meets.
      if (from && slot != *player) {
        fieldui::CharaView target = *card;
        const ps2f::Vec4& at = scene.at(slot).pos;
        target.distance = std::hypot(std::bit_cast<float>(at.x) - std::bit_cast<float>(from->x),
                                     std::bit_cast<float>(at.y) - std::bit_cast<float>(from->y));
        target.radius = std::bit_cast<float>(scene.at(slot).head().body_radius);
        target.shown = 1;
        input.characters.push_back(std::move(target));
      }
      input.area_groups[group].push_back(std::move(*card));
    }
  }
}

}  // namespace tovel
