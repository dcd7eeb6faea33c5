#pragma once
// What a save image from outside reaches besides the menus: the inventory and skill
// lists, the list builders and the skill tests read from it, and a host record whose
// focus, party, characters and encounter come from the same bytes, so the display pass
// draws the whole field HUD over it. Shared by the fuzz target and a seeded test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "tovel/battle/tables.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::save_views {

struct Bytes32 {
  std::span<const std::uint8_t> data;
  std::uint8_t operator()(std::size_t i) const { return i < data.size() ? data[i] : std::uint8_t{0}; }
  std::uint32_t word(std::size_t i) const {
    return std::uint32_t((*this)(i)) | std::uint32_t((*this)(i + 1)) << 8 | std::uint32_t((*this)(i + 2)) << 16 |
           std::uint32_t((*this)(i + 3)) << 24;
  }
};

inline CharaView view_of(const Bytes32& b, std::size_t at) {
  CharaView v;
  v.reference = std::int32_t(b.word(at));
  v.condition = b.word(at + 4);
  v.kind_mask = std::int32_t(b(at + 8));
  v.kind_number = std::int32_t(b(at + 9) % 4) - 1;
  v.distance = float(b(at + 10)) * 12.0f;
  v.hp = std::uint16_t(b.word(at + 11)), v.max_hp = std::uint16_t(b.word(at + 13));
  v.sp = b(at + 15), v.max_sp = b(at + 16);
  v.screen = b(at + 17), v.screen_x = std::int8_t(b(at + 18)) * 5, v.screen_y = std::int8_t(b(at + 19)) * 4;
  v.status_bits = b(at + 20), v.status_flash = b(at + 21);
  v.drain_ready = std::int16_t(b(at + 22) * 2), v.shown = b(at + 23);
  return v;
}

// A host record from the bytes after the menu words.
inline HostInput host_input(std::span<const std::uint8_t> data) {
  const Bytes32 b{data};
  HostInput in;
  in.party[0] = view_of(b, 40);
  in.party[0]->reference = 0x1000000;
  if (b(20) & 1) in.party[1] = view_of(b, 64);
  if (b(20) & 2) in.party[2] = view_of(b, 88);
  in.party_rows = {0, b(20) & 1 ? 1 : -1, b(20) & 2 ? 2 : -1};
  for (std::size_t k = 0; k < std::size_t(b(21) % 4); ++k) in.characters.push_back(view_of(b, 112 + 24 * k));
  if (b(22) & 1) in.subject = in.characters.empty() ? view_of(b, 200) : in.characters.front();
  in.place_kind = b(23) % 3;
  in.encounter = b(24) % 3;
  in.encounter_countdown = std::int8_t(b(25));
  in.boss_word = b(26) & 1 ? 0 : -1;
  in.world_hold = (b(26) & 2) != 0;
  return in;
}

// The controller's HUD words the menus and the host set.
inline void hud_words(FieldUiState& state, std::span<const std::uint8_t> data) {
  const Bytes32 b{data};
  MenuController& c = state.ctrl;
  c.gauge_state = std::int16_t(b(27) % 5);
  c.lock_on = b(28) & 1;
  c.target_ban = (b(28) & 2) ? 1 : 0;
  c.hud.marker_off = (b(28) & 4) ? 1 : 0;
  c.hud.pc_text_index = std::int16_t(std::int8_t(b(29)));
  c.hud.mail_countdown = b(30);
  c.hud.highlights[0] = std::int32_t(b.word(112));
  c.hud.icons[0] = {b(31), b(32), std::int32_t(b.word(112))};
  for (std::size_t i = 0; i < 3; ++i) c.panel_shake[i] = b(33 + i), c.panel_flash[i] = b(36 + i) % 6;
}

// Every list and test the menus build from the save, with arguments from the bytes.
inline void read_lists(const FieldUiState& state, const FieldUiFrame& frame, SaveData& save,
                       std::span<const std::uint8_t> data) {
  const Bytes32 b{data};
  const std::int32_t member = b(10) % 21;
  const std::array<std::int32_t, 5> filters{-2, -1, 10, 13, std::int8_t(b(11))};
  (void)inventory_list(filters, save, member, std::int32_t(b(12) % 7) - 1);
  const auto& tables = state.personal.menus.tables;
  const std::span<const battle::SkillRow> rows = tables ? std::span<const battle::SkillRow>(tables->skills)
                                                        : std::span<const battle::SkillRow>{};
  for (std::int32_t kind = -1; kind <= 6; ++kind) (void)member_skill_count(rows, save, member, kind);
  for (const std::int32_t id : {0, 2, 5, 180, std::int32_t(b(13)), -1}) (void)skill_usable(rows, frame, id, b(14) & 1);
  (void)collect_save_ids(save, 21112 + 128 * std::size_t(b(15) % 5), {0, 64});
  (void)save_item_pairs(save, 48, {0, 40});
  (void)save_item_pairs(save, 2928, {0, 99});
  (void)save_word_list(save, {0, 16});
  (void)enemy_entries(save, {0, 304}, state.personal.enemy_names, state.personal.enemy_word);
  if (tables)
    (void)equip_candidates(save, member, {0, 40}, b(16) % 12, std::int16_t(b.word(17)), std::int8_t(b(19)), *tables);
  (void)collect_pc_equipment(save, {0, 40});
  std::array<std::int32_t, 2> range{0, 512};
  while (next_set_save_byte(range, save)) {
  }
  (void)pc_name_text(frame, std::int8_t(b(29)));
  inventory_take(save, member, b(16) % 17, b(17) | (b(18) & 1) << 8, std::int8_t(b(19)));
}

}  // namespace tovel::fieldui::save_views
