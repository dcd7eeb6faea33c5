#pragma once
// The field UI group's part of the synthetic discs: the console types its rows take from
// volume 1's debugging information.
#include "dwarf_builder.h"

namespace tovel::test {

// `qrEvMsgData` (a value, a name, the lines: 12 bytes), `FOOD_PARAM` (six shorts) and
// `qrItemList` (a short and two bytes) under the compile unit.
void add_fieldui_types(DwarfBuilder& d, DwarfBuilder::Id cu);

}  // namespace tovel::test
