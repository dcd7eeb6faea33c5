#pragma once
// The fountains' texts and tables, built once per volume for the fountain menus: their
// help entries, the answers, the fountains' names, the pieces each fountain takes by the
// category offered, and the servers' limits.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group
struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

using Bytes = std::vector<std::uint8_t>;

struct FountainTexts {
  std::vector<std::array<Bytes, 3>> help;  // three lines an entry, empty where missing
  Bytes answers;
  std::vector<Bytes> names;
  Bytes green, question_end;  // "#G" and "#W?" around a name in a question
  std::vector<std::vector<std::int16_t>> elements;  // by the category of the piece offered
  std::array<std::uint16_t, 20> limits{};           // all 0 unless the table has exactly 20
  bool operator==(const FountainTexts&) const = default;
};

FountainTexts fountain_texts(const FieldUi& fieldui);
// The same from the process's table store for a volume index.
FountainTexts fountain_texts(std::int32_t volume);

// How many of a category's pieces the fountain of this server and level takes, and where
// an offered piece (category << 16 | index) stands among them; no position: not listed.
struct FountainListing {
  std::int32_t limit = 0;
  std::optional<std::int32_t> position;
  bool operator==(const FountainListing&) const = default;
};
FountainListing fountain_listing(const FountainTexts& texts, std::int32_t server, std::int32_t level,
                                 std::int32_t code);

// What a listed piece turns into: the new index, the sound and the talk record that
// announce it. Weapons and armour answer the area's mode the other way round.
struct FountainOutcome {
  std::int32_t index = 0;
  std::int32_t sound = 0;
  std::int32_t record = 0;
  bool operator==(const FountainOutcome&) const = default;
};
FountainOutcome fountain_outcome(const FountainTexts& texts, std::int32_t category, std::int32_t position,
                                 std::int32_t limit, std::int32_t mode);

// Menu 40 asks whether to offer something, 41 lists the player's equipment, 42 takes the
// piece, asks the fountain's question and hands the outcome to the reward queue.
std::optional<MenuStep> fountain_open_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> fountain_list_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> fountain_offer_update(FieldUiState& state, FieldUiFrame& frame);
void fountain_list_draw(FieldUiState& state, FieldUiFrame& frame);
void fountain_offer_draw(FieldUiState& state, FieldUiFrame& frame);
// The driver's answer to a fountain step: flag 1 the follow-up message once the field is
// released, flag 0 the help of the equipment under the cursor.
std::optional<MenuStep> fountain_reply(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);

// The equipment the fountain may take: the player's bag entries of categories below 10,
// in bag order, packed as item words.
std::vector<std::uint32_t> fountain_equipment(const FieldUiFrame& frame);

// Ids 40 to 42 and the fountain's continuation.
void install_fountain_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
