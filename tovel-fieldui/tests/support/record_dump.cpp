/*
 * Formats sprite records and pens as single lines with a fixed field order, so two draws can be
 * compared as plain text. Changing a label, the order or a number's base changes every line made
 * by that function.
 */
#include "record_dump.h"

#include <fmt/format.h>

namespace tovel::fieldui::testing {

// Sheet and first corner are printed in hex, so sheet 16 reads 0x10. The other corners are not
// printed, and a text's own quotes are not escaped.
std::string record_line(const SprRecord& r) {
  return fmt::format("{} at {},{} size {}x{} cell {}x{} at {},{} page {} colour {},{},{} alpha {} sheet "
                     "{:#x} gouraud {} corners {:#x} style {} cell {}",
                     r.text ? "text \"" + std::string(r.text->begin(), r.text->end()) + "\"" : "sprite", r.x, r.y,
                     r.width, r.height, r.cell_w, r.cell_h, r.cell_u, r.cell_v, r.page, r.colour[0], r.colour[1],
                     r.colour[2], r.alpha, r.sheet, r.gouraud, r.corners[0], r.style, r.cell);
}

std::string pen_line(const std::string& name, const SprPen& p) {
  return fmt::format("{} pen x {} y {} size {}x{} extra {},{} rot {} cell {}x{} at {},{} page {} alpha {} sheet {:#x} "
                     "gouraud {} style {} colour {},{},{} scale {} {} {} {} setting {}",
                     name, p.x, p.y, p.width, p.height, p.extra_x, p.extra_y, p.rotation, p.cell_w, p.cell_h,
                     p.cell_u, p.cell_v, p.page, p.alpha, p.sheet, p.gouraud, p.style, p.colour[0], p.colour[1],
                     p.colour[2], p.scale_x, p.anchor_x, p.scale_y, p.anchor_y, p.setting);
}

}  // namespace tovel::fieldui::testing
