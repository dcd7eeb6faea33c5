#pragma once
// One line of a block as the script file holds it: "if" and a condition, "set" and a
// setting, or an instruction, its words split at blanks. Header-only, because the fuzz
// build, which links no test-support library, reads lines the same way as the tests and
// the benchmark.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/event/textform.h"

namespace tovel::event::test {

using LineRecord = std::variant<ScriptCondition, ScriptSetting, ScriptInstruction>;

// The words of a line, into a list that is reused from line to line.
inline void split_words(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
}

// Reads a line's words and hands `done` the record it names, or the error text: a
// ScriptCondition, ScriptSetting or ScriptInstruction, or a std::string.
template <typename Done>
decltype(auto) visit_line(std::span<const std::string_view> words, Done&& done) {
  auto hand_over = [&](auto r) -> decltype(auto) {
    if (!r) return done(std::move(r.error()));
    return done(*r);
  };
  if (!words.empty() && words.front() == "if") return hand_over(parse_condition_line(words.subspan(1)));
  if (!words.empty() && words.front() == "set") return hand_over(parse_setting_line(words.subspan(1)));
  return hand_over(parse_instruction_line(words));
}

inline std::expected<LineRecord, std::string> read_line(std::span<const std::string_view> words) {
  return visit_line(words, []<typename Read>(Read read) -> std::expected<LineRecord, std::string> {
    if constexpr (std::is_same_v<Read, std::string>) return std::unexpected(std::move(read));
    else return LineRecord(read);
  });
}

// Appends the record's line, with its "if " or "set " in front.
inline void write_line(const ScriptCondition& c, std::string& out) {
  out += "if ";
  format_condition(c, out);
}
inline void write_line(const ScriptSetting& s, std::string& out) {
  out += "set ";
  format_setting(s, out);
}
inline void write_line(const ScriptInstruction& i, std::string& out) { format_instruction(i, out); }
inline void write_line(const LineRecord& record, std::string& out) {
  std::visit([&](const auto& r) { write_line(r, out); }, record);
}

}  // namespace tovel::event::test
