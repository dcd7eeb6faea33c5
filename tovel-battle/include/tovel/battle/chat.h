#pragma once
// The party members' spoken battle lines of one volume, already in Shift-JIS: every
// keyed chat table found by the address its table had in the first volume's executable,
// which the build carries to every volume, so one key names one table everywhere.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/volume.h"

namespace tovel {
struct PartyChat;
}

namespace tovel::battle {

using Bytes = std::vector<std::uint8_t>;
using ChatList = std::vector<std::optional<Bytes>>;

// A keyed table: its key and how many lines it holds per speaker (0 for the three tables
// of three lines in all, with no speaker index).
struct ChatKey {
  const char* name;
  std::uint32_t key;
  std::uint8_t lines;
};

// The 78 keyed tables in the group's member order. Each starts where the one before ends:
// a one-line table takes 0x50 bytes, a three-line table 0xF0, a fixed one 0x10.
inline constexpr std::array<ChatKey, 78> kChatKeys = {{
    {"standby_accept", 0x651AE0, 1},
    {"accept", 0x651B30, 3},
    {"use_all_attack_skill_accept", 0x651C20, 3},
    {"use_physical_skill_accept", 0x651D10, 1},
    {"use_magic_skill_accept", 0x651D60, 1},
    {"not_use_skill_accept", 0x651DB0, 1},
    {"buff_accept", 0x651E00, 1},
    {"debuff_accept", 0x651E50, 1},
    {"heal_start", 0x651EA0, 1},
    {"cure_start", 0x651EF0, 1},
    {"resurrect_start", 0x651F40, 1},
    {"short_of_sp", 0x651F90, 1},
    {"nothing_deny", 0x651FE0, 1},
    {"no_battle_mode_deny", 0x652030, 1},
    {"ghost_deny", 0x652080, 1},
    {"condition_red", 0x6520D0, 1},
    {"thx_heal", 0x652120, 1},
    {"thx_resurrect", 0x652170, 1},
    {"thx_buff", 0x6521C0, 1},
    {"use_ocarina", 0x652210, 1},
    {"no_ocarina_deny", 0x652260, 1},
    {"disable_ocarina_deny", 0x6522B0, 1},
    {"entered_field", 0x652300, 3},
    {"victory", 0x6523F0, 3},
    {"neutral", 0x6524E0, 3},
    {"heal_plz", 0x6525D0, 1},
    {"treatment_plz", 0x652620, 1},
    {"resurrect_plz", 0x652670, 1},
    {"bull", 0x6526C0, 3},
    {"dash_for_enemy", 0x6527B0, 3},
    {"timid", 0x6528A0, 3},
    {"small_damaged", 0x652990, 3},
    {"damaged", 0x652A80, 3},
    {"fatal_damaged", 0x652B70, 3},
    {"attack_small_hit", 0x652C60, 3},
    {"attack_hit", 0x652D50, 3},
    {"attack_fatal_hit", 0x652E40, 3},
    {"reencounter", 0x652F30, 3},
    {"goto_weapon_shop", 0x653020, 1},
    {"goto_goods_shop", 0x653070, 1},
    {"goto_fairy_shop", 0x6530C0, 1},
    {"goto_magic_shop", 0x653110, 1},
    {"goto_etc", 0x653160, 1},
    {"byebye", 0x6531B0, 1},
    {"arrive_delta", 0x653200, 1},
    {"arrive_lambda", 0x653250, 1},
    {"arrive_sigma", 0x6532A0, 1},
    {"arrive_omega", 0x6532F0, 1},
    {"arrive_theta", 0x653340, 1},
    {"goto_record_shop", 0x653390, 1},
    {"change_equip_ok", 0x6533E0, 1},
    {"change_equip_not_skill", 0x653430, 1},
    {"change_equip_not_etc", 0x653480, 1},
    {"attribute_follow", 0x6534D0, 1},
    {"attribute_guard", 0x653520, 1},
    {"attribute_critical", 0x653570, 1},
    {"heal_plz_accept", 0x6535C0, 1},
    {"skill_accept", 0x653610, 1},
    {"assign_accept", 0x653660, 1},
    {"poison_curse", 0x6536B0, 1},
    {"paralysis_sleep", 0x653700, 1},
    {"charm_confusion", 0x653750, 1},
    {"wait_plz", 0x6537A0, 1},
    {"ghost_condition", 0x6537F0, 1},
    {"level_down", 0x653840, 1},
    {"level_up", 0x653890, 1},
    {"present_other_fellow", 0x6538E0, 1},
    {"dead_other_fellow", 0x653930, 1},
    {"open_trap_box", 0x653980, 1},
    {"quit_mogglesu", 0x6539D0, 1},
    {"grats_level_up", 0x653A20, 1},
    {"condition_modify_enemy", 0x653A70, 1},
    {"open_treasure_box", 0x653AC0, 1},
    {"a_lot_of_enemy", 0x653B10, 1},
    {"better_weapon", 0x653B60, 0},
    {"worse_weapon", 0x653B70, 0},
    {"fellow_is_high_level", 0x653B80, 0},
    {"walking_talk", 0x653B90, 3},
}};

// Lists of optional lines hold one entry per speaker (character id n at n), or three
// (n × 3 + variant); an absent entry is no line, which is not an empty one.
struct ChatTables {
  ChatList physical_tolerance, magic_tolerance, use_item, use_last_item, only_buff, only_debuff;
  std::vector<Bytes> attribute_str, attribute_str2;
  // What "#a" and "#b" expand to when the speaker supplies no text.
  Bytes blank{0x20};
  std::map<std::uint32_t, ChatList> by_address;

  // The line at the index of the keyed table; none for an unknown key, an index outside
  // the table or an absent entry. The view lives as long as the tables.
  std::optional<ByteView> line(std::uint32_t key, std::int32_t index) const;
  // Elements 0 and 1 (and every negative number) name entry 0, 2 to 7 themselves, 8 and
  // above entry 1; the second set when `second`. Past the list, an empty name.
  Bytes element_name(std::uint32_t element, bool second) const;
};

// The volume's chat group through the table store, read once for the process.
ChatTables build_chat_tables(Volume volume);
// The same over a group at hand (tests make one in code).
ChatTables build_chat_tables(const PartyChat& group);

}  // namespace tovel::battle
