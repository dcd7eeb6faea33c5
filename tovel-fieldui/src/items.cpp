// Numbers as texts, inventories and skill lists from the save block, skill and item tests.
// Every save read goes through SaveData's checked accessors: a member or range the
// callers got wrong stops the process rather than reading another record's bytes.
#include "tovel/fieldui/items.h"

#include <algorithm>
#include <array>

#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/item_list.h"
#include "tovel/data/libm.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/save_context.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/spr.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;

constexpr std::size_t kKeyItems = 3324;
constexpr std::size_t kDrainLevel = 26720;
constexpr std::uint16_t kNoSkill = 0xFFFF;

bool is_drain(std::uint16_t id) { return id >= 2 && id <= 5; }

// The words of a skill row the menus test; a row past the table reads as all zero.
struct SkillWords {
  std::uint32_t target_mask = 0;
  float reach = 0;
  std::uint32_t flags = 0;
};

SkillWords skill_words(std::span<const battle::SkillRow> rows, std::int32_t id) {
  if (id < 0 || std::size_t(id) >= rows.size()) return {};
  const battle::SkillRow& row = rows[std::size_t(id)];
  const auto& b = row.block;
  const std::uint32_t mask = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                             std::uint32_t(b[3]) << 24;
  return {mask, F::value(row.range()), row.flags};
}

bool kept_by_kind(std::int32_t kind, std::uint16_t id, std::uint32_t flags) {
  constexpr std::uint32_t k16 = 0x10000, k17 = 0x20000, k18 = 0x40000;
  const bool special = id >= 178 && id <= 180;
  switch (kind) {
    case 0: return (flags & 1) != 0;
    case 1: return (flags & 2) != 0 && (flags & (k16 | k17 | k18)) == 0 && !is_drain(id);
    case 2: return (flags & k18) != 0 || special;
    case 3: return (flags & k16) != 0 && !special;
    case 4: return (flags & k17) != 0;
    default: return false;
  }
}

void append_digits(Bytes& out, std::int32_t width, std::uint64_t value) {
  const std::size_t start = out.size();
  out.resize(start + std::size_t(width), '0');
  for (std::int32_t i = width - 1; i >= 0; --i) {
    out[start + std::size_t(i)] = static_cast<std::uint8_t>('0' + value % 10);
    value /= 10;
  }
}

bool fits(std::int32_t width, std::uint64_t value) {
  for (std::int32_t i = 0; i < width; ++i) value /= 10;
  return value == 0;
}

std::size_t member_base(std::int32_t member, std::size_t early, std::size_t late, std::size_t stride) {
  if (member < 0 || member > items::kLastCharacter) tovel::fatal("a member number past the save's characters");
  return (member < 18 ? early : late) + stride * std::size_t(member);
}

InventoryEntry inventory_entry_at(const SaveData& save, std::size_t offset) {
  return {save.i16_at(offset), save.u8_at(offset + 2), save.u8_at(offset + 3)};
}

// Whether an entry belongs on a page: -1 the kinds 10 and 13, -2 the equipment kinds 0 to
// 9, any other filter that kind read as a signed byte.
bool on_page(std::int32_t filter, const InventoryEntry& e) {
  return filter == -1   ? e.kind == 10 || e.kind == 13
         : filter == -2 ? e.kind <= 9
                        : static_cast<std::int8_t>(e.kind) == filter;
}

std::int32_t page_filter(std::span<const std::int32_t, 5> filters, std::int32_t page) {
  return filters[std::size_t(std::clamp(page, 0, 4))];
}

std::int32_t range_length(IndexRange range) { return std::max(range.second - range.first, 0); }

}  // namespace

std::size_t inventory_offset(std::int32_t member) { return member_base(member, 48, 31216, 160); }
std::size_t skill_slots_offset(std::int32_t member) { return member_base(member, 7876, 34432, 40); }

void append_digits_text(Bytes& out, std::int32_t width, std::uint64_t value, bool keep_zeros) {
  if (width <= 0) return;
  const std::size_t start = out.size();
  append_digits(out, width, value);
  if (!keep_zeros && width >= 2 && fits(width, value))
    for (std::size_t i = start; i + 1 < out.size() && out[i] == '0'; ++i) out[i] = ' ';
}

Bytes digits_text(std::int32_t width, std::uint64_t value, bool keep_zeros) {
  Bytes out;
  append_digits_text(out, width, value, keep_zeros);
  return out;
}

Bytes signed_digits_text(std::int32_t columns, std::int64_t value) {
  const std::uint8_t sign = value < 0 ? '-' : ' ';
  Bytes out{sign};
  if (columns <= 0) return out;
  // The magnitude of the most negative value still fits in 64 unsigned bits.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  append_digits(out, columns, magnitude);
  if (!fits(columns, magnitude)) return out;
  std::size_t first = 1;
  while (first + 1 < out.size() && out[first] == '0') out[first++] = ' ';
  out[0] = ' ';
  out[first - 1] = sign;
  return out;
}

void push_digits(SprList& list, std::int32_t width, std::uint64_t value, bool keep_zeros) {
  constexpr std::int32_t kMostDigits = 20;
  if (width > kMostDigits) tovel::fatal("a number of more than twenty digits");
  std::array<std::uint8_t, kMostDigits> room{};
  const std::size_t n = std::size_t(std::max(width, 0));
  std::uint64_t rest = value;
  for (std::size_t i = n; i-- > 0;) room[i] = static_cast<std::uint8_t>('0' + rest % 10), rest /= 10;
  if (!keep_zeros && width >= 2 && fits(width, value))
    for (std::size_t i = 0; i + 1 < n && room[i] == '0'; ++i) room[i] = ' ';
  list.push_text(std::span<const std::uint8_t>(room.data(), n));
}

void push_signed_number(SprList& list, std::int32_t columns, std::int64_t value) {
  list.push_text(signed_digits_text(std::min(columns, 126), value));
}

Bytes number_text(std::int32_t value) {
  // Callers hold the value to four digits; anything else is shown at the nearest end.
  const std::int32_t v = std::clamp(value, 0, 9999);
  const std::int32_t width = v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
  Bytes out;
  append_digits(out, width, std::uint64_t(v));
  return out;
}

std::uint32_t text_width_with_names(const FieldUiFrame& frame, std::span<const std::uint8_t> text) {
  if (frame.font == nullptr) return 0;
  const desktop::PlayerNames names =
      frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
  return frame.font->line_width(text, 0, names);
}

InventoryEntries inventory_list(std::span<const std::int32_t, 5> filters, const SaveData& save, std::int32_t member,
                                std::int32_t page) {
  const std::int32_t filter = page_filter(filters, page);
  const std::size_t base = inventory_offset(member);
  InventoryEntries out{};
  std::size_t n = 0;
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    const InventoryEntry e = inventory_entry_at(save, base + 4 * j);
    if (on_page(filter, e)) out[n++] = e;
  }
  return out;
}

std::optional<std::size_t> inventory_slot(std::span<const std::int32_t, 5> filters, const SaveData& save,
                                          std::int32_t member, std::int32_t page, std::int32_t row) {
  const std::int32_t filter = page_filter(filters, page);
  const std::size_t base = inventory_offset(member);
  std::int32_t n = 0;
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    if (!on_page(filter, inventory_entry_at(save, base + 4 * j))) continue;
    if (n++ == row) return j;
  }
  return std::nullopt;
}

InventoryEntry inventory_entry(const SaveData& save, std::int32_t member, std::size_t slot) {
  if (slot >= kInventorySlots) tovel::fatal("an inventory slot past the member's forty");
  return inventory_entry_at(save, inventory_offset(member) + 4 * slot);
}

void inventory_take(SaveData& save, std::int32_t member, std::int32_t kind, std::int32_t id, std::int32_t count) {
  if (member == 0 && kind == kKeyItemKind) {
    // The console kept these as bytes and never let one wrap below zero.
    const std::size_t at = kKeyItems + std::size_t(static_cast<std::uint16_t>(id));
    const std::int32_t held = save.i8_at(at);
    save.set_u8(at, static_cast<std::uint8_t>(std::max(held - count, 0)));
    return;
  }
  const std::size_t base = inventory_offset(member);
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    const std::size_t at = base + 4 * j;
    if (save.i16_at(at) != id || save.i8_at(at + 2) != kind) continue;
    const std::int32_t held = save.i8_at(at + 3);
    if (count < held) {
      save.set_u8(at + 3, static_cast<std::uint8_t>(held - count));
    } else {
      save.set_u16(at, 0xFFFF);
      save.set_u8(at + 2, 255);
      save.set_u8(at + 3, 0);
    }
    return;
  }
}

SkillList member_skill_list(std::span<const battle::SkillRow> rows, const SaveData& save, std::int32_t member,
                            std::int32_t kind) {
  SkillList out;
  out.fill(kNoSkill);
  const std::size_t base = skill_slots_offset(member);
  std::size_t n = 0;
  if (kind == 5) {
    bool knows_drain = false;
    for (std::size_t j = 0; j < kSkillSlots; ++j) knows_drain = knows_drain || is_drain(save.u16_at(base + 2 * j));
    if (!knows_drain) return out;
    const std::int16_t level = save.i16_at(kDrainLevel);
    out[n++] = 2;
    for (std::uint16_t id = 3; id <= 5; ++id)
      if (level >= 6 + id) out[n++] = id;
    return out;
  }
  for (std::size_t j = 0; j < kSkillSlots; ++j) {
    const std::uint16_t id = save.u16_at(base + 2 * j);
    if (id >= 0x8000) continue;
    if (kept_by_kind(kind, id, skill_words(rows, id).flags)) out[n++] = id;
  }
  return out;
}

std::int32_t member_skill_count(std::span<const battle::SkillRow> rows, const SaveData& save, std::int32_t member,
                                std::int32_t kind) {
  const SkillList list = member_skill_list(rows, save, member, kind);
  return static_cast<std::int32_t>(std::find(list.begin(), list.end(), kNoSkill) - list.begin());
}

bool skill_usable(std::span<const battle::SkillRow> rows, const FieldUiFrame& frame, std::int32_t id,
                  bool drain_barred) {
  if (id <= 0 || std::size_t(id) >= rows.size()) return false;
  const SkillWords row = skill_words(rows, id);
  if ((row.target_mask & 3) != 0) {
    for (const auto& view : frame.world.party) {
      if (!view) continue;
      const std::uint32_t condition = view->condition & 0xFFFF;
      if (id != 180 || (condition != 0 && condition != 5)) return true;
    }
    return false;
  }
  const bool drain = is_drain(static_cast<std::uint16_t>(id));
  if (drain && drain_barred) return false;
  for (const CharaView& view : frame.world.characters) {
    const bool in_reach = (std::uint32_t(view.kind_mask) & row.target_mask) != 0 &&
                          F::le(view.distance, F::add(row.reach, view.radius));
    if (!in_reach || (view.condition & 0xFFFF) != 0 || view.shown == 0) continue;
    if (drain && (view.kind_mask & 0xE0) != 0 && view.drain_ready == 0) continue;
    return true;
  }
  return false;
}

std::int32_t item_class(std::int32_t kind, std::int32_t id) {
  switch (kind) {
    case 10:
    case 11: return 1;
    case 12: return 2;
    case 13: return id == 0 ? 1 : 2;
    case 15: {
      const bool now = (id >= 42 && id <= 49) || id == 60 || id == 61 || id == 68 || id == 69 ||
                       (id >= 273 && id <= 280) || (id >= 287 && id <= 290);
      return now ? 2 : 0;
    }
    default: return 0;
  }
}

void record_got_item(std::int32_t kind, std::int32_t id, std::int32_t count, events::ItemSource how) {
  if (kind < 0 || kind >= 16 || id < 0 || id >= 65536 || !events::is_collecting()) return;
  const std::uint16_t n = count >= 0 && count < 65536 ? static_cast<std::uint16_t>(count) : 0;
  events::emit_event(events::GotItem{{static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(id)}, n, how});
}

float planar_distance(std::uint8_t volume_index, std::span<const float> a, std::span<const float> b) {
  if (a.size() < 2 || b.size() < 2) tovel::fatal("a position without two components");
  const float dx = F::sub(a[0], b[0]);
  const float dy = F::sub(a[1], b[1]);
  const float s = F::add(F::mul(dx, dx), F::mul(dy, dy));
  return F::value(libm::sqrtf_sel(volume_index, F::bits(s)));
}

std::vector<std::int16_t> collect_save_ids(const SaveData& save, std::size_t base, IndexRange range) {
  std::vector<std::int16_t> out;
  for (std::int32_t i = range.first; i < range.second; ++i)
    if (const std::int16_t w = save.i16_at(base + 2 * std::size_t(i)); w >= 0) out.push_back(w);
  return out;
}

std::vector<std::pair<std::int32_t, std::int32_t>> save_item_pairs(const SaveData& save, std::size_t base,
                                                                   IndexRange range) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  out.reserve(std::size_t(range_length(range)));
  for (std::int32_t i = range.first; i < range.second; ++i) {
    const std::size_t at = base + 4 * std::size_t(i);
    out.emplace_back(save.i8_at(at + 2), save.i16_at(at));
  }
  return out;
}

std::vector<std::int16_t> save_word_list(const SaveData& save, IndexRange range) {
  std::vector<std::int16_t> out;
  out.reserve(std::size_t(range_length(range)));
  for (std::int32_t i = range.first; i < range.second; ++i) out.push_back(save.i16_at(29766 + 2 * std::size_t(i)));
  return out;
}

std::vector<std::pair<Bytes, std::int32_t>> enemy_entries(const SaveData& save, IndexRange range,
                                                          std::span<const Bytes> names,
                                                          std::span<const std::uint8_t> fallback) {
  std::vector<std::pair<Bytes, std::int32_t>> out;
  out.reserve(std::size_t(range_length(range)));
  for (std::int32_t e = range.first; e < range.second; ++e) {
    const std::int32_t met = save.u8_at(26807 + std::size_t(e));
    Bytes name;
    if (met == 0) {
      name.assign(fallback.begin(), fallback.end());
    } else if (std::size_t(e) < names.size()) {
      name = names[std::size_t(e)];
    }
    out.emplace_back(std::move(name), met);
  }
  return out;
}

std::uint32_t packed_item_word(const InventoryEntry& entry) {
  return std::uint32_t(static_cast<std::uint16_t>(entry.id)) | std::uint32_t(entry.kind) << 16 |
         std::uint32_t(entry.count) << 24;
}

std::vector<std::uint32_t> equip_candidates(const SaveData& save, std::int32_t member, IndexRange range,
                                            std::int32_t wanted_kind, std::int32_t excluded_id,
                                            std::int32_t level_limit, const battle::Tables& tables) {
  // Kinds 0 to 5 are the six jobs' weapons, then head, body, arm and leg gear. An entry
  // without a piece reads the kind's first row, the console's "nothing worn" row.
  auto required_level = [&](std::int32_t kind, std::int16_t id) -> std::int32_t {
    const std::vector<battle::EquipRow>* list = nullptr;
    if (kind >= 0 && kind <= 5) list = &tables.weapons[std::size_t(kind)];
    else if (kind == 6) list = &tables.head;
    else if (kind == 7) list = &tables.body;
    else if (kind == 8) list = &tables.arm;
    else if (kind == 9) list = &tables.leg;
    const std::int32_t row = id == -1 ? 0 : id;
    if (list == nullptr || row < 0 || std::size_t(row) >= list->size()) return 0;
    return (*list)[std::size_t(row)].level;
  };
  const std::size_t base = inventory_offset(member);
  std::vector<std::uint32_t> out;
  for (std::int32_t i = range.first; i < range.second; ++i) {
    const InventoryEntry e = inventory_entry_at(save, base + 4 * std::size_t(i));
    if (e.kind != wanted_kind || e.id == excluded_id) continue;
    if (required_level(e.kind, e.id) <= level_limit) out.push_back(packed_item_word(e));
  }
  return out;
}

std::vector<std::uint32_t> collect_pc_equipment(const SaveData& save, IndexRange range) {
  std::vector<std::uint32_t> out;
  for (std::int32_t i = range.first; i < range.second; ++i) {
    const std::size_t at = 48 + 4 * std::size_t(i);
    if (at + 4 > SaveData::kBlockSize) tovel::fatal("the player's equipment read past the console's save block");
    if (const InventoryEntry e = inventory_entry_at(save, at); e.kind < 10) out.push_back(packed_item_word(e));
  }
  return out;
}

std::vector<CharaView> collect_target_views(std::span<const CharaView> characters, std::size_t max) {
  std::vector<CharaView> out;
  for (const CharaView& view : characters) {
    if (out.size() >= max) break;
    if ((view.kind_mask & 0xE0) != 0 && view.condition == 0) out.push_back(view);
  }
  return out;
}

std::vector<std::pair<std::int32_t, CharaView>> collect_party_views(const FieldUiFrame& frame, IndexRange slots) {
  if (slots.second > 3) tovel::fatal("a party slot past the frame's three party views");
  std::vector<std::pair<std::int32_t, CharaView>> out;
  for (std::int32_t i = std::max(slots.first, 0); i < slots.second; ++i) {
    const auto& view = frame.world.party[std::size_t(i)];
    if (frame.world.party_rows[std::size_t(i)] != -1 && view) out.emplace_back(i, *view);
  }
  return out;
}

}  // namespace tovel::fieldui
