#pragma once
// The Database's search rules, which the game's console shares for items: a search is
// cut into lower-case tokens once, then every entry's lower-cased name is matched
// against them, by name alone or by name or number.
//
//   auto query = codex::SearchQuery::make("item 10 5");
//   bool shown = codex::item_matches(query, item.key, lowered_name);
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/codex/page.h"

namespace tovel::codex {

struct CodexItem;

struct SearchQuery {
  std::vector<std::string> tokens;  // search_tokens of the whole text
  // The item rule's form: the text trimmed, a leading "item " taken off and trimmed
  // again; its words joined by single spaces, and its own tokens.
  std::string item_words;
  std::vector<std::string> item_tokens;
  bool every_item = false;  // nothing is left after "item "

  static SearchQuery make(std::string_view text);
};

// The name lower-cased by the full mapping, as tokens are.
std::string lowered_name(const GameText& name);

// Every token a substring of the lower-cased name; no tokens match everything.
bool name_matches(const SearchQuery& query, std::string_view lowered);
// The same, a token missing from the name also passing when it reads as a signed 32-bit
// decimal equal to the number (story areas).
bool name_or_number_matches(const SearchQuery& query, std::string_view lowered, std::int32_t number);
// By name, a token missing from it also passing as a signed 16-bit decimal equal to the
// level; a blank name never matches.
bool enemy_matches(const SearchQuery& query, std::string_view lowered, bool blank, std::int16_t level);
// By name; a blank name never matches.
bool skill_matches(const SearchQuery& query, std::string_view lowered, bool blank);
// "{category} {index}" equal to the item's words, else every item token in the name or
// an unsigned decimal equal to the index or the category.
bool item_matches(const SearchQuery& query, const ItemKey& key, std::string_view lowered);
// The console's form: the query and the name worked out on the spot.
bool item_matches(const CodexItem& item, std::string_view search);

}  // namespace tovel::codex
