#pragma once
// The small pieces the page builders share: English lists as text and as spans, a
// capitalised word, the links of a section in the order the Database numbers them, the
// names of an area's places, and the names of servers and areas.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/codex/enemy.h"
#include "tovel/codex/page.h"
#include "tovel/codex/sources.h"

namespace tovel::codex {

class Codex;
struct CodexItem;

// "a", "a and b", "a, b and c": no comma before "and".
std::string and_list(const std::vector<std::string>& items);
// The spans with ", " and " and " text spans between them.
CodexRow and_span_list(std::vector<CodexSpan> spans);
// The first character upper-cased by its full mapping ("ß" becomes "SS").
std::string capitalised(std::string_view text);
// Every link target of the section's rows and table cells, in order.
std::vector<CodexLink> section_links(const CodexSection& section);

// "Field", "Lake", "F{}" (floors counted from 1).
std::string place_label(std::uint8_t kind, std::uint8_t floor);
// "field", "lake", "floor {}".
std::string place_phrase(std::uint8_t kind, std::uint8_t floor);
// "the field and floors 2-4", "floors 1, 5", "floor 7", "the lake".
std::string places_text(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& places);

// "{} server" with the codex's text of the server, else the fixed name alone.
std::string server_name(const Codex& codex, std::uint8_t server);
// The codex's server text trimmed, else the fixed name.
std::string server_label(const Codex& codex, std::uint8_t server);
// The three words' names joined by spaces; "#{}" for an id no keyword has.
std::string words_area(const Codex& codex, const std::array<std::int32_t, 3>& words);
// A link to the trader of that id (its name), else a text span of the PC's name.
CodexSpan trader_link(const Codex& codex, std::int16_t id);
// The PC name map's name when any of its runs is more than white space, else "a PC".
std::string pc_name(const Codex& codex, std::int16_t id);
// The party member's name (possibly empty); "member {}" past the member list.
std::string member_name(const Codex& codex, std::uint16_t index);
// The codex's name of the root town, else the fixed name.
std::string town_name(const Codex& codex, std::uint8_t town);
// "treasure box" ... "Hulvard statue's second and third"; empty past the six kinds.
std::string_view treasure_kind_name(std::uint8_t kind);
// "physical" ... "recovery"; empty past the seven kinds.
std::string_view skill_kind_name(std::uint8_t kind);
// " (12 SP, magic, area)": the skill's cost and kinds; empty past the skill list.
std::string skill_cost(const Codex& codex, std::uint16_t index);
// "a", "a or b", "a, b or c".
std::string or_list(const std::vector<std::string>& items);
// Links to an item, a skill and an enemy, named by the record or "item {}", "skill {}",
// "enemy {}" when it is missing or unnamed.
CodexSpan item_link(const Codex& codex, const ItemKey& key);
CodexSpan skill_link(const Codex& codex, std::uint16_t index);
CodexSpan enemy_link(const Codex& codex, std::uint16_t index);
// A link to the area the words make on the server, named "{server} {words}".
CodexSpan area_link(const Codex& codex, std::uint8_t server, const std::array<std::int32_t, 3>& words);

// "Earth" ... "Darkness", "Physical attack" ... "Body resistance"; "stat {}" for 14 and
// any code past 16, which name nothing.
std::string stat_name(StatKind kind);

// An enemy's page, its rules in words and numbers; none past the enemy list.
CodexPage enemy_page(const Codex& codex, std::uint16_t index);
// The four rows of how an enemy moves and picks its target.
std::vector<std::string> behaviour_texts(const EnemyBehaviour& behaviour);
// An added effect's row: "Critical hit 5: a 6 in 100 chance its hit does double damage".
std::string added_effect_text(std::uint8_t kind, std::int16_t value);

// A skill's page: "Skill", "Help", "Given by", "Cast by"; none past the skill list.
CodexPage skill_page(const Codex& codex, std::uint16_t index);
// A party member's page; none past the member list.
CodexPage member_page(const Codex& codex, std::uint16_t index);

// An item's page: "Price", "What it does", "Where it comes from", "What takes it".
CodexPage item_page(const Codex& codex, const CodexItem& item);
// The rows of those sections; a key no source or taker names gives none.
std::vector<CodexRow> item_uses(const Codex& codex, const CodexItem& item);
std::vector<CodexRow> item_sources(const Codex& codex, const ItemKey& key);
CodexRow taker_row(const Codex& codex, const ItemTaker& taker);
// A trading PC's page (none with the id: no sections), and the "Random offers" page.
CodexPage trades_page(const Codex& codex, std::int16_t id);
CodexPage random_offers_page(const Codex& codex);
struct AreaDetail;
// The Keywords tab's page of an area: "The area", "Its words", "Enemies", "Treasure".
CodexPage area_page(const Codex& codex, const AreaDetail& area);

}  // namespace tovel::codex
