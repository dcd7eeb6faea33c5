/*
 * Builds the combat tables in code and encodes each group to bytes under its volume and group, the
 * form a store's records take. Only the battle and combat groups get contents; the other two are
 * default values.
 */
#include "combat_groups.h"

#include <string>

#include "battle_group_kit.h"
#include "record_writer.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"

namespace tovel::world::testing {
namespace {

// The smallest battle group the tables build from, with two foe-list rows.
Battle combat_battle() {
  Battle b = test::smallest_battle_group();
  b.enemy_lists.resize(2);
  // Only row 1 is filled in here; row 0 stays as the smallest group has it.
  b.enemy_lists[1][0].list = std::vector<std::int32_t>{4, 5};
  b.enemy_list_ends.resize(2);
  b.enemy_list_ends[1][0] = {0x2000, {6}};
  return b;
}

}  // namespace

Combat small_combat() {
  Combat c;
  // Built once and kept until exit, so the names, "ANM_act0" to "ANM_act25", outlive each table
  // made from them.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 26; ++i) n.push_back("ANM_act" + std::to_string(i));
    return n;
  }();
  for (const std::string& n : kNames) c.player_anims.push_back(n);
  c.dam_actu = {10, 20, 30};
  c.tsp = 12.5f;
  combat_types::Clips22 row{};
  row.fill("ANM_pose");
  // Set after the fill, which would otherwise overwrite it. Both members get the same row.
  row[13] = "ANM_arrive";
  c.fellow_anims = {row, row};
  c.fp_angle_offset = {1, 2, 3, 4};
  c.fp_angle_before = 9;
  c.fp_ok_range = 300.0f;
  c.cfofp = 2.0f;
  return c;
}

std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> combat_groups() {
  return {{{kCombatVolume, store::Group::Battle}, test::record_bytes(combat_battle())},
          {{kCombatVolume, store::Group::NewGame}, test::record_bytes(NewGame{})},
          {{kCombatVolume, store::Group::PartyChat}, test::record_bytes(PartyChat{})},
          {{kCombatVolume, store::Group::Combat}, test::record_bytes(small_combat())}};
}

}  // namespace tovel::world::testing
