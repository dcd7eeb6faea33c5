// English lists, place names and the names of servers and areas, shared by the pages.
#include "tovel/codex/lists.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/text.h"
#include "tovel/data/utf8.h"

namespace tovel::codex {

// There is no comma before "and": three items read "a, b and c", two "a and b", one stands alone,
// and none gives an empty string.
std::string and_list(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// The spans are taken by value so that each can be moved into the row with its link intact; the
// separators between them carry no link.
CodexRow and_span_list(std::vector<CodexSpan> spans) {
  CodexRow row;
  if (spans.empty()) return row;
  // Three spans need two separators, so five places. The empty case has to return first, as 2 * 0
  // - 1 would wrap to a huge unsigned size.
  row.reserve(2 * spans.size() - 1);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) row.push_back({i + 1 == spans.size() ? " and " : ", ", std::nullopt});
    row.push_back(std::move(spans[i]));
  }
  return row;
}

std::string capitalised(std::string_view text) {
  if (text.empty()) return {};
  std::size_t length = 0;
  // Decoding gives the whole first character and its length in bytes, so a letter of several bytes
  // is replaced whole and the rest is copied unchanged from just after it.
  const char32_t first = utf8::decode_at(text, 0, length);
  std::string out;
  text::append_upper(first, out);
  out.append(text.substr(length));
  return out;
}

// Links keep the order of the blocks and their spans, and a target named twice is returned twice.
std::vector<CodexLink> section_links(const CodexSection& section) {
  std::vector<CodexLink> out;
  const auto take = [&out](const CodexSpan& span) {
    if (span.target) out.push_back(*span.target);
  };
  for (const CodexBlock& block : section.blocks) {
    if (const auto* row = std::get_if<CodexRow>(&block)) {
      std::ranges::for_each(*row, take);
    } else {
      // Whatever is not a row is taken to be a table: std::get throws on another alternative, so a
      // new kind of block needs its own branch here.
      for (const CodexTableRow& r : std::get<CodexTable>(block).rows) std::ranges::for_each(r.cells, take);
    }
  }
  return out;
}

// Kinds other than 0 and 1 count as floors. Floors are stored from 0 and shown from 1, so floor 0
// is "F1".
std::string place_label(std::uint8_t kind, std::uint8_t floor) {
  if (kind == 0) return "Field";
  if (kind == 1) return "Lake";
  return fmt::format("F{}", floor + 1);
}

std::string place_phrase(std::uint8_t kind, std::uint8_t floor) {
  if (kind == 0) return "field";
  if (kind == 1) return "lake";
  return fmt::format("floor {}", floor + 1);
}

// A field hides the lake: field, lake and stored floors 0, 1, 2 and 4 give "the field and floors
// 1-3, 5". No places give an empty string.
std::string places_text(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& places) {
  // 1. One lead: the field when there is one, else the lake.
  std::string lead;
  if (std::ranges::any_of(places, [](const auto& p) { return p.first == 0; })) lead = "the field";
  else if (std::ranges::any_of(places, [](const auto& p) { return p.first == 1; })) lead = "the lake";
  // 2. The floors as ranges of consecutive numbers.
  std::vector<int> floors;
  for (const auto& [kind, floor] : places)
    if (kind == 2) floors.push_back(floor + 1);
  // Sorting has to come first: std::unique drops only neighbouring duplicates, and the range
  // search below compares each floor with the next.
  std::ranges::sort(floors);
  floors.erase(std::unique(floors.begin(), floors.end()), floors.end());
  std::vector<std::string> ranges;
  // Each pass stretches j to the end of a run and then resumes after it. For 1, 2, 3, 5 the first
  // run ends at 3 and gives "1-3"; the second gives "5".
  for (std::size_t i = 0; i < floors.size();) {
    std::size_t j = i;
    while (j + 1 < floors.size() && floors[j + 1] == floors[j] + 1) ++j;
    ranges.push_back(i == j ? fmt::format("{}", floors[i]) : fmt::format("{}-{}", floors[i], floors[j]));
    i = j + 1;
  }
  std::string floor_text;
  // The singular depends on the number of distinct floors, not of ranges: 1-3 is one range but
  // still reads "floors".
  if (floors.size() == 1) floor_text = fmt::format("floor {}", floors[0]);
  else if (!floors.empty()) floor_text = fmt::format("floors {}", fmt::join(ranges, ", "));
  // 3.
  if (!lead.empty() && !floor_text.empty()) return fmt::format("{} and {}", lead, floor_text);
  return lead.empty() ? floor_text : lead;
}

// The word "server" is added only to names from the codex; the fallback text is returned as it
// stands. server_label does the same without the added word.
std::string server_name(const Codex& codex, std::uint8_t server) {
  if (server < codex.server_names.size())
    return fmt::format("{} server", trimmed_text(spans_text(codex.server_names[server])));
  return std::string(server_text(server));
}

std::string server_label(const Codex& codex, std::uint8_t server) {
  if (server < codex.server_names.size()) return trimmed_text(spans_text(codex.server_names[server]));
  return std::string(server_text(server));
}

std::string words_area(const Codex& codex, const std::array<std::int32_t, 3>& words) {
  std::array<std::string, 3> names;
  for (std::size_t p = 0; p < 3; ++p) {
    const CodexKeyword* k = codex.areas.keyword(words[p]);
    // A keyword that is not found shows as its number, such as "#12", so the area still has three
    // parts.
    names[p] = k ? spans_text(k->name) : fmt::format("#{}", words[p]);
  }
  return fmt::format("{} {} {}", names[0], names[1], names[2]);
}

// The link is made from the key even when no item is found; only the text falls back, also for an
// item whose name is empty. skill_link and enemy_link do the same with an index.
CodexSpan item_link(const Codex& codex, const ItemKey& key) {
  const CodexItem* item = codex.item(key);
  std::string text = item ? spans_text(item->name) : std::string{};
  if (text.empty()) text = fmt::format("item {}", key.text());
  return {std::move(text), CodexLink{ItemLink{key}}};
}

CodexSpan skill_link(const Codex& codex, std::uint16_t index) {
  std::string text = index < codex.skills.size() ? spans_text(codex.skills[index].name) : std::string{};
  if (text.empty()) text = fmt::format("skill {}", index);
  return {std::move(text), CodexLink{SkillLink{index}}};
}

CodexSpan enemy_link(const Codex& codex, std::uint16_t index) {
  std::string text = index < codex.enemies.size() ? spans_text(codex.enemies[index].name) : std::string{};
  if (text.empty()) text = fmt::format("enemy {}", index);
  return {std::move(text), CodexLink{EnemyLink{index}}};
}

CodexSpan trader_link(const Codex& codex, std::int16_t id) {
  // The sign is tested before the cast, which would turn -1 into trader 65535. Negative ids, and
  // ids with no trader, end as a PC's name without a link.
  if (id >= 0)
    if (const Trader* t = codex.trader(static_cast<std::uint16_t>(id)))
      return {spans_text(t->name), CodexLink{TraderLink{t->id}}};
  return {pc_name(codex, id), std::nullopt};
}

std::string pc_name(const Codex& codex, std::int16_t id) {
  const auto it = codex.pc_names.find(id);
  // A missing entry and a blank name both read "a PC", so the caller never gets an empty name from
  // a blank record.
  if (it == codex.pc_names.end() || spans_blank(it->second)) return "a PC";
  return spans_text(it->second);
}

std::string member_name(const Codex& codex, std::uint16_t index) {
  if (index >= codex.members.size()) return fmt::format("member {}", index);
  return spans_text(codex.members[index].name);
}

std::string town_name(const Codex& codex, std::uint8_t town) {
  if (town < codex.town_names.size()) return spans_text(codex.town_names[town]);
  return std::string(root_town_text(town));
}

std::string_view treasure_kind_name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 6> kKinds = {
      "treasure box",   "trapped treasure box", "set-off trap box", "item on the ground",
      "Hulvard statue", "Hulvard statue's second and third"};
  return kind < kKinds.size() ? kKinds[kind] : "";
}

std::string_view skill_kind_name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 7> kKinds = {"physical",    "magic",   "around the user", "area",
                                                             "strengthens", "weakens", "recovery"};
  return kind < kKinds.size() ? kKinds[kind] : "";
}

std::string skill_cost(const Codex& codex, std::uint16_t index) {
  if (index >= codex.skills.size()) return {};
  const CodexSkill& s = codex.skills[index];
  // The leading space lets the cost follow a skill's name directly, as in " (12 SP, physical,
  // area)" for kinds 0 and 3.
  std::string out = fmt::format(" ({} SP", s.sp_cost);
  for (std::uint8_t k : s.kinds) {
    out += ", ";
    out += skill_kind_name(k);
  }
  return out + ")";
}

// This follows and_list but for the last joining word, so a change to the separators belongs in
// both.
std::string or_list(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

CodexSpan area_link(const Codex& codex, std::uint8_t server, const std::array<std::int32_t, 3>& words) {
  // The link holds unsigned words, and brace initialisation refuses an implicit narrowing, hence
  // the casts; the text below looks the words up in their signed form.
  AreaLink link{server, {static_cast<std::uint32_t>(words[0]), static_cast<std::uint32_t>(words[1]),
                         static_cast<std::uint32_t>(words[2])}};
  return {fmt::format("{} {}", server_label(codex, server), words_area(codex, words)), CodexLink{link}};
}

}  // namespace tovel::codex
