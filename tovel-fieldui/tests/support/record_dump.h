#pragma once
// Sprite records and pens as one text line each, for the goldens the tests compare.
#include <string>

#include "tovel/fieldui/spr.h"

namespace tovel::fieldui::testing {

// Where the record stands, its size, cell, colour, alpha, sheet, Gouraud, first corner,
// style and cell number; a text record shows its text.
std::string record_line(const SprRecord& r);
// One line a pen: where it stands, its cell, colour and sheet, and its scale pair.
std::string pen_line(const std::string& name, const SprPen& p);

}  // namespace tovel::fieldui::testing
