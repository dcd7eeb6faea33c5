#pragma once
// The option pages (menus 13 to 20): controller type, vibration, picture position, sound,
// reset, the drain movie, voices and the movie text window. Each page writes its value
// into the save image's option block at once and hands the values the running game must
// follow to the area host as events (65 the picture offset, 66 the volumes, 67 a rumble,
// 68 the camera controls, 60 the change of mode).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/fieldui/events.h"

namespace tovel {
struct DtMenu;  // the volume's desktop menu group
}

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group
struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct SprList;

// The option block's words in the save image.
namespace option_at {
inline constexpr std::size_t kScreenX = 33818, kScreenY = 33820, kMainVolume = 33822, kSeVolume = 33824,
                             kBgmVolume = 33826, kSoundOutput = 33828, kDrainMovie = 33831, kVibration = 33832,
                             kControllerType = 33833, kVoice = 33836, kMessageWindow = 33840;
}

// Two entries of two lines: entry 0 is shown while the value is on, entry 1 while off.
using ChoiceInfo = std::array<std::array<Bytes, 2>, 2>;

struct OptionTexts {
  Bytes ctrl_names, ctrl_btn_names, ctrl_mov_names, ctrl_cam_names;
  std::array<std::array<Bytes, 2>, 4> ctrl_help;
  Bytes sound_names, on_off_names, voice_names;
  ChoiceInfo vibration_lines, drain_movie_lines, voice_lines, window_lines;
  Bytes reset_line;
  std::array<Bytes, 2> reset_lines;
  Bytes screen_x_label, screen_y_label;
  std::string control_file, control_tex;
  bool operator==(const OptionTexts&) const = default;
};

// Lines 0 and 1 of entries 0 and 1, each converted; what an entry lacks is empty.
ChoiceInfo choice_info_lines(std::span<const std::vector<std::string_view>> entries);

// The pages' texts from the volume's desktop menu and field UI groups. A table shorter
// than the pages read is logged once and its missing lines are empty.
OptionTexts build_option_texts(const DtMenu& dtmenu, const FieldUi& fieldui);
OptionTexts build_option_texts(std::int32_t volume);

std::optional<MenuStep> controller_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> controller_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);
void show_controller_help(FieldUiState& state, const FieldUiFrame& frame);
std::optional<MenuStep> switch_option_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> screen_position_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> sound_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> reset_update(FieldUiState& state, FieldUiFrame& frame);

void controller_draw(FieldUiState& state, FieldUiFrame& frame);
void switch_option_draw(FieldUiState& state, FieldUiFrame& frame);
void screen_position_draw(FieldUiState& state, FieldUiFrame& frame);
void sound_draw(FieldUiState& state, FieldUiFrame& frame);
// A slider of n middle cells at the pen with its knob at value out of max.
void draw_slider(SprList& pen, std::int32_t cells, std::int32_t value, std::int32_t max);

// Ids 13 to 20 and the controller page's continuation.
void install_option_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
