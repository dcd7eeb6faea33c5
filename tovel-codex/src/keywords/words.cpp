// The console's gate command from an area's words, and the words from what follows it.
#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "tovel/codex/keywords.h"

namespace tovel::codex {

namespace {

// Writes an area's three words as a gate command, and finds three word ids in the text that
// follows one. gate_command prefers names and falls back to ids when a name does not single out
// its word; gate_words takes both forms, trying three numbers first and then the ways of cutting
// the tokens into three names. Both compare trimmed names with ASCII case ignored, which keeps the
// test for a shared name in step with the lookup.
bool same_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    return lower(x) == lower(y);
  });
}

bool is_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

// The tokens are views into the text, so they last only as long as its characters. Leading,
// trailing and repeated spaces give no empty tokens.
std::vector<std::string_view> gate_tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The whole token must be a number that fits 32 bits: "12" and "+12" give 12, while "12a", a lone
// "+" and "3000000000" give nothing. The plus is taken off first because from_chars does not
// accept one.
std::optional<std::int32_t> whole_number(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc{} || end != token.data() + token.size() || token.empty() || token.front() == '+')
    return std::nullopt;
  return v;
}

// The keywords of one position with their trimmed names, in list order.
struct PositionNames {
  std::vector<std::pair<std::string, std::int32_t>> names;
  // Stays 0 for a position without names, which makes every run too long for it.
  std::size_t longest = 0;  // in bytes
};

}  // namespace

std::string gate_command(const AreaDetail& area, const std::vector<CodexKeyword>& keywords) {
  std::array<std::string, 3> names;
  for (std::size_t p = 0; p < 3; ++p) {
    names[p] = keyword_name(keywords, area.words[p]);
    const CodexKeyword* own = nullptr;
    for (const CodexKeyword& k : keywords)
      if (k.id == area.words[p]) {
        own = &k;
        break;
      }
    // Without a keyword record there is no position to compare names in, so the text from
    // keyword_name stays.
    if (!own) continue;
    std::size_t sharing = 0;
    for (const CodexKeyword& k : keywords)
      if (k.position == own->position && same_ascii_case(trimmed_text(spans_text(k.name)), names[p])) ++sharing;
    // With a shared name gate_words would take the first in the list, which may be another word.
    // All three then go as ids, since it reads numbers as ids only when all three are numbers.
    if (sharing > 1) return fmt::format("gate {} {} {}", area.words[0], area.words[1], area.words[2]);
  }
  return fmt::format("gate {} {} {}", names[0], names[1], names[2]);
}

std::optional<std::array<std::int32_t, 3>> gate_words(const std::vector<CodexKeyword>& keywords,
                                                      std::string_view text) {
  const std::vector<std::string_view> tokens = gate_tokens(text);
  if (tokens.size() < 3) return std::nullopt;

  // 1. Three numbers are ids and nothing else.
  if (tokens.size() == 3) {
    std::array<std::optional<std::int32_t>, 3> ids = {whole_number(tokens[0]), whole_number(tokens[1]),
                                                      whole_number(tokens[2])};
    if (ids[0] && ids[1] && ids[2]) {
      for (std::size_t p = 0; p < 3; ++p) {
        // The first keyword with the id decides: an unknown id, or one whose position is not its
        // place in the command, ends the search without trying names.
        const auto first = std::ranges::find(keywords, *ids[p], &CodexKeyword::id);
        if (first == keywords.end() || first->position != p) return std::nullopt;
      }
      return std::array<std::int32_t, 3>{*ids[0], *ids[1], *ids[2]};
    }
  }

  // 2. Names: every cut into three runs, the first cut that names a word at each
  //    position winning. A run longer than the position's longest name matches nothing,
  //    so a long pasted text stops early.
  std::array<PositionNames, 3> by_position;
  for (const CodexKeyword& k : keywords) {
    PositionNames& p = by_position[std::min<std::size_t>(k.position, 2)];
    std::string name = trimmed_text(spans_text(k.name));
    p.longest = std::max(p.longest, name.size());
    p.names.emplace_back(std::move(name), k.id);
  }
  // Joins the tokens with single spaces, so wider gaps in the typed text do not matter. When
  // several names equal the run, the first in list order gives the id.
  const auto match = [&](std::size_t position, std::size_t from, std::size_t to) -> std::optional<std::int32_t> {
    std::string run;
    for (std::size_t i = from; i < to; ++i) {
      if (i > from) run += ' ';
      run += tokens[i];
      if (run.size() > by_position[position].longest) return std::nullopt;
    }
    for (const auto& [name, id] : by_position[position].names)
      if (same_ascii_case(name, run)) return id;
    return std::nullopt;
  };
  const std::size_t n = tokens.size();
  // The length match would build, worked out without building it: tokens of 3 and 4 bytes give 1 +
  // 3 + 4 = 8. The run must hold at least one token, as the subtraction is unsigned.
  const auto too_long = [&](std::size_t position, std::size_t from, std::size_t to) {
    std::size_t length = to - from - 1;
    for (std::size_t i = from; i < to; ++i) length += tokens[i].size();
    return length > by_position[position].longest;
  };
  // The bounds leave a token for each later run: four tokens are cut 1-1-2, 1-2-1 and 2-1-1, in
  // that order.
  for (std::size_t first = 1; first + 2 <= n; ++first) {
    if (too_long(0, 0, first)) break;  // every longer first run is too long as well
    const auto a = match(0, 0, first);
    if (!a) continue;
    for (std::size_t second = first + 1; second + 1 <= n; ++second) {
      if (too_long(1, first, second)) break;
      const auto b = match(1, first, second);
      if (!b) continue;
      // The last run takes every token left, and match itself refuses it when too long. A failure
      // here moves on to a longer second run, then to a longer first one.
      if (const auto c = match(2, second, n)) return std::array<std::int32_t, 3>{*a, *b, *c};
    }
  }
  return std::nullopt;
}

}  // namespace tovel::codex
