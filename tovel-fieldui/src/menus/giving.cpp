// Items handed to a member outside a shop. Every byte goes through the save image's
// checked accessors; sums are worked in 64 bits so no outside price or count can wrap
// them, and money and totals stop at 9999999 as the console's do.
#include <algorithm>
#include <atomic>

#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/menus/present.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace giving_words {

constexpr log::Target kGivingLog{"tovel_fieldui::giving"};
constexpr std::size_t kMoneyAt = 20, kBlockAt = 200, kWeaponAt = 208, kJobAt = 216;
constexpr std::int32_t kHandedKind = 12;
constexpr std::int32_t kFirstItemKind = 10, kLastItemKind = 15;
// The first volume's member 1 treasures one item above all others and never sells it.
constexpr std::int32_t kTreasureMember = 1, kTreasureKind = 14, kTreasureId = 10;

std::size_t gift_total_offset(std::int32_t m) { return m < 18 ? 29688 + 4 * std::size_t(m) : 35216 + 4 * std::size_t(m); }

// A member with no record in the save image: the party slots named it, so a damaged
// card could; nothing changes for it.
bool has_record(std::int32_t m) {
  if (m >= 0 && m <= kLastRecordMember) return true;
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) kGivingLog.info("giving: member {} has no record in the save image", m);
  return false;
}

// The highest sub-kind of armour a weapon kind may wear; -1 none.
std::int32_t armour_limit(std::uint16_t job) {
  switch (job) {
    case 0: case 4: return 2;
    case 5: return 1;
    case 1: case 2: case 3: return 3;
    default: return -1;
  }
}

void credit(const FieldUiFrame& frame, SaveData& save, std::int32_t m, std::int64_t value) {
  if (frame.world.in_battle != 0) return;
  const std::size_t at = battle::Param::save_offset(std::size_t(m)) + kMoneyAt;
  const std::int64_t money = std::int64_t{save.u32_at(at)} + value / 2;
  save.set_u32(at, std::uint32_t(std::clamp<std::int64_t>(money, 0, kGiftCap)));
}

bool treasured(std::int32_t m, std::int32_t kind, std::int32_t id) {
  return m == kTreasureMember && kind == kTreasureKind && id == kTreasureId;
}

SaveData& save_of(const FieldUiFrame& frame) {
  if (!frame.context || !frame.context->save || !frame.personal) tovel::fatal("giving without a save image or tables");
  return *frame.context->save;
}

}  // namespace giving_words

GiftTables gift_tables(const FieldUi& f, const Battle& b, std::int32_t volume) {
  GiftTables t;
  t.default_prices = {b.weapon1_before.price, b.weapon2_before.price, b.weapon3_before.price, b.weapon4_before.price,
                      b.weapon5_before.price, b.weapon6_before.price, b.head_before.price,    b.body_before.price,
                      b.arm_before.price,     b.leg_before.price};
  for (const auto& entry : f.present_help) t.help.push_back(text_pieces(entry));
  t.trade_rates = f.spc_trade_rate;
  t.gift_rates = f.gift_rates;
  t.bands = f.gift_bands;
  t.friendship_caps = f.friendship_cap;
  t.thanks_first = f.spc_msg_present10_va;
  t.thanks_later = f.spc_msg_present11_va;
  // The event instruction caps friendship by volume; only a real disc can say whether a
  // table that disagrees is meant.
  static constexpr std::array<std::int32_t, 4> kEventCaps = {250, 500, 750, 1000};
  const auto at = std::size_t(volume + 1);
  if (volume >= 0 && volume < 4 && at < t.friendship_caps.size() && t.friendship_caps[at] != kEventCaps[std::size_t(volume)]) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      giving_words::kGivingLog.info("friendship caps differ: table {} against {}", t.friendship_caps[at],
                                    kEventCaps[std::size_t(volume)]);
  }
  return t;
}

std::int64_t gift_price(const PersonalData& personal, std::int32_t kind, std::int32_t id) {
  if (kind < 0 || kind > giving_words::kLastItemKind) return 0;
  if (kind < kEquipCategories && id == -1) return personal.gifts.default_prices[std::size_t(kind)];
  if (id < 0 || std::size_t(kind) >= personal.item_records.size()) return 0;
  const auto& rows = personal.item_records[std::size_t(kind)];
  return std::size_t(id) < rows.size() ? std::int64_t{rows[std::size_t(id)].price} : 0;
}

std::uint32_t gift_total(const SaveData& save, std::int32_t member) {
  return save.u32_at(giving_words::gift_total_offset(member));
}

void add_gift_total(SaveData& save, std::int32_t member, std::int64_t value) {
  if (!giving_words::has_record(member)) return;
  const std::int64_t sum = std::int64_t{gift_total(save, member)} + value;
  save.set_u32(giving_words::gift_total_offset(member), std::uint32_t(std::clamp<std::int64_t>(sum, 0, kGiftCap)));
}

void receive_item(const FieldUiFrame& frame, std::int32_t m, std::int32_t kind, std::int32_t id, std::int32_t count) {
  namespace w = giving_words;
  SaveData& save = w::save_of(frame);
  if (!w::has_record(m) || count <= 0) return;
  const PersonalData& personal = *frame.personal;
  const auto k = static_cast<std::int16_t>(kind), i = static_cast<std::int16_t>(id);
  const std::int64_t p = gift_price(personal, kind, id);
  // 1. A stack past 99 sells what it cannot hold.
  const std::int32_t held = battle::items::count(save, m, k, i);
  // A count byte past 127 (a damaged card) reads negative; adding to it would leave a
  // stack above 99, so the gift is sold as if the stack were full.
  if (held < 0) {
    w::credit(frame, save, m, p * count);
    return;
  }
  if (held > 0 && held + count >= 100) {
    w::credit(frame, save, m, p * (held + count - 99));
  } else if (battle::items::free_slot(save, m) < 0 && held <= 0) {
    // 2. A full bag sells its cheapest entry, or the new items when each entry is dearer.
    std::int64_t best = w::treasured(m, kind, id) ? kGiftCap : p;
    std::optional<std::size_t> chosen;
    const std::size_t base = inventory_offset(m);
    for (std::size_t j = 0; j < kInventorySlots; ++j) {
      const std::size_t at = base + 4 * j;
      const std::int32_t ek = save.u8_at(at + 2), ei = save.i16_at(at);
      if (ek == w::kFirstItemKind && ei >= 0 && ei <= 5) continue;
      if (w::treasured(m, ek, ei)) continue;
      const std::int64_t price = ek <= w::kLastItemKind ? gift_price(personal, ek, ei) : 0;
      if (price <= best) best = price, chosen = j;
    }
    if (!chosen) {
      w::credit(frame, save, m, p * count);
      return;
    }
    const std::size_t at = base + 4 * *chosen;
    const std::int32_t ek = save.u8_at(at + 2), ei = save.i16_at(at), ec = save.u8_at(at + 3);
    battle::items::remove(save, m, std::int16_t(ek), std::int16_t(ei), std::int16_t(ec));
    w::credit(frame, save, m, best * ec);
  }
  // 3. What is left goes in, in the bag's order; a bag that still has no room for it (an
  // entry the sale could not empty) sells the new items instead, so none vanish.
  if (battle::items::add(save, personal.menus.category_order, m, k, i,
                         static_cast<std::int16_t>(std::min(count, 0x7FFF))) == battle::items::Added::list_full)
    w::credit(frame, save, m, p * count);
}

GiveRecord give_item(FieldUiState& state, FieldUiFrame& frame, std::int32_t receiver, std::int32_t m,
                     std::int32_t kind, std::int32_t id, std::int32_t count, bool pause) {
  namespace w = giving_words;
  GiveRecord r;
  // 1. The host hands these over itself, one event an item.
  if (kind == w::kHandedKind) {
    // A count is a bag's byte; nothing larger is an item count.
    for (std::int32_t n = 0; n < std::min(count, 255); ++n)
      frame.push({.kind = event_kind::kRecord, .a = 2, .b = receiver, .c = (w::kHandedKind << 16) + (id & 0xFFFF)});
    r.outcome = 2;
    return r;
  }
  SaveData& save = w::save_of(frame);
  if (!w::has_record(m)) return r;
  // 2. Items that are never worn.
  if (kind >= w::kFirstItemKind || kind < 0) {
    if (id >= 0 && kind >= 0) receive_item(frame, m, kind, id, count);
    return r;
  }
  // 3. Equipment: put on when the member may wear it and it is worth more than what it
  // wears; a negative member reads the first record.
  const std::int32_t rm = std::max(m, 0);
  const std::size_t rec = battle::Param::save_offset(std::size_t(rm));
  const std::uint16_t job = save.u16_at(rec + w::kJobAt);
  const EquipTables& tables = frame.personal->menus.equipment;
  const std::int32_t allowed = kind >= kHeadCategory ? w::armour_limit(job) : (kind == job && job <= 5 ? 0 : -1);
  const std::optional<std::int32_t> s = tables.weight_class(kind, id);
  const bool wearable = s ? allowed >= *s : allowed >= 0;
  if (!wearable) {
    if (id >= 0) receive_item(frame, m, kind, id, count);
    return r;
  }
  const std::size_t slot = kind >= kHeadCategory ? rec + w::kBlockAt + 2 * std::size_t(kind - kHeadCategory) : rec + w::kWeaponAt;
  const std::int16_t worn = save.i16_at(slot);
  if (gift_price(*frame.personal, kind, id) <= gift_price(*frame.personal, kind, worn)) {
    receive_item(frame, m, kind, id, count);
    return r;
  }
  // 4. On with it: the slot and the skills on copies, both written back, the record rebuilt.
  EquipBlock block{};
  for (std::size_t j = 0; j < block.size(); ++j) block[j] = save.i16_at(rec + w::kBlockAt + 2 * j);
  const std::uint16_t word210 = save.u16_at(rec + 210);
  const std::size_t skills_at = skill_slots_offset(rm);
  SkillList list{};
  for (std::size_t j = 0; j < list.size(); ++j) list[j] = save.u16_at(skills_at + 2 * j);
  apply_equip_skills(tables, block, list, kind, static_cast<std::int16_t>(id), job);
  for (std::size_t j = 0; j < block.size(); ++j) save.set_u16(rec + w::kBlockAt + 2 * j, std::uint16_t(block[j]));
  save.set_u16(rec + 210, word210);
  for (std::size_t j = 0; j < list.size(); ++j) save.set_u16(skills_at + 2 * j, list[j]);
  if (frame.personal->menus.tables) refresh_member_params(*frame.personal->menus.tables, save, rm);
  frame.push({.kind = event_kind::kMemberRefreshed, .a = receiver});
  r.outcome = 1;
  if (pause) {
    frame.push({.kind = event_kind::kMemberEquipped, .a = receiver, .b = kind, .c = id});
    display_pass(state, frame);
    r.pending = true;
    r.member = m, r.kind = kind, r.id = id, r.count = count, r.old_kind = kind, r.old_id = worn;
    return r;
  }
  if (count - 1 >= 1 && id >= 0) receive_item(frame, m, kind, id, count - 1);
  if (worn >= 0) receive_item(frame, m, kind, worn, 1);
  return r;
}

}  // namespace tovel::fieldui
