#pragma once
// The text form of conditions, settings and instructions in the script file: a keyword,
// then one `key=value` word per field. Values are signed 16-bit numbers in decimal or
// after "0x" in hexadecimal, a `comp` field also "eq", "ge" or "le"; every key is
// required. Reading a line and writing the record back gives the line's canonical form:
// keys in table order, one blank between words, values in decimal.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "tovel/event/script.h"

namespace tovel::event {

// A number of the script file: an optional leading "-", then "0x" and hexadecimal digits
// (which may carry one sign of their own) or decimal digits. Nothing for anything else or
// for a value, or a negation, beyond signed 64 bits. Every caller checks its own range.
std::optional<std::int64_t> parse_script_int(std::string_view text);

// "eq", "ge", "le", or a number in -32768..32767 read as a comparison word.
std::optional<Comparison> parse_comparison(std::string_view text);

// Append a word in signed decimal (0xFFFF is -1), or a comparison as "eq", "ge", "le" or
// its number.
void write_word(std::uint16_t word, std::string& out);
void write_comparison(Comparison c, std::string& out);

struct FieldPair {
  std::string_view key;
  std::string_view value;
};

// The line's (key, value) pairs as the field readers ask for them.
class FieldLookup {
 public:
  explicit FieldLookup(std::span<const FieldPair> pairs) : pairs_(pairs) {}
  // A copy of the value text of the first pair with this key, byte for byte.
  std::optional<std::string> get(std::string_view key) const;
  // The same value text as a view into the line, for the field readers of this library.
  std::optional<std::string_view> find(std::string_view key) const;

 private:
  std::span<const FieldPair> pairs_;
};

// Reading the fields of a record of a known type, kind or id: the first key of the list
// that is missing or holds a bad value gives the record's keyword, ": missing " or ": bad
// value " and the key (and value text).
std::expected<ScriptCondition, std::string> parse_condition_fields(std::uint16_t kind, const FieldLookup& fields);
std::expected<ScriptSetting, std::string> parse_setting_fields(std::uint16_t id, const FieldLookup& fields);
std::expected<ScriptInstruction, std::string> parse_instruction_fields(std::uint16_t type,
                                                                       const FieldLookup& fields);

// Appending " key=value" for every field in key order to a buffer that holds the keyword.
void write_condition_fields(const ScriptCondition& c, std::string& out);
void write_setting_fields(const ScriptSetting& s, std::string& out);
void write_instruction_fields(const ScriptInstruction& i, std::string& out);

// The whole text of a record: its keyword, then its fields.
void format_condition(const ScriptCondition& c, std::string& out);
void format_setting(const ScriptSetting& s, std::string& out);
void format_instruction(const ScriptInstruction& i, std::string& out);

// The script file's steps for one line, handed its words: the words after "if", after
// "set", or an instruction line's words, the first being the keyword. Each looks the
// keyword up, splits the other words at their first "=", refuses words without one, keys
// the record does not have and keys given twice, then reads the fields.
std::expected<ScriptCondition, std::string> parse_condition_line(std::span<const std::string_view> words);
std::expected<ScriptSetting, std::string> parse_setting_line(std::span<const std::string_view> words);
std::expected<ScriptInstruction, std::string> parse_instruction_line(std::span<const std::string_view> words);

}  // namespace tovel::event

namespace tovel::event::detail {

// A record's text goes out in one piece: width and alignment asked of it are ignored.
template <typename Record, void (*Write)(const Record&, std::string&)>
struct WholeTextFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class Ctx>
  auto format(const Record& r, Ctx& ctx) const {
    std::string text;
    Write(r, text);
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};

}  // namespace tovel::event::detail

template <>
struct fmt::formatter<tovel::event::ScriptCondition>
    : tovel::event::detail::WholeTextFormatter<tovel::event::ScriptCondition, tovel::event::format_condition> {};

template <>
struct fmt::formatter<tovel::event::ScriptSetting>
    : tovel::event::detail::WholeTextFormatter<tovel::event::ScriptSetting, tovel::event::format_setting> {};

template <>
struct fmt::formatter<tovel::event::ScriptInstruction>
    : tovel::event::detail::WholeTextFormatter<tovel::event::ScriptInstruction, tovel::event::format_instruction> {};
