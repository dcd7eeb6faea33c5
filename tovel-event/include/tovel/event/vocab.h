#pragma once
// The whole vocabulary of the event scripts, one descriptor table per record family: the
// 169 instruction types, the 40 condition kinds and the 10 settings, each with its keyword
// and its field keys in word order. The bytecode decoder takes its word counts from these
// rows and the text form its keywords and keys, so the two can never disagree.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovel::event {

inline constexpr std::size_t kInstructionTypes = 169;
inline constexpr std::size_t kConditionKinds = 40;
inline constexpr std::size_t kSettingIds = 10;
inline constexpr std::size_t kMaxInstructionWords = 8;
inline constexpr std::size_t kMaxConditionWords = 6;

// The key of a field that holds a comparison rather than a plain word.
inline constexpr std::string_view kComparisonKey = "comp";

// A record's field keys in word order: the i-th key names the i-th word.
struct FieldKeys {
  std::array<std::string_view, kMaxInstructionWords> names{};
  std::uint8_t count = 0;
  constexpr std::span<const std::string_view> view() const { return {names.data(), count}; }
};

struct InstructionRow {
  std::uint16_t type = 0;
  std::string_view keyword;
  FieldKeys keys;
};

// A condition kind. A setting is the row of condition kind id + 1.
struct ConditionRow {
  std::uint16_t kind = 0;
  std::string_view keyword;
  std::uint8_t words = 0;
  FieldKeys keys;
};

// The tables themselves, indexed by type, kind and setting id.
std::span<const InstructionRow> instruction_rows();
std::span<const ConditionRow> condition_rows();
std::span<const ConditionRow> setting_rows();

// The field keys of a record; empty for a type, kind or id that does not exist.
std::span<const std::string_view> instruction_fields(std::uint16_t type);
std::span<const std::string_view> condition_fields(std::uint16_t kind);
std::span<const std::string_view> setting_fields(std::uint16_t id);

// Word counts; nothing for a type, kind or id that does not exist.
std::optional<std::size_t> instruction_word_count(std::uint16_t type);
std::optional<std::size_t> condition_word_count(std::uint16_t kind);
std::optional<std::size_t> setting_word_count(std::uint16_t id);

// Keyword lookups: the whole word, byte for byte and case-sensitive, or nothing.
std::optional<std::uint16_t> instruction_type_by_keyword(std::string_view word);
std::optional<std::uint16_t> condition_kind_by_keyword(std::string_view word);
std::optional<std::uint16_t> setting_id_by_keyword(std::string_view word);

// The keyword of a type, kind or id that exists (anything else is a broken invariant).
std::string_view instruction_keyword(std::uint16_t type);
std::string_view condition_keyword(std::uint16_t kind);
std::string_view setting_keyword(std::uint16_t id);

}  // namespace tovel::event
