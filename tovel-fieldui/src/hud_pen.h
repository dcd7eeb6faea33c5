#pragma once
// Pen set-ups the field HUD repeats: a cell, a size and offset, a spot, a colour entry.
#include <cstdint>
#include <span>

#include "tovel/fieldui/disp.h"
#include "tovel/fieldui/spr.h"

namespace tovel::fieldui::hud_pen {

inline void cell(SprPen& p, std::int32_t w, std::int32_t h, std::int32_t u, std::int32_t v, std::int32_t page) {
  p.cell_w = w, p.cell_h = h, p.cell_u = u, p.cell_v = v, p.page = page;
}
inline void size(SprPen& p, float w, float h, float ox = 0, float oy = 0) {
  p.width = w, p.height = h, p.extra_x = ox, p.extra_y = oy;
}
inline void at(SprPen& p, float x, float y) { p.x = x, p.y = y; }
// Every pen of every layer and slot scales about the same anchors.
inline void scale_all(MenuLayers& layers, std::int32_t sx, float ax, std::int32_t sy, float ay) {
  auto set = [&](SprList& l) {
    l.pen.scale_x = sx, l.pen.anchor_x = ax, l.pen.scale_y = sy, l.pen.anchor_y = ay;
  };
  for (SprList& l : layers.plain) set(l);
  for (SprList& l : layers.faces) set(l);
  for (SprList& l : layers.panels) set(l);
}
// All four Gouraud corners the colour of one table entry.
inline void corners(SprPen& p, std::span<const ColourRow> colours, std::size_t n) {
  SprList probe;
  probe.set_sprite(colours, n);
  for (auto& c : p.corners) c = probe.pen.colour;
}

}  // namespace tovel::fieldui::hud_pen
