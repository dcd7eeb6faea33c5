// The console rows the battle's and the field UI's records read. Members known only by
// their place are read as signed; a file holds the same bytes either way, so the build
// compares widths only.
#include "tovel/data/console_rows.h"

#include "console_rows_parts.h"

namespace tovel::store {

namespace {

constexpr std::string_view kI16 = "i16";

std::vector<ConsoleMember> halves(std::uint32_t n) {
  std::vector<ConsoleMember> out;
  for (std::uint32_t i = 0; i < n; ++i) out.push_back({{}, 2 * i, kI16});
  return out;
}

const std::vector<ConsoleRow>& rows() {
  static const std::vector<ConsoleRow> list = [] {
    std::vector<ConsoleRow> r;
    r.push_back({"qrCharParamElement", halves(16)});
    r.push_back({"qrBattleEffect", halves(5)});
    r.push_back({"qrLevelUpTbl", halves(18)});
    // An item-list entry: a 16-bit value and two bytes.
    r.push_back({"qrItemList", {{{}, 0, kI16}, {{}, 2, "u8"}, {{}, 3, "u8"}}});
    // A skill's, item's or equipment's three texts, one after another at the pointer.
    r.push_back({"qrEquipmentParam", {{"str", std::nullopt, "opt(list(text))"}}, false});
    r.push_back({"qrSkillParam", {{"str", std::nullopt, "opt(list(text))"}}, false});
    r.push_back({"qrItemParam", {{"str", std::nullopt, "opt(list(text))"}}, false});
    // A message record: its value, its speaker's name and its three lines.
    r.push_back({"qrEvMsgData", {{{}, 0, "u32"}, {{}, 4, "opt(text)"}, {"str", 8, "opt(list(text))"}}});
    // What a food does to a Moggle's six stats.
    r.push_back({"FOOD_PARAM", halves(6)});
    add_desktop_rows(r);
    return r;
  }();
  return list;
}

}  // namespace

std::span<const ConsoleRow> console_rows() { return rows(); }

const ConsoleRow* console_row(std::string_view type) {
  for (const ConsoleRow& r : rows())
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace tovel::store
