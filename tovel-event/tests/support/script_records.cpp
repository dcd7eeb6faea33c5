/*
 * Walks every condition kind, setting id and instruction type in number order, fills each record's
 * words from a small table picked by seed, number and position, and prints the records as named
 * lines, so that one seed gives the same output each time.
 */
#include "script_records.h"

#include <array>

namespace tovel::event::test {
namespace {

constexpr std::array<std::uint16_t, 11> kEdgeWords = {0x8000, 0xFFFF, 0, 0x7FFF, 1, 2, 3, 7, 16, 500, 0x1234};

// Words from `count` on keep the zeros the record came with.
template <typename Record>
Record seeded(Record r, std::size_t count, std::uint32_t seed, std::uint16_t id) {
  for (std::size_t j = 0; j < count; ++j) r.words[j] = seeded_word(seed + id, j);
  return r;
}

std::string line_name(const LineRecord& record) {
  if (const auto* c = std::get_if<ScriptCondition>(&record)) return "if_" + std::string(condition_keyword(c->kind));
  if (const auto* s = std::get_if<ScriptSetting>(&record)) return "set_" + std::string(setting_keyword(s->id));
  return std::string(instruction_keyword(std::get<ScriptInstruction>(record).type));
}

}  // namespace

// The step of 3 shares no factor with the table's 11 entries, so eleven positions in a row meet
// every word; seed 0 starts 0x8000, 0x7FFF, 3, 500, 0xFFFF.
std::uint16_t seeded_word(std::uint32_t seed, std::size_t j) {
  return kEdgeWords[(seed + 3 * j) % kEdgeWords.size()];
}

std::vector<LineRecord> seeded_records(std::uint32_t seed) {
  std::vector<LineRecord> records;
  for (std::uint16_t k = 0; k < kConditionKinds; ++k)
    records.push_back(seeded(ScriptCondition{k, {}}, *condition_word_count(k), seed, k));
  for (std::uint16_t s = 0; s < kSettingIds; ++s)
    records.push_back(seeded(ScriptSetting{s, {}}, *setting_word_count(s), seed, s));
  for (std::uint16_t t = 0; t < kInstructionTypes; ++t)
    records.push_back(seeded(ScriptInstruction{t, {}}, *instruction_word_count(t), seed, t));
  return records;
}

std::vector<ScriptLine> canonical_lines(std::uint32_t seed) {
  std::vector<ScriptLine> lines;
  for (const auto& r : seeded_records(seed)) {
    ScriptLine line{line_name(r), {}};
    write_line(r, line.text);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tovel::event::test
