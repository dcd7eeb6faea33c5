#pragma once
// What the gate's draws share: the layers they use, the text slots, the framed
// highlight and its pulse, and a keyword's name.
#include <cstdint>
#include <span>

#include "gate_flow.h"

namespace tovel::fieldui::gate_draw {

// The area icon and the level digits draw on layers of their own.
inline constexpr std::size_t kIconLayer = 14, kDigitLayer = 16;
inline constexpr std::uint8_t kMarkCell = 28;

// A text slot (0 to 7) takes the text and draws its first cell at (x, y).
void text_slot(FieldUiState& state, std::size_t slot, Bytes text, std::size_t colour, std::int16_t alpha, float x,
               float y);
// Cell n of a slot's text at (x, y).
void slot_cell(FieldUiState& state, std::size_t slot, std::uint8_t cell, std::size_t colour, std::int16_t alpha,
               float x, float y);
// A pen laying out 128 x 16 strips, one per 16-column cell of its text.
void strip_pen(SprPen& pen);
// A frame of eight cells around a width x height area, its right edge `right` from x.
void highlight_frame(SprList& list, float x, float y, std::int16_t alpha, float width, float height, float right);
// The alpha that pulses over 24 frames, never above the window's.
std::int16_t pulse(std::int16_t window_alpha, std::int32_t frame_counter);
// A text written in 16 columns.
Bytes cells16(std::span<const std::uint8_t> text);
// A keyword's name; empty for an id without a row.
const Bytes& word_name(const FieldUiState& state, std::int32_t id);

}  // namespace tovel::fieldui::gate_draw
