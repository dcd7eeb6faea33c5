// The cursor steps every field menu shares: a scrolling list, a fixed grid and a pair of
// values, each moved by the pad's repeat bits with the cursor sound.
#include <algorithm>

#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8004, kRight = 0x2008;
constexpr std::uint32_t kLeftValue = 0x8000, kRightValue = 0x2000;
constexpr std::int32_t kCursorSound = 17;
// The help line under a list fades in again from below zero whenever its row changes.
constexpr std::int16_t kHelpRestart = -32;
// A grid's contents fade in again after a column change.
constexpr std::int16_t kContentRestart = -24;

std::uint32_t repeat_bits(const FieldUiFrame& frame) { return frame.pad ? frame.pad->repeat : 0; }

std::int16_t i16(std::int32_t v) { return static_cast<std::int16_t>(v); }

// A position moved past either end: clamped to the end, or wrapped to the other.
std::int32_t range(std::int32_t v, std::int32_t count, bool clamp) {
  if (v < 0) return clamp ? 0 : count - 1;
  if (v >= count) return clamp ? count - 1 : 0;
  return v;
}

std::int32_t bound(std::int32_t v, std::int32_t lo, std::int32_t hi, bool clamp) {
  if (v > hi) return clamp ? hi : lo;
  if (v < lo) return clamp ? lo : hi;
  return v;
}

// One grid move of `delta` over `count` places: false when a clamped edge stops it.
bool grid_move(std::int16_t& pos, std::int32_t delta, std::int32_t count, bool clamp) {
  const std::int32_t next = pos + delta;
  if (next < 0 || next >= count) {
    if (clamp) return false;
    pos = i16(next < 0 ? count - 1 : 0);
    return true;
  }
  pos = i16(next);
  return true;
}

}  // namespace

void push_se(const FieldUiFrame& frame, std::int32_t code) { frame.push({.kind = event_kind::kSound, .a = code}); }

std::uint32_t cursor_step_list(FieldUiState& state, std::int32_t columns, std::uint32_t flags, std::int32_t margin,
                               const FieldUiFrame& frame) {
  MenuController& ctrl = state.ctrl;
  MenuList& list = menu_list(ctrl.lists, ctrl.current);
  const std::int16_t old_cursor = list.cursor_row, old_column = list.cursor_column;
  const std::uint32_t rep = repeat_bits(frame);
  std::uint32_t bits = 0;
  std::int32_t cursor = list.cursor_row;
  if (rep & kUp || rep & kDown) {
    cursor += rep & kUp ? -1 : 1;
    push_se(frame, kCursorSound);  // before the range, so a clamped end still sounds
    bits |= 1;
  }
  list.cursor_row = i16(range(cursor, list.item_count, flags & 2));
  const std::int32_t v = std::max(0, list.cursor_row - margin);
  if (v < list.first_row)
    list.first_row = i16(v);
  else if (v >= list.first_row + list.rows_shown)
    list.first_row = i16(v - list.rows_shown + 1);
  if (list.cursor_row != old_cursor) ctrl.box.text_level = kHelpRestart;
  if (columns >= 2) {
    std::int32_t column = list.cursor_column;
    if (rep & kLeft || rep & kRight) {
      column += rep & kLeft ? -1 : 1;
      push_se(frame, kCursorSound);
      bits |= 2;
    }
    list.cursor_column = i16(range(column, columns, flags & 1));
    if (list.cursor_column != old_column) ctrl.box.text_level = kHelpRestart;
  }
  return bits;
}

std::uint32_t cursor_step_grid(FieldUiState& state, std::int32_t columns, std::uint32_t flags, bool notify,
                               const FieldUiFrame& frame) {
  MenuController& ctrl = state.ctrl;
  MenuList& list = menu_list(ctrl.lists, ctrl.current);
  const std::int32_t rows = list.rows_shown;
  if (rows <= 0) return 0;
  const std::uint32_t rep = repeat_bits(frame);
  std::uint32_t bits = 0;
  if ((rep & kUp || rep & kDown) && grid_move(list.cursor_row, rep & kUp ? -1 : 1, rows, flags & 2)) {
    push_se(frame, kCursorSound);
    bits |= 1;
  }
  if (columns >= 2 && (rep & kLeft || rep & kRight) &&
      grid_move(list.cursor_column, rep & kLeft ? -1 : 1, columns, flags & 1)) {
    push_se(frame, kCursorSound);
    bits |= 2;
    ctrl.levels.text = kContentRestart;
  }
  if (bits != 0 && notify) ctrl.box.text_level = kHelpRestart;
  return bits;
}

std::uint32_t adjust_values(FieldUiState& state, std::int32_t x_min, std::int32_t x_max, std::int32_t y_min,
                            std::int32_t y_max, std::uint32_t flags, std::int32_t x_step, std::int32_t y_step,
                            const FieldUiFrame& frame) {
  MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  const std::uint32_t rep = repeat_bits(frame);
  std::uint32_t bits = 0;
  if (rep & kDown || rep & kUp) {
    const std::int32_t y = list.value_y + (rep & kDown ? y_step : -y_step);
    list.value_y = i16(bound(y, y_min, y_max, flags & 2));
    push_se(frame, kCursorSound);
    bits |= 1;
  }
  if (rep & kRightValue || rep & kLeftValue) {
    const std::int32_t x = list.value_x + (rep & kRightValue ? x_step : -x_step);
    list.value_x = i16(bound(x, x_min, x_max, flags & 1));
    push_se(frame, kCursorSound);
    bits |= 2;
  }
  return bits;
}

}  // namespace tovel::fieldui
