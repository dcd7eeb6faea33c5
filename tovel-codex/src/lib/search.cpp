/*
 * Decides which records a typed search finds. SearchQuery::make splits the text once, and the
 * match functions then test each record's name, lowered beforehand with lowered_name, against
 * those tokens. Every token has to fit, either as a substring of the name or, for some kinds of
 * record, as a number equal to one of its own. Items use a second set of tokens, taken after a
 * leading "item" is removed.
 */
#include "tovel/codex/search.h"

#include <charconv>
#include <limits>
#include <optional>

#include "tovel/codex/codex.h"
#include "tovel/codex/text.h"

namespace tovel::codex {

namespace {

// A whole token as a decimal of the type's range: an optional sign (unsigned: none),
// then digits only.
template <class Number>
std::optional<Number> search_number(std::string_view token) {
  if (token.empty()) return std::nullopt;
  if (token.front() == '+') {
    // from_chars accepts a minus for signed types but never a plus, so the plus is stripped by
    // hand. The second sign check keeps "+-5" from being read as -5.
    if constexpr (!std::numeric_limits<Number>::is_signed) return std::nullopt;
    token.remove_prefix(1);
    if (token.empty() || token.front() == '-' || token.front() == '+') return std::nullopt;
  }
  Number value{};
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Trailing characters ("12a") and values past the type's range both give no number, so nothing
  // is cut short or wrapped.
  if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// Runs of white space become one space, so uneven spacing can't stop item_matches from finding the
// words equal to a key's text.
std::string search_words(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text::is_ascii_space(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !text::is_ascii_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

SearchQuery SearchQuery::make(std::string_view text) {
  SearchQuery q;
  q.tokens = search_tokens(text);
  std::string rest = trimmed_text(text);
  // "item" followed only by white space trims down to the bare word, and still means
  // every item.
  if (rest == "item" || rest.starts_with("item ")) rest = trimmed_text(std::string_view(rest).substr(4));
  // An empty search also counts as asking for every item.
  q.every_item = rest.empty();
  q.item_words = search_words(rest);
  q.item_tokens = search_tokens(rest);
  return q;
}

std::string lowered_name(const GameText& name) {
  // The runs are kept joined: the name is lowered in one pass, with no copy.
  return text::lower_case(name.flat());
}

bool name_matches(const SearchQuery& query, std::string_view lowered) {
  // With no tokens the loop never runs and any name matches.
  for (const std::string& token : query.tokens)
    if (lowered.find(token) == std::string_view::npos) return false;
  return true;
}

bool name_or_number_matches(const SearchQuery& query, std::string_view lowered, std::int32_t number) {
  for (const std::string& token : query.tokens) {
    if (lowered.find(token) != std::string_view::npos) continue;
    // An empty optional is unequal to any number, so a token that isn't a number fails here too.
    if (search_number<std::int32_t>(token) != number) return false;
  }
  return true;
}

bool enemy_matches(const SearchQuery& query, std::string_view lowered, bool blank, std::int16_t level) {
  if (blank) return false;
  for (const std::string& token : query.tokens) {
    if (lowered.find(token) != std::string_view::npos) continue;
    // Parsed as 16 bits: "70000" is no level, rather than 4464.
    if (search_number<std::int16_t>(token) != level) return false;
  }
  return true;
}

bool skill_matches(const SearchQuery& query, std::string_view lowered, bool blank) {
  return !blank && name_matches(query, lowered);
}

bool item_matches(const SearchQuery& query, const ItemKey& key, std::string_view lowered) {
  if (query.every_item) return true;
  if (query.item_words == key.text()) return true;
  // Tokens are tested separately: "2 15" fits an item of category 2 and index 15, in either order.
  for (const std::string& token : query.item_tokens) {
    if (lowered.find(token) != std::string_view::npos) continue;
    const auto number = search_number<std::uint32_t>(token);
    if (!number || (*number != key.index && *number != key.category())) return false;
  }
  return true;
}

// Builds the query anew each call; to test many items, make it once and use the other overload.
bool item_matches(const CodexItem& item, std::string_view search) {
  return item_matches(SearchQuery::make(search), item.key, lowered_name(item.name));
}

}  // namespace tovel::codex
