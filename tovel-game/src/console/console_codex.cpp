// The console's codex commands: a jump through the gate by three keywords, and the ids
// the "item" command takes, by name, by category or by "CAT ID".
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/keywords.h"
#include "tovel/codex/lists.h"
#include "tovel/codex/search.h"
#include "tovel/game/session_console.h"

namespace tovel {
namespace {

constexpr std::size_t kMostListed = 40;

// The number must use up the whole word: "12a" gives nullopt. from_chars takes a '-' but no '+',
// and an empty word is an error.
std::optional<std::int64_t> number(std::string_view word) {
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return n;
}

// The console lays a line out in two columns where it finds a double blank. Padding to 17 plus one
// blank leaves such a gap after any command shorter than 17 characters.
std::string item_line(const codex::CodexItem& item) {
  return fmt::format("{:<17} {} ({} GP)", codex::item_command(item.key), codex::console_text(item.name), item.price);
}

std::string one_item(const codex::Codex& codex, std::string_view text, std::int64_t cat, std::int64_t id) {
  const std::string_view title = Volume::from_index(codex.volume).title();
  // The ranges are checked before the casts; without that an id of 65536 would wrap to 0 and show
  // another item.
  const auto key = cat >= 0 && cat <= 15 && id >= 0 && id <= 0xFFFF
                       ? codex::ItemKey::of_category(static_cast<std::uint32_t>(cat), static_cast<std::uint16_t>(id))
                       : std::nullopt;
  const codex::CodexItem* item = key ? codex.item(*key) : nullptr;
  if (!item) return fmt::format("no item {} in {}", text, title);
  std::vector<std::string> lines{item_line(*item)};
  // Blocks that are not rows are passed over. The two blanks in front of a row give it an empty
  // first column, so where the window has room for two columns its text lines up under the item's
  // name.
  for (const codex::CodexSection& section : codex::item_page(codex, *item).sections)
    for (const codex::CodexBlock& block : section.blocks)
      if (const auto* row = std::get_if<codex::CodexRow>(&block))
        lines.push_back(fmt::format("  {}", codex::ascii_text(codex::row_text(*row))));
  return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string categories(const codex::Codex& codex) {
  std::vector<std::string> lines;
  for (std::uint8_t cat = 0; cat < 16; ++cat) {
    // The key is used without a test, so of_category() has to know each category from 0 to 15 with
    // id 0.
    const auto key = codex::ItemKey::of_category(cat, 0);
    std::size_t rows = 0;
    for (const codex::CodexItem& item : codex.items)
      if (item.key.group == key->group && item.key.table == key->table) ++rows;
    // A category has at most two digits, so the padding leaves the double blank that splits the
    // line into columns.
    lines.push_back(fmt::format("items {:<11} {} ({} rows)", cat, codex::item_table_name(key->group, key->table), rows));
  }
  lines.emplace_back("items TEXT  the items whose name has TEXT; item CAT ID [N] gives one");
  return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace

// Answers with a text in every case. The codex, the server and the jump are each optional in the
// target, but without tables or three usable keywords no jump is made.
std::string console_gate(const ConsoleTarget& target, std::string_view text) {
  const codex::Codex* codex = target.codex ? target.codex() : nullptr;
  if (!codex) return "gate: no tables";
  const auto words = codex::gate_words(codex->areas.keywords, text);
  if (!words) return "gate A B C: three keywords, A B C in order (the launcher's Database lists them)";
  // The words and the server's name are folded to what the console's font draws, as the
  // item lines are.
  std::string answer = fmt::format("to {}", codex::ascii_text(codex::words_area(*codex, *words)));
  if (target.server) answer += fmt::format(" on the {}", codex::ascii_text(codex::server_name(*codex, *target.server)));
  // Called last, when the answer has already been built from the tables.
  if (target.go_to_area) target.go_to_area(*words);
  return answer;
}

// The form of the text decides: none lists the categories, two numbers show one item, a single
// number from 0 to 15 lists that category, and anything else is searched for in the names.
std::string console_items(const codex::Codex* codex, std::string_view text) {
  if (!codex) return "items: no tables";
  const std::vector<std::string_view> words = session_console_words(text);
  if (words.empty()) return categories(*codex);
  // Two words that are not both numbers, such as "long sword", go on to the name search.
  if (words.size() == 2) {
    const auto cat = number(words[0]), id = number(words[1]);
    if (cat && id) return one_item(*codex, text, *cat, *id);
  }
  // A single number outside 0 to 15, such as "20", leaves category empty and is searched for as a
  // name.
  const auto whole = words.size() == 1 ? number(words[0]) : std::nullopt;
  const auto category = whole && *whole >= 0 && *whole <= 15 ? codex::ItemKey::of_category(static_cast<std::uint32_t>(*whole), 0)
                                                            : std::nullopt;
  std::vector<const codex::CodexItem*> found;
  // A category listing shows its items whatever their names, matching the row counts of
  // categories(). The name search leaves out those for which spans_blank() holds.
  for (const codex::CodexItem& item : codex->items) {
    if (category ? item.key.group == category->group && item.key.table == category->table
                 : !codex::spans_blank(item.name) && codex::item_matches(item, text))
      found.push_back(&item);
  }
  const std::string_view title = Volume::from_index(codex->volume).title();
  if (found.empty()) return fmt::format("no item named like {} in {}", text, title);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < found.size() && i < kMostListed; ++i) lines.push_back(item_line(*found[i]));
  // The rest is counted, not dropped silently: 45 matches give 40 lines and "... 5 more".
  if (found.size() > kMostListed)
    lines.push_back(fmt::format("... {} more: a longer TEXT narrows it", found.size() - kMostListed));
  return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace tovel
