/*
 * Gathers party chat text into one record type, PartyChat, and declares an accessor that hands out
 * the record for a given volume. A single X-macro list names the members and their types, and the
 * record macro receives that list to build the type. The text is held as string views, so a record
 * does not own its characters: the storage they point into has to outlive the record and each copy
 * of it.
 */
#pragma once
// The party chat group's record: one table of optional lines for each chat situation,
// then the elements' names in two forms, member for member in the order of
// party_chat.bin.
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// A situation's lines: its blocks of text pointers one after another, none for a NULL.
using ChatLines = std::vector<std::optional<std::string_view>>;

// Order is data here: an entry added, dropped or moved has to match party_chat.bin, and two
// swapped ChatLines entries would still compile. A ChatLines is flat and keeps no block
// boundaries: blocks {a, NULL} and {b} become a, none, b, so b sits at index 2 and a reader has to
// know the first block's length. A type with a bare comma, such as std::pair<A, B>, would split
// into two macro arguments and needs an alias first.
#define TOVEL_PARTY_CHAT_MEMBERS(X) \
  X(ChatLines, standby_accept) X(ChatLines, accept) X(ChatLines, use_all_attack_skill_accept)                                 \
  X(ChatLines, use_physical_skill_accept) X(ChatLines, use_magic_skill_accept) X(ChatLines, not_use_skill_accept)             \
  X(ChatLines, buff_accept) X(ChatLines, debuff_accept) X(ChatLines, heal_start) X(ChatLines, cure_start)                     \
  X(ChatLines, resurrect_start) X(ChatLines, short_of_sp) X(ChatLines, nothing_deny) X(ChatLines, no_battle_mode_deny)        \
  X(ChatLines, ghost_deny) X(ChatLines, condition_red) X(ChatLines, thx_heal) X(ChatLines, thx_resurrect)                     \
  X(ChatLines, thx_buff) X(ChatLines, use_ocarina) X(ChatLines, no_ocarina_deny) X(ChatLines, disable_ocarina_deny)           \
  X(ChatLines, entered_field) X(ChatLines, victory) X(ChatLines, neutral) X(ChatLines, heal_plz)                              \
  X(ChatLines, treatment_plz) X(ChatLines, resurrect_plz) X(ChatLines, bull) X(ChatLines, dash_for_enemy)                     \
  X(ChatLines, timid) X(ChatLines, small_damaged) X(ChatLines, damaged) X(ChatLines, fatal_damaged)                           \
  X(ChatLines, attack_small_hit) X(ChatLines, attack_hit) X(ChatLines, attack_fatal_hit) X(ChatLines, reencounter)            \
  X(ChatLines, goto_weapon_shop) X(ChatLines, goto_goods_shop) X(ChatLines, goto_fairy_shop) X(ChatLines, goto_magic_shop)    \
  X(ChatLines, goto_etc) X(ChatLines, byebye) X(ChatLines, arrive_delta) X(ChatLines, arrive_lambda)                          \
  X(ChatLines, arrive_sigma) X(ChatLines, arrive_omega) X(ChatLines, arrive_theta) X(ChatLines, goto_record_shop)             \
  X(ChatLines, change_equip_ok) X(ChatLines, change_equip_not_skill) X(ChatLines, change_equip_not_etc)                       \
  X(ChatLines, attribute_follow) X(ChatLines, attribute_guard) X(ChatLines, attribute_critical)                               \
  X(ChatLines, heal_plz_accept) X(ChatLines, skill_accept) X(ChatLines, assign_accept) X(ChatLines, poison_curse)             \
  X(ChatLines, paralysis_sleep) X(ChatLines, charm_confusion) X(ChatLines, wait_plz) X(ChatLines, ghost_condition)            \
  X(ChatLines, level_down) X(ChatLines, level_up) X(ChatLines, present_other_fellow) X(ChatLines, dead_other_fellow)          \
  X(ChatLines, open_trap_box) X(ChatLines, quit_mogglesu) X(ChatLines, grats_level_up) X(ChatLines, condition_modify_enemy)   \
  X(ChatLines, open_treasure_box) X(ChatLines, a_lot_of_enemy) X(ChatLines, better_weapon) X(ChatLines, worse_weapon)         \
  X(ChatLines, fellow_is_high_level) X(ChatLines, walking_talk) X(ChatLines, physical_tolerance)                              \
  X(ChatLines, magic_tolerance) X(ChatLines, use_item) X(ChatLines, use_last_item) X(ChatLines, only_buff)                    \
  X(ChatLines, only_debuff)                                                                                                   \
  X(std::vector<std::string_view>, attribute_str) X(std::vector<std::string_view>, attribute_str2)                           
// The list goes in by name, without parentheses, so it stays unexpanded until the record macro
// applies it to an X of its own.
TOVEL_STORE_RECORD(PartyChat, TOVEL_PARTY_CHAT_MEMBERS);

namespace store {

// The reference is read-only and gives the caller no ownership. Test a ChatLines element before
// dereferencing it, since it may hold no line; the two attribute lists hold plain views.
const PartyChat& party_chat(Volume volume);

}  // namespace store
}  // namespace tovel
