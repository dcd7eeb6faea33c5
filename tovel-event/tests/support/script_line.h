#pragma once
// One line of a block as the script file holds it: "if" and a condition, "set" and a
// setting, or an instruction, its words split at blanks. Header-only, because the fuzz
// build, which links no test-support library, reads lines the same way as the tests and
// the benchmark.
#include <expected>
#include <span>
#include <string>
#include <string_view>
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

inline std::expected<LineRecord, std::string> read_line(std::span<const std::string_view> words) {
  // The record goes straight into the answer rather than through a variant of its own.
  auto as_record = [](auto r) {
    std::expected<LineRecord, std::string> line;
    if (r) line->template emplace<typename decltype(r)::value_type>(*r);
    else line = std::unexpected(std::move(r.error()));
    return line;
  };
  if (!words.empty() && words.front() == "if") return as_record(parse_condition_line(words.subspan(1)));
  if (!words.empty() && words.front() == "set") return as_record(parse_setting_line(words.subspan(1)));
  return as_record(parse_instruction_line(words));
}

// Appends the record's line, with its "if " or "set " in front.
inline void write_line(const LineRecord& record, std::string& out) {
  if (const auto* c = std::get_if<ScriptCondition>(&record)) {
    out += "if ";
    format_condition(*c, out);
  } else if (const auto* s = std::get_if<ScriptSetting>(&record)) {
    out += "set ";
    format_setting(*s, out);
  } else {
    format_instruction(std::get<ScriptInstruction>(record), out);
  }
}

}  // namespace tovel::event::test
