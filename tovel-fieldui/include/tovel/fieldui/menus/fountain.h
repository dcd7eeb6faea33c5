#pragma once
// The fountains' texts and tables, built once per volume for the fountain menus: their
// help entries, the answers, the fountains' names, the pieces each fountain takes by the
// category offered, and the servers' limits.
#include <array>
#include <cstdint>
#include <vector>

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group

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

}  // namespace tovel::fieldui
