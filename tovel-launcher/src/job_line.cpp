/*
 * Reads and writes the one-line text messages by which a build job reports. parse_job_line splits
 * off the first word and gives the rest to unescape_line or parse_progress; a line that does not
 * fit exactly yields nullopt, not a partial result. escape_line keeps a message of several lines
 * on one line, and unescape_line reverses it. phase_word and phase_of must keep the same words for
 * the same numbers.
 */
#include "tovel/launcher/job_line.h"

#include <charconv>
#include <vector>

#include <fmt/format.h>

namespace tovel {

namespace {

// Decimal digits with an optional leading "+" (and "-" when signed), nothing else.
template <class T>
std::optional<T> decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A digit must follow the sign, because from_chars would itself take a minus and let "+-5"
  // through.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Stopping short of the end refuses "12x", and a number too large for T is refused through ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    if (negative) v = static_cast<T>(-v);
  }
  return v;
}

std::optional<std::uint8_t> phase_of(std::string_view word) {
  if (word == "files") return 0;
  if (word == "port-data") return 1;
  if (word == "verify") return 2;
  return std::nullopt;
}

std::optional<JobLine> parse_progress(std::string_view rest) {
  std::vector<std::string_view> fields;
  while (true) {
    auto sp = rest.find(' ');
    // Every space splits, so a doubled space makes an empty field and the line fails the count of
    // four.
    fields.push_back(rest.substr(0, sp));
    if (sp == std::string_view::npos) break;
    rest.remove_prefix(sp + 1);
  }
  if (fields.size() != 4) return std::nullopt;
  auto volume = decimal<std::int32_t>(fields[0]);
  auto phase = phase_of(fields[1]);
  auto done = decimal<std::uint64_t>(fields[2]);
  auto total = decimal<std::uint64_t>(fields[3]);
  if (!volume || *volume < 1 || *volume > 4 || !phase || !done || !total) return std::nullopt;
  // "progress 2 verify 30 120" becomes done 30, total 120, volume index 1 and phase 2.
  return job_line::Progress{*done, *total, static_cast<std::uint8_t>(*volume - 1), *phase};
}

}  // namespace

std::string BuildOutcome::debug_text() const {
  switch (kind) {
    case Kind::Done: return "Done";
    case Kind::Cancelled: return "Cancelled";
    case Kind::Failed: break;
  }
  std::string quoted;
  for (char c : message) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return fmt::format("Failed(\"{}\")", quoted);
}

// The backslash is doubled too, so a message that holds a backslash and an "n" is not read back as
// a line feed.
std::string escape_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescape_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, and the whole text is refused, as it is
    // for an unknown escape.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::optional<JobLine> parse_job_line(std::string_view line) {
  // No message text is lost here: escape_line writes a carriage return as a backslash and "r".
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto sp = line.find(' ');
  std::string_view word = line.substr(0, sp);
  // Tells no rest from an empty one: "failed " is a failure with an empty message, while "failed"
  // alone and "done " are refused.
  std::optional<std::string_view> rest;
  if (sp != std::string_view::npos) rest = line.substr(sp + 1);
  if (word == "say" && rest) {
    auto text = unescape_line(*rest);
    if (!text) return std::nullopt;
    return job_line::Say{std::move(*text)};
  }
  if (word == "done" && !rest) return job_line::Finished{BuildOutcome::done()};
  if (word == "cancelled" && !rest) return job_line::Finished{BuildOutcome::cancelled()};
  if (word == "failed" && rest) {
    auto text = unescape_line(*rest);
    if (!text) return std::nullopt;
    return job_line::Finished{BuildOutcome::failed(std::move(*text))};
  }
  if (word == "progress" && rest) return parse_progress(*rest);
  return std::nullopt;
}

std::string_view phase_word(std::uint8_t phase) {
  switch (phase) {
    case 0: return "files";
    case 1: return "port-data";
    // Any number above 1 gives "verify", not just 2.
    default: return "verify";
  }
}

}  // namespace tovel
