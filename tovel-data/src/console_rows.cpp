// The console rows the battle's, the field UI's and the world's records read. Only
// volume 1's debugging information gives their members; what the game's readers name or
// place is named and placed here, and a member known only by its kind is named by its
// place (names never reach a file). Members known only by their place are read as
// signed; a file holds the same bytes either way, so the build compares widths only.
#include "tovel/data/console_rows.h"

#include <algorithm>
#include <charconv>

#include "console_rows_parts.h"
#include "tovel/data/fatal.h"

namespace tovel::store {

namespace {

using M = ConsoleMember;

std::vector<M> run(std::string_view console, std::uint32_t n, std::uint32_t step) {
  std::vector<M> out;
  for (std::uint32_t i = 0; i < n; ++i) out.push_back({{}, step * i, console});
  return out;
}

std::vector<M> plain(std::initializer_list<std::string_view> consoles) {
  std::vector<M> out;
  for (std::string_view c : consoles) out.push_back({{}, std::nullopt, c});
  return out;
}

// A skill's, item's or equipment's three texts, one after another at the pointer.
constexpr std::string_view kPackedTexts = "opt(list(text))";

const std::vector<ConsoleRow>& rows() {
  static const std::vector<ConsoleRow> list = [] {
    std::vector<ConsoleRow> r;
    r.push_back({"qrCharParamElement", run("i16", 16, 2)});
    r.push_back({"qrBattleEffect", run("i16", 5, 2)});
    r.push_back({"qrLevelUpTbl", run("i16", 18, 2)});
    // An item-list entry: a 16-bit value and two bytes.
    r.push_back({"qrItemList", {{{}, 0, "i16"}, {{}, 2, "u8"}, {{}, 3, "u8"}}});
    // A skill, 56 bytes: its texts, its motion clip's name, its parts list, its six element
    // powers, a block of four words whose second is the float reach, its SP cost, its kind
    // flags and a tail of four halves (power, accuracy bonus, rate in percent, one more).
    // The fight names these in this order, and their sizes fill the 56 bytes the table
    // leaves a row exactly, so each stands where the sum of those before it puts it; that
    // is a reading a disc's own debugging information confirms or refutes.
    r.push_back({"qrSkillParam",
                 {{"str", 0, "str", kPackedTexts},
                  {"motion_name", 4, "str"},
                  {"parts", 8, "ptr"},
                  {"element", 12, "i16[6]"},
                  {"block", 24, "u32[4]"},
                  {"sp_cost", 40, "i32"},
                  {"flags", 44, "u32"},
                  {"tail", 48, "i16[4]"}},
                 56});
    // An item: its texts, the skill it starts, its price, its four-character code (the word
    // after the price, a reading) and a word.
    r.push_back({"qrItemParam",
                 {{"str", 0, "str", kPackedTexts}, {"skill", 4, "i32"}, {"price", 8, "u32"}, {"code", 12, "u32"},
                  {{}, 16, "u32"}},
                 20});
    // The numbers an equipment row shares with what lies before a table (EquipBefore).
    // Its two unsigned words, at its start and its end, are read as its four-character code
    // (the row's key, first) and its rating.
    r.push_back({"qrEquipmentParam",
                 {{"code", 0, "u32"},
                  {"str", 4, "str", kPackedTexts},
                  {{}, 8, "i16"},
                  {"elm", 10, "@qrCharParamElement"},
                  {"beff", 42, "@qrBattleEffect"},
                  {{}, 52, "i16"},
                  {{}, 54, "i16"},
                  {"level", 56, "i16"},
                  {"skill_id", 58, "i16[3]"},
                  {"price", 64, "i32"},
                  {"rating", 68, "u32"}},
                 72});
    // The nested `entry` of an enemy's, gimmick's or person's row.
    r.push_back({"qrEntry",
                 {{"func", 0, "ptr", "opt(text)"},
                  {"ep", 4, "ptr", "-"},
                  {"qrsc", 8, "ptr", "-"},
                  {"qrsc2", 12, "ptr", "-"},
                  {"anm", 16, "str", "opt(list(text))"},
                  {"clut", 20, "char[30]", "text"}},
                 52});
    // A foe's parameters, 108 bytes: its name, the head every battle record starts with
    // (the fight's order: the kind source is the first word after the flags), its battle
    // block, the three drain results, its maxima, its condition guards, its protect
    // gauge's maximum, a word and its immunities. Placed by the fight's order at natural
    // alignment: a reading.
    r.push_back({"qrBossParamData",
                 {{"name", 0, "str"},
                  {"id", 4, "u32"},
                  {{}, 8, "i32"},
                  {"flags", 12, "u32"},
                  {"kind_source", 16, "i32"},
                  {{}, 20, "i32"},
                  {"body_radius", 24, "f32"},
                  {{}, 28, "i32"},
                  {"char_id", 32, "i16"},
                  {"level", 34, "i16"},
                  {"exp", 36, "u16"},
                  {"base", 40, "i16[16]"},
                  {"drain_a", 72, "u32"},
                  {"drain_b", 76, "u32"},
                  {"drain_c", 80, "u32"},
                  {"max_hp", 84, "i16"},
                  {"max_sp", 86, "i16"},
                  {"guard", 88, "i16[5]"},
                  {"protect_max", 98, "i16"},
                  {{}, 100, "u32"},
                  {"immunity", 104, "u16"}},
                 108});
    // An enemy's four skills: two attacks, two words, two skills.
    r.push_back({"qrEnemySkill",
                 {{"atc0", std::nullopt, "@qrSkillParam"},
                  {"atc1", std::nullopt, "@qrSkillParam"},
                  {{}, std::nullopt, "u32"},
                  {{}, std::nullopt, "u32"},
                  {"ski0", std::nullopt, "@qrSkillParam"},
                  {"ski1", std::nullopt, "@qrSkillParam"}}});
    // An enemy, 448 bytes: its parameters, its skills (232 bytes), its kind block (two
    // 64-bit words, a reference that may be NULL and its entry list's address), its entry
    // and three 64-bit words. The 64-bit words lie on 8-byte bounds, which leaves four
    // bytes before the kind block and four after the entry and fills the row exactly; the
    // places are a reading.
    r.push_back({"qrEnemyTable",
                 {{{}, 0, "@qrBossParamData"},
                  {"skill", 108, "@qrEnemySkill"},
                  {"kind_words", 344, "u32[4]"},
                  {"kind_ref", 360, "ptr"},
                  {"entry_list", 364, "ptr"},
                  {"entry", 368, "@qrEntry"},
                  {"words", 424, "u32[6]"}},
                 448});
    for (std::string_view type : {"qrGimmickTable", "qrNpcTable"}) {
      r.push_back({type, {{{}, 0, "str"}, {"entry", 4, "@qrEntry"}}});
      for (std::string_view c : {"f32", "f32", "u32", "u32", "i32", "u16", "u16", "u16"})
        r.back().members.push_back({{}, std::nullopt, c});
    }
    r.push_back({"qrEnemyList", {{"list", 0, "ptr", "opt(list(i32))"}, {"num", 4, "i32", "-"}}});
    r.push_back({"qrEnemyRace", {{{}, 0, "i32"}, {{}, 4, "i32"}, {"func", 8, "ptr", "-"}}});
    // A message record: its value, its speaker's name and its three lines.
    r.push_back({"qrEvMsgData", {{{}, 0, "u32"}, {{}, 4, "str"}, {"str", 8, "str", kPackedTexts}}});
    // What a food does to a Moggle's six stats.
    r.push_back({"FOOD_PARAM", run("i16", 6, 2)});
    add_desktop_rows(r);
    add_effect_rows(r);
    add_stream_rows(r);
    add_voice_book_rows(r);
    r.push_back({"qrAIParam", plain({"f32", "f32", "f32", "f32", "f32", "f32", "i32", "i32", "i32"})});
    r.push_back({"qrLandmark", plain({"f32", "f32", "f32", "f32", "u32", "u8[16]"}), 48});
    r.push_back({"ICONPOS", run("i32", 9, 4)});
    r.push_back({"FIELDMAPICON", run("i32", 6, 4)});
    // The enemies' blocks world combat hands to code written against the console's
    // offsets. A weapon-trail row is known only to carry floats, 96 bytes a row.
    r.push_back({"qrEnemyWpInfo", run("f32", 24, 4), 96});
    r.push_back({"qrEnemyDustInfo", run("u8", 4, 1), 32});
    for (M m : run("i16", 2, 2)) r.back().members.push_back({{}, 4 + *m.offset, m.console});
    for (M m : run("f32", 6, 4)) r.back().members.push_back({{}, 8 + *m.offset, m.console});
    // A breath's timing: bytes 8 to 15 are none of the row's.
    r.push_back({"qrEnemyBrParam", run("i16", 4, 2), 64});
    for (M m : run("f32", 12, 4)) r.back().members.push_back({{}, 16 + *m.offset, m.console});
    r.push_back({"qrEnemyBrInfo",
                 {{{}, 0, "i32"},
                  {{}, 4, "i32"},
                  {{}, 8, "str"},
                  {{}, 12, "str"},
                  {{}, 16, "str"},
                  {"objp", 20, "ptr", "-"},
                  {"qrsc", 24, "ptr", "-"}},
                 28});
    return r;
  }();
  return list;
}

// "i16[6]" → ("i16", 6); "i16" → ("i16", none).
std::pair<std::string_view, std::optional<std::uint32_t>> split_array(std::string_view c) {
  const auto open = c.find('[');
  if (open == std::string_view::npos) return {c, std::nullopt};
  std::uint32_t n = 0;
  std::from_chars(c.data() + open + 1, c.data() + c.size() - 1, n);
  return {c.substr(0, open), n};
}

const ConsoleRow& nested(std::string_view console) {
  const ConsoleRow* row = console_row(console.substr(1));
  if (row == nullptr) fatal("a console row nests a type it does not list");
  return *row;
}

std::string shape_of(std::string_view console) {
  auto [element, n] = split_array(console);
  if (n) return "array" + std::to_string(*n) + "(" + shape_of(element == "char" ? "i8" : element) + ")";
  if (console == "f32") return "u32";  // a float's four bytes
  if (console == "str") return "opt(text)";
  if (console == "ptr") return "u32";
  if (console.starts_with('@')) return console_shape(nested(console));
  return std::string(console);
}

// Bytes and alignment of one declaration.
std::pair<std::uint32_t, std::uint32_t> extent(std::string_view console) {
  auto [element, n] = split_array(console);
  if (n) {
    auto [size, align] = extent(element == "char" ? "i8" : element);
    return {size * *n, align};
  }
  if (console.starts_with('@')) {
    const ConsolePlace p = console_place(nested(console));
    return {p.size, p.align};
  }
  if (console == "i8" || console == "u8") return {1, 1};
  if (console == "i16" || console == "u16") return {2, 2};
  return {4, 4};
}

}  // namespace

std::span<const ConsoleRow> console_rows() { return rows(); }

const ConsoleRow* console_row(std::string_view type) {
  for (const ConsoleRow& r : rows())
    if (r.type == type) return &r;
  return nullptr;
}

std::string console_shape(const ConsoleMember& member) {
  if (member.written == "-") return {};
  if (!member.written.empty()) return std::string(member.written);
  return shape_of(member.console);
}

std::string console_shape(const ConsoleRow& row) {
  std::string out = "{";
  for (const ConsoleMember& m : row.members) {
    std::string s = console_shape(m);
    if (s.empty()) continue;
    if (out.size() > 1) out += ",";
    out += s;
  }
  return out + "}";
}

ConsolePlace console_place(const ConsoleRow& row) {
  ConsolePlace p;
  std::uint32_t at = 0;
  for (const ConsoleMember& m : row.members) {
    auto [size, align] = extent(m.console);
    at = m.offset.value_or((at + align - 1) / align * align);
    p.offsets.push_back(at);
    p.align = std::max(p.align, align);
    at += size;
  }
  p.size = row.size != 0 ? row.size : (at + p.align - 1) / p.align * p.align;
  return p;
}

}  // namespace tovel::store
