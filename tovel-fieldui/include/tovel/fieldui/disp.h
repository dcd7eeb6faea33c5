#pragma once
// The display pass: once a field UI frame it steps the controller's transitions, runs the
// open menu's draw handler, draws the cover, hands the dim level on, steps the own
// message window and the screen fade, and moves the nineteen sprite layers into the draw
// list in their fixed order.
#include <array>
#include <cstdint>

#include "tovel/desktop/message.h"
#include "tovel/fieldui/spr.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct DrawEntry;

inline constexpr std::size_t kLayerCount = 19;
inline constexpr std::size_t kFaceSlots = 8, kPanelSlots = 4;
// The layer `take_layer` falls back on for a number it does not know.
inline constexpr std::size_t kSpareLayer = 13;

// The controller's layers: one list per number (9 and 12 are lists of slots), the texts
// of layers 5 to 8 and of layer 9's slots, and layer 9's slot numbers and shown flags.
struct MenuLayers {
  std::array<SprList, kLayerCount> plain;
  std::array<Bytes, kLayerCount> texts;
  std::array<SprList, kFaceSlots> faces;
  std::array<Bytes, kFaceSlots> face_texts;
  std::array<std::uint32_t, kFaceSlots> face_numbers{};
  std::array<std::uint8_t, kFaceSlots> face_shown{};
  std::array<SprList, kPanelSlots> panels;
  // Record lists of frames already drawn, emptied, which the layers take up again when
  // theirs move into the draw list: a frame's pushes reuse last frame's room.
  std::vector<std::vector<SprRecord>> spare;
  // The byte buffers of the texts of frames already drawn, and the message window's item
  // list, kept the same way: a layer whose texts move into the draw list takes as many
  // buffers back, and the window's next items are written into the list.
  std::vector<Bytes> text_spare;
  std::vector<desktop::MessageItem> message_room;

  // Each layer with its own sheet: its number, 19 for layer 13; face slot i the face
  // sheet with slot i mod 4, the panels the window frame.
  MenuLayers();
  // Every pen's scale pair back to zero.
  void reset_scales();
};

// Levels the transition words drive, and the blink.
struct MenuLevels {
  std::int16_t window = 0, text = 0, cover = 0, dim = 0, bracelet = 0, panel = 0;
  std::int16_t blink_counter = 0, blink = 0;
  std::int16_t menu_shown = 0;
  std::int16_t cover_colour = 0;
  bool operator==(const MenuLevels&) const = default;
};

// One step of a transition word towards its level's top (1, opening) or 0 (3, closing);
// 0 and 2 pin the level; other words leave it. True when a closing ended this step.
bool step_transition(std::int16_t& word, std::int16_t& level, std::int16_t top, std::int16_t up, std::int16_t down);

// A request for screen noise or a flash: (kind, a, b, c).
struct DisplayRequest {
  std::int32_t kind = 0, a = 0, b = 0, c = 0;
  bool operator==(const DisplayRequest&) const = default;
};

// Carries out one request on the controller's screen noise (kind 0 and unknown kinds set
// it, with sound 94 when anything starts; 1 places new blocks; 2 the flash; 3 the level).
void display_request(FieldUiState& state, const FieldUiFrame& frame, const DisplayRequest& request);

void fieldui_disp(FieldUiState& state, FieldUiFrame& frame);
// Moves one layer (or slot `index` of layers 9 and 12) into the draw list and leaves it
// empty; a number it does not know moves layer 13. A slot past its list stops.
void take_layer(FieldUiState& state, std::size_t layer, std::size_t index);
// Empties a drawn list, keeping its entries' record lists for the layers to reuse.
void recycle_draw_list(std::vector<DrawEntry>& list, MenuLayers& layers);

}  // namespace tovel::fieldui
