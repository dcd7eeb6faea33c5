#pragma once
// The field HUD the display pass draws while the player walks: the field texts, the
// focus panel with its gauges and the markers over the character in focus, the party
// members' panels, gauges and labels over characters, the icon row, the host's notice
// banner, the bracelet gauge and the new-mail sign. Nothing of it reacts to input.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {

struct FieldUiState;

// A member's panel and a view's status icons are the panel module's drawing; the HUD
// calls them through these, so a test can record what it asked for.
using PanelMemberFn = void (*)(FieldUiState& state, const FieldUiFrame& frame, std::int32_t alpha,
                               std::int32_t index, const CharaView& view, std::uint32_t tint, float x, float y,
                               std::uint32_t flash);
using StatusIconsFn = void (*)(FieldUiState& state, const CharaView& view, std::int32_t alpha, float x, float y);
// The member panel and the condition icons, as the field display draws them.
void panel_member_draw(FieldUiState& state, const FieldUiFrame& frame, std::int32_t alpha, std::int32_t index,
                       const CharaView& view, std::uint32_t tint, float x, float y, std::uint32_t flash);
void status_icons_field_draw(FieldUiState& state, const CharaView& view, std::int32_t alpha, float x, float y);

// One entry of the icon row over characters; the host and the menus fill them.
struct HudIcon {
  std::uint16_t icon = 0;  // low byte: the sprite cell
  std::uint16_t countdown = 0;
  std::int32_t reference = 0;
  bool operator==(const HudIcon&) const = default;
};

// What the HUD keeps between passes in the controller.
struct HudState {
  std::int16_t focus_level = 0;  // the focus panel's alpha, 0 to 128
  std::int16_t marker_counter = 0;  // 0 to 31
  std::int32_t last_focus = 0;
  std::int16_t marker_restart = 0;
  std::int16_t marker_off = 0;
  std::array<std::int32_t, 16> highlights{};  // references the menus mark this frame, 0 none
  std::int16_t pc_text_index = 0;
  std::uint16_t mail_countdown = 240;
  std::array<HudIcon, 12> icons{};
  std::optional<CharaView> kept_view;
  // The display pass's focus, copied over the last pass's so that its name keeps its room.
  std::optional<CharaView> focus;
  PanelMemberFn panel_member = panel_member_draw;
  StatusIconsFn status_icons = status_icons_field_draw;
};

// The first present of the frame's list window subject, its previous one and the kept view.
std::optional<CharaView> focus_view(const FieldUiState& state, const FieldUiFrame& frame);
// The same where it is held.
const std::optional<CharaView>& focus_of(const FieldUiState& state, const FieldUiFrame& frame);
// The six 16-cell field texts, then the new-mail words.
Bytes field_texts(const FieldUiState& state, const FieldUiFrame& frame, const std::optional<CharaView>& focus);
// The same written over `out`.
void field_texts_into(Bytes& out, const FieldUiState& state, const FieldUiFrame& frame,
                      const std::optional<CharaView>& focus);
// The focus marker, the highlight markers, the focus panel's level and the panel.
void draw_focus_hud(FieldUiState& state, FieldUiFrame& frame, const std::optional<CharaView>& focus);
// The member panels, the field markers, the icon row and the notice banner.
void draw_member_hud(FieldUiState& state, FieldUiFrame& frame);
// The bracelet gauge (its transition already stepped) and the new-mail sign.
void draw_bracelet(FieldUiState& state, const FieldUiFrame& frame);
void draw_mail_sign(FieldUiState& state, FieldUiFrame& frame);

}  // namespace tovel::fieldui
