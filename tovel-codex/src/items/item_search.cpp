// The item rule of a search, shared by the Database's item list and the game's console.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"
#include "tovel/codex/text.h"

namespace tovel::codex {

// Decides whether one item answers a typed search. A leading "item" is dropped and empty text
// matches everything; the item's whole key text matches at once, and otherwise every token must be
// part of the lower-cased name or equal the key's index or category number.
bool item_matches(const CodexItem& item, std::string_view text) {
  std::string rest = trimmed_text(text);
  // Trimming first leaves "item   " as the bare word, which still drops.
  if (rest == "item" || rest.starts_with("item ")) rest = trimmed_text(std::string_view(rest).substr(4));
  if (rest.empty()) return true;
  const std::vector<std::string> tokens = search_tokens(rest);
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < rest.size();) {
    const std::size_t start = rest.find_first_not_of(" \t\n\r\f\v", i);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(rest.find_first_of(" \t\n\r\f\v", start), rest.size());
    words.push_back(std::string_view(rest).substr(start, end - start));
    i = end;
  }
  // The words are joined by single spaces first, so extra white space inside a typed key does not
  // stop it matching.
  if (fmt::format("{}", fmt::join(words, " ")) == item.key.text()) return true;
  const std::string name = text::lower_case(spans_text(item.name));
  const auto number_is = [](std::string_view token, std::uint32_t value) {
    std::uint32_t n = 0;
    // The token must be a number to its end: "012" equals 12, while "12a" stops early and an
    // overflowing one gives an error.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), n);
    return error == std::errc{} && end == token.data() + token.size() && n == value;
  };
  for (const std::string& token : tokens)
    if (name.find(token) == std::string::npos && !number_is(token, item.key.index) &&
        !number_is(token, item.key.category()))
      return false;
  return true;
}

}  // namespace tovel::codex
