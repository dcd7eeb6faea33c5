#pragma once
// What the area does with the field UI's events beside `AreaScene::handle_ui_event`:
// naming characters by their codes, the breeder's commands, the drain movie's number and
// the item steps' names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/events.h"
#include "tovel/game/area_scene.h"

namespace tovel::battle::item {
struct ItemStep;
}

namespace tovel {

// A category-12 item used from the menu outside a fight: the character's record in the
// save image takes the change (capped from the second volume on); a character the save
// keeps no record of changes nothing.
void apply_menu_stat_boost(world::WorldState& world, std::int32_t character, std::uint32_t item);

// The field UI's item use (kind 15, or 59 with the menu's choice): when the user's code
// names a battle slot and the player has one, it is traced as "use_item 0x.. ", noted as
// the scene's use (player, target) and answered with the world's item steps; otherwise
// none, and a stat-boost item changes the member's saved record.
fieldui::ControlCommands take_item_use(AreaScene& scene, const fieldui::FieldUiEvent& use);

// The scene slot a character code names: none for a kind outside 1 to 5 or a character
// the world does not know.
std::optional<std::uint64_t> char_code_slot(const world::WorldState& world, std::uint32_t code);

// The breeder menu's command: its type (0 to 8), three bytes, a character code, a value
// and an extra word, as kind 58 carries them in its four words.
struct BreederCommand {
  std::uint8_t type = 0, a = 0, b = 0, c = 0;
  std::uint32_t code = 0, value = 0;
  std::int32_t extra = 0;
};
BreederCommand breeder_command_of(const fieldui::FieldUiEvent& e);
void breeder_command(AreaScene& scene, const BreederCommand& command);

// Kind 37's movie: the value itself unless the mode is 1, else the drained character's
// entry of the drain's table (A with the field UI's drain flag, else B).
std::int32_t drain_movie_number(const AreaScene& scene, std::int32_t mode, std::int32_t value);

// The item step's name, and its debug text: the name with its payload's fields, as its
// trace line shows it ("SysMsg { kind: 1, id: 2, param: 3 }", "Se(4)").
std::string_view item_step_name(const battle::item::ItemStep& step);
std::string item_step_text(const battle::item::ItemStep& step);

}  // namespace tovel
