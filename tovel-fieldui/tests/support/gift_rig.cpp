/*
 * Builds the state for giving and present menus, then lets a test adjust it by writing straight
 * into the tables and the save. The constructor replaces the whole save before anything else
 * touches it. The setters and the region functions compute their places from the same member
 * offsets, so a test can change a field and then name the bytes allowed to differ.
 */
#include "gift_rig.h"

#include "equip_rig.h"
#include "town_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"

namespace tovel::fieldui::testing {

GiftRig::GiftRig(MenuId id, std::int32_t volume) : rig(id, volume) {
  *rig.context.save = equip_save();
  PersonalData& p = rig.state->personal;
  EquipTables tables = small_equip_tables();
  // The battle tables are derived first, since the next line moves the equipment tables away.
  p.menus.tables = std::make_shared<const battle::Tables>(battle_tables_of(tables));
  p.menus.equipment = std::move(tables);
  for (std::size_t k = 0; k < p.menus.category_order.size(); ++k)
    p.menus.category_order[k] = {std::int16_t(k), 0x7FFF};
  p.item_records.assign(16, {});
  install_town_pages(*rig.state, talk, fieldui);
  p.gifts.thanks_first = TownRig::kWords;
  p.gifts.thanks_later = TownRig::kWords + 4 * 20;
  // Written after the save was replaced, which would have overwritten them.
  save().set_u16(33806, 0x20);
  save().set_u16(33808, 0x40);
}

void GiftRig::partner(std::int16_t character) {
  auto& people = rig.state->personal.menu_texts.trade.people;
  if (people.empty()) people.resize(1);
  people[0] = PcCard{.name = text_bytes("Pal"), .d = static_cast<std::uint16_t>(character)};
  // The host record reaches a frame only when rig.next() builds it, so call this before frame().
  rig.input.previous_subject = CharaView{.name = text_bytes("Pal"), .reference = kPartner};
  rig.state->ctrl.talk_partner = PcSource{0, 0, kPartner};
}

void GiftRig::volume(std::int32_t index) {
  // The index is kept in two places, which must agree.
  rig.state->personal.volume = index;
  rig.state->personal.menus.item_tables.volume = std::uint8_t(index);
}

void GiftRig::price(std::int32_t kind, std::int32_t id, std::int32_t price) { town_item(*rig.state, kind, id, price); }

void GiftRig::bag(std::int32_t member, std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count) {
  // Id in the low half, then kind, then count: id 100, kind 11, count 1 packs to 0x010B0064. The
  // unsigned cast stops a negative id from spilling into kind and count.
  battle::items::put_entry(save(), inventory_offset(member) + 4 * slot,
                           std::uint16_t(id) | std::uint32_t{kind} << 16 | std::uint32_t{count} << 24);
}

void GiftRig::fill_bag(std::int32_t member, std::int32_t price_each) {
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    // Each slot gets its own id, 100 to 139, so no two entries hold the same item.
    price(11, 100 + std::int32_t(j), price_each);
    bag(member, j, std::int16_t(100 + j), 11, 1);
  }
}

void GiftRig::wear(std::int32_t member, std::int32_t kind, std::int16_t id) {
  const std::size_t r = battle::Param::save_offset(std::size_t(member));
  // Kinds 6 to 9 have a halfword each from r + 200, so kind 7 is at r + 202. Kinds below 6 share r
  // + 208, where a later one replaces an earlier one.
  save().set_u16(kind >= 6 ? r + 200 + 2 * std::size_t(kind - 6) : r + 208, std::uint16_t(id));
}

void GiftRig::job(std::int32_t member, std::uint16_t j) {
  save().set_u16(battle::Param::save_offset(std::size_t(member)) + 216, j);
}

std::uint32_t GiftRig::money(std::int32_t member) {
  return save().u32_at(battle::Param::save_offset(std::size_t(member)) + 20);
}

std::pair<std::size_t, std::size_t> GiftRig::bag_region(std::int32_t member) { return {inventory_offset(member), 160}; }
std::pair<std::size_t, std::size_t> GiftRig::money_region(std::int32_t member) {
  return {battle::Param::save_offset(std::size_t(member)) + 20, 4};
}
std::pair<std::size_t, std::size_t> GiftRig::record_region(std::int32_t member) {
  // These 220 bytes take in the money at 20, the worn items from 200 and the job at 216.
  return {battle::Param::save_offset(std::size_t(member)), 220};
}
std::pair<std::size_t, std::size_t> GiftRig::skills_region(std::int32_t member) {
  return {skill_slots_offset(member), 40};
}

}  // namespace tovel::fieldui::testing
