// The pages of a skill and of a party member.
#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {

namespace {

// Only printed, never computed with: the gift texts of both rules in member_page take their figure
// from here, so they can't disagree.
constexpr std::int32_t kWantedGiftWorth = 50000;


// The names are literals in a static table, so the view stays good after the call. Class 5 gives
// "Veduveduda"; 6 and above give "no class".
std::string_view member_class_name(std::uint8_t class_) {
  static constexpr std::array<std::string_view, 6> kNames = {"Twin Blade", "Blademaster", "Heavy Blade",
                                                             "Heavy Axe",  "Long Arm",    "Veduveduda"};
  return class_ < kNames.size() ? kNames[class_] : "no class";
}

}  // namespace

// The kind is the position in the table, so the empty name at 14 must stay to keep 15 and 16 on
// the two resistances. The result is an owned string because the fallback is built on the spot.
std::string stat_name(StatKind kind) {
  static constexpr std::array<std::string_view, 17> kNames = {
      "Earth",          "Water",           "Fire",           "Wood",          "Thunder",        "Darkness",
      "Physical attack", "Physical defence", "Physical accuracy", "Physical evasion", "Magic attack",
      "Magic defence",  "Magic accuracy",  "Magic evasion",  "",              "Spirit resistance", "Body resistance"};
  // 14 lies inside the table, so the bounds test alone would let it through as a blank name: it
  // gives "stat 14", as 17 gives "stat 17".
  if (kind == 14 || kind >= kNames.size()) return fmt::format("stat {}", kind);
  return std::string(kNames[kind]);
}

// The index is both the skill's place in the list and the id that items and enemies refer to it
// by. One past the list gives an empty page, and a section with nothing to show is left out with
// its heading.
CodexPage skill_page(const Codex& codex, std::uint16_t index) {
  if (index >= codex.skills.size()) return {};
  const CodexSkill& s = codex.skills[index];
  CodexPage page;
  // 1. What it costs and does.
  CodexSection skill{{}, "Skill"};
  skill.blocks.push_back(text_row(fmt::format("{} SP, attack {}, accuracy {}", s.sp_cost, s.attack, s.accuracy)));
  if (!s.kinds.empty()) {
    std::vector<std::string_view> words;
    for (std::uint8_t k : s.kinds) words.push_back(skill_kind_name(k));
    skill.blocks.push_back(text_row(fmt::format("{}", fmt::join(words, ", "))));
  }
  // Elements are named by stat_name, so they share the stats' numbers: element 2 with value 30
  // reads "Fire 30".
  if (!s.elements.empty()) {
    std::vector<std::string> parts;
    for (const auto& [element, value] : s.elements) parts.push_back(fmt::format("{} {}", stat_name(element), value));
    skill.blocks.push_back(text_row(fmt::format("{}", fmt::join(parts, ", "))));
  }
  skill.blocks.push_back(
      text_row(fmt::format("Range {}, area {}{}", s.range, s.area, s.on_party ? ", on the party" : "")));
  page.sections.push_back(std::move(skill));
  // 2. Its help, blank lines kept.
  if (!s.help.empty()) {
    CodexSection help{{}, "Help"};
    // Only the joined text is taken, so the line's colours are dropped; an empty line still adds a
    // row, which keeps the spacing.
    for (const GameText& line : s.help) help.blocks.push_back(text_row(spans_text(line)));
    page.sections.push_back(std::move(help));
  }
  // 3, 4. Who gives and who casts it.
  std::vector<CodexSpan> givers;
  // Teaching and casting are one test, so an item that does both is listed once.
  for (const CodexItem& item : codex.items)
    if (std::ranges::find(item.taught_skills, index) != item.taught_skills.end() || item.cast_skill == index)
      givers.push_back(item_link(codex, item.key));
  if (!givers.empty()) page.sections.push_back({{and_span_list(std::move(givers))}, "Given by"});
  std::vector<CodexSpan> casters;
  // The search stops at the first match, so an enemy is listed once however often its casts repeat
  // the skill.
  for (const CodexEnemy& e : codex.enemies)
    if (std::ranges::find(e.casts, index) != e.casts.end()) casters.push_back(enemy_link(codex, e.index));
  if (!casters.empty()) page.sections.push_back({{and_span_list(std::move(casters))}, "Cast by"});
  return page;
}

// The index is matched as it stands against the item sources and takers, but the gift table's rows
// begin at member 1. An index past the members gives an empty page.
CodexPage member_page(const Codex& codex, std::uint16_t index) {
  if (index >= codex.members.size()) return {};
  const CodexMember& m = codex.members[index];
  CodexPage page;
  // 1. A new game's start.
  CodexSection start{{}, "At a new game's start"};
  start.blocks.push_back(text_row(fmt::format("{}, level {}, {} HP, {} SP", member_class_name(m.class_),
                                               m.start_level, m.start_hp, m.start_sp)));
  if (!m.start_stats.empty()) {
    std::vector<std::string> parts;
    for (const auto& [kind, value] : m.start_stats) parts.push_back(fmt::format("{} {}", stat_name(kind), value));
    start.blocks.push_back(text_row(fmt::format("{}", fmt::join(parts, ", "))));
  }
  page.sections.push_back(std::move(start));
  // 2. Each level.
  CodexSection level{{}, "Each level adds"};
  // The sign is always written: 12 reads "+12" and 0 reads "+0".
  level.blocks.push_back(text_row(fmt::format("{:+} HP, {:+} SP", m.hp_growth, m.sp_growth)));
  if (!m.growth.empty()) {
    std::vector<std::string> parts;
    for (const auto& [kind, value] : m.growth) parts.push_back(fmt::format("{} {:+}", stat_name(kind), value));
    level.blocks.push_back(text_row(fmt::format("{}", fmt::join(parts, ", "))));
  }
  page.sections.push_back(std::move(level));
  // 3. What they wear; ids the item list lacks are left out.
  if (!m.wears.empty()) {
    std::vector<CodexSpan> worn;
    for (const ItemKey& key : m.wears)
      if (codex.item(key)) worn.push_back(item_link(codex, key));
    page.sections.push_back({{and_span_list(std::move(worn))}, "Wears"});
  }
  // 4. One pass over the items for what the member carries, offers and wants.
  std::vector<CodexBlock> carries;
  std::vector<CodexSpan> offered, wanted;
  for (const CodexItem& item : codex.items) {
    if (const auto it = codex.sources.find(item.key); it != codex.sources.end())
      for (const ItemSource& s : it->second) {
        // The member number counts only together with `whose`, which must be 1 here and 0 for an
        // offer. Each matching source adds its own row. The count is shown as a signed byte, so 3
        // reads "3 x" and 255 reads "-1 x".
        if (const auto* n = std::get_if<NewGameSource>(&s); n && n->whose == 1 && n->member == index)
          carries.push_back(CodexRow{{fmt::format("{} x", static_cast<std::int8_t>(n->count)), std::nullopt},
                                     item_link(codex, item.key)});
        if (const auto* o = std::get_if<OfferedSource>(&s); o && o->whose == 0 && o->id == index)
          offered.push_back(item_link(codex, item.key));
      }
    if (const auto it = codex.takers.find(item.key); it != codex.takers.end())
      for (const ItemTaker& t : it->second)
        if (const auto* g = std::get_if<GiftTaker>(&t); g && g->member == index) wanted.push_back(item_link(codex, item.key));
  }
  if (!carries.empty()) page.sections.push_back({std::move(carries), "Carries"});
  if (!offered.empty()) page.sections.push_back({{and_span_list(std::move(offered))}, "Offers in trade"});
  // 7. Gifts: volume 1's rule, or the later volumes' table, whose blank row still matches.
  CodexSection wants{{}, "Wants as a gift"};
  // Asked before the list is moved into its block, since `wanted` can't be relied on afterwards
  // and both rules below still need the answer.
  const bool has_wanted = !wanted.empty();
  if (has_wanted) wants.blocks.push_back(and_span_list(std::move(wanted)));
  // Volumes count from zero, so 0 is volume 1.
  if (codex.volume == 0) {
    if (has_wanted)
      wants.blocks.push_back(text_row(fmt::format(
          "Worth {} to them, the most thanks; any other gift is worth its price at their rate for its kind",
          kWantedGiftWorth)));
  } else {
    const FieldUi* ui = codex.areas.fieldui;
    // The order of the tests matters: the table may be absent, and for member 0 the unsigned
    // `index - 1u` would wrap round to a huge row. Member 1 reads row 0, and a row past the table
    // is not blank. A row with no entries counts as blank, since all_of holds for an empty range.
    const bool blank = ui && index >= 1 && index - 1u < ui->gift_wants.size() &&
                       std::ranges::all_of(ui->gift_wants[index - 1u], [](const ItemEntry& e) {
                         // One field other than zero in one entry is enough to make the row not
                         // blank; all zeros is the same key as the item linked below.
                         return e.e0 == 0 && e.e1 == 0 && e.e2 == 0;
                       });
    // A blank row takes precedence over the general sentence, though items already found as wanted
    // stay listed above it.
    if (blank)
      wants.blocks.push_back(CodexRow{
          {"None chosen: their row of the game's table is blank, and the game's check still matches a blank entry, so ",
           std::nullopt},
          item_link(codex, ItemKey{0, 0, 0}),
          {fmt::format(" counts as wanted (worth {} unless they carry or wear one)", kWantedGiftWorth), std::nullopt}});
    else if (has_wanted)
      wants.blocks.push_back(text_row(fmt::format(
          "A wanted gift is worth {} to them unless it is equipment they already carry or wear; any other gift is "
          "weighed by its price against their best of its kind",
          kWantedGiftWorth)));
  }
  // With no wanted item and no blank row nothing was added, and the heading is dropped too.
  if (!wants.blocks.empty()) page.sections.push_back(std::move(wants));
  return page;
}

}  // namespace tovel::codex
