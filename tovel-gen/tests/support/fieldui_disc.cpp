#include "fieldui_disc.h"

#include <string>

namespace tovel::test {

void add_fieldui_types(DwarfBuilder& d, DwarfBuilder::Id cu) {
  const auto text = DwarfBuilder::fund(dwarf::ft::kChar, {dwarf::mod::kPointerTo});
  auto record = d.structure(cu, "qrEvMsgData", 12);
  d.member(record, "flag", DwarfBuilder::fund(dwarf::ft::kUnsignedInteger), 0);
  d.member(record, "name", text, 4);
  d.member(record, "str", text, 8);
  auto food = d.structure(cu, "FOOD_PARAM", 12);
  for (std::uint32_t k = 0; k < 6; ++k)
    d.member(food, "stat" + std::to_string(k), DwarfBuilder::fund(dwarf::ft::kShort), 2 * k);
  auto item = d.structure(cu, "qrItemList", 4);
  d.member(item, "id", DwarfBuilder::fund(dwarf::ft::kShort), 0);
  d.member(item, "num", DwarfBuilder::fund(dwarf::ft::kUnsignedChar), 2);
  d.member(item, "flag", DwarfBuilder::fund(dwarf::ft::kUnsignedChar), 3);
}

}  // namespace tovel::test
