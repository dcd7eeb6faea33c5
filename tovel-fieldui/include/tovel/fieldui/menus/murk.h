#pragma once
// The gate skill's screen (menu 62): an opening of flashes, the skill's message, screen
// noise and a fade; then the 3-D crystal scene of the "xdhmurk" asset file, where the
// player dials a count of up to four key items. The exact counts spend the items, mark
// the area opened and send the party there; cancel backs out to the field.
//
// After the opening the screen is a chain of steps: each step answers a step of kind 11
// whose two bytes name the next one (type, counter), and the update driver runs it on
// the next frame instead of the menu.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/anm.h"
#include "tovel/fieldui/menus/murk_words.h"

namespace tovel::desktop {
class Layers;
struct View;
}  // namespace tovel::desktop

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;
struct PersonalData;

// The first cost row whose area is the target's; none when no row matches.
std::optional<MurkCost> murk_cost_of(const PersonalData& personal, std::int32_t area);

// The scene: five players over the asset file (unbound without one), the crystal's light
// objects, the selector, the dial and the panel.
class MurkSet : public std::enable_shared_from_this<MurkSet> {
 public:
  enum Player : std::size_t { kCam, kBack, kCrystal, kFrame, kComp, kPlayers };

  std::array<desktop::AnimPlayer, kPlayers> players;
  desktop::QrsFileRef file;  // none without the asset file
  MurkCost cost;
  std::array<std::int32_t, 4> chosen{};
  std::int32_t panel_state = 0;  // 0 hidden, 1 fading in, 2 shown, 3 fading out
  std::int32_t panel_alpha = 0;  // 0 to 128
  std::int32_t slot = 0, previous_slot = 0;
  std::int32_t slide = 0;  // -10 to 10: the selector still rolling to its slot
  bool crystal_shown = false, frame_shown = false, comp_shown = false;
  // The selector object and its matrix before the roll; none without `OBJ_xdmroll`.
  std::optional<std::int32_t> roll;
  ps2f::Mat4 roll_base = ps2f::Mat4::identity();
  // Light j of slot s: its lit and unlit objects, none where the file lacks them.
  std::array<std::array<std::optional<std::int32_t>, 4>, 4> lit{}, unlit{};
  // The scene draws this step hands on; the second stays empty unless something fills it.
  std::array<std::vector<MurkSceneDraw>, 2> draws;

  static MurkSet make(desktop::QrsFileRef file, const MurkCost& cost);

  // One frame of the dial: 0, the confirm mask (the exact counts) or the cancel mask.
  std::uint32_t input(const FieldUiFrame& frame);
  // One step of the scene and its scene draw, and the panel into the state's layers.
  void draw(FieldUiState& state, const FieldUiFrame& frame);

  // The selector's angle (float bits, -pi to pi) and its matrix, the roll after the base.
  std::uint32_t selector_angle() const;
  ps2f::Mat4 selector_matrix() const;
  // The count the panel shows for key item i, given what the player owns.
  std::int32_t panel_count(std::int32_t item, std::int32_t owned) const;
  // The colour entry of key item i in the panel: 22 enough owned, 18 too few, 17 others.
  std::size_t panel_colour(std::int32_t item, std::int32_t owned) const;
  // Sets the crystal's lights from the dial.
  void set_lights();
};

// The scene's shown players at a layer through a view: the camera's player decides
// nothing here, the caller's view does.
void draw_murk_scene(const MurkSceneDraw& draw, desktop::Layers& layers, std::int16_t layer,
                     const desktop::View& view);

std::optional<MenuStep> murk_update(FieldUiState& state, FieldUiFrame& frame);
void murk_bar_draw(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> murk_step(FieldUiState& state, FieldUiFrame& frame, std::uint8_t type, std::uint8_t counter);
std::optional<MenuStep> murk_continue(FieldUiState& state, FieldUiFrame& frame, std::uint8_t type,
                                      std::uint8_t counter);
std::optional<MenuStep> murk_finish(FieldUiState& state, FieldUiFrame& frame);
void murk_apply(FieldUiState& state, FieldUiFrame& frame);
// The step of kind 11 that names (type, counter).
MenuStep murk_result(std::uint8_t type, std::uint8_t counter);

// Menu 62's handlers and the driver's continuation of kind 11.
void install_murk_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
