/*
 * Converts event scripts between UTF-8 text and records whose strings hold Shift-JIS bytes. For
 * reading, parse first scans the whole text for unclosed quotes, then pulls one tokenised line at
 * a time through a Cursor shared by the event, body and record readers; the first failure stops
 * the read and comes back with its line number. For writing, print_event emits the same grammar in
 * the order the readers demand. The functions quote and unquote are a pair: bytes with no faithful
 * character become hex escapes, so strings survive a round trip. Fields within condition, setting
 * and instruction lines are left to the textform functions.
 */
#include "tovel/event/text.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "tovel/data/sjis.h"
#include "tovel/data/utf8.h"
#include "tovel/event/textform.h"

namespace tovel::event {
namespace text {
namespace {

constexpr std::string_view kExpectedEvent = "expected event NUMBER [label=\"...\"]";

// The blanks that end a token: ASCII's and the rest of Unicode's white space.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The gap from 0xA0 to 0xDF matters: 0xA1 to 0xDF are single-byte codes, which quote handles in a
// branch of its own.
bool is_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Two digits are written even for small values, so 0x0A gives "\x0a". With one digit, a hex digit
// following in the text would be read as part of the escape.
void put_escape(std::uint8_t b, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the characters after "\x": two hex digits, one, or "+" and one.
std::optional<std::uint8_t> escaped_byte(std::string_view taken) {
  // "+5" gives 5, since the sign is dropped and one digit remains. A lone "+" keeps its sign and
  // fails as a digit, and so does "++".
  if (taken.size() == 2 && taken[0] == '+') taken.remove_prefix(1);
  if (taken.empty() || taken.size() > 2) return std::nullopt;
  int v = 0;
  for (const char c : taken) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  return static_cast<std::uint8_t>(v);
}

TextError error_at(std::string message, const Line* line) { return {std::move(message), line ? line->number : 0}; }

// The word must stand alone: "end" closes a section, but "end x" does not match and goes on to the
// caller's other cases.
bool is_single(const Line& line, std::string_view word) { return line.tokens.size() == 1 && line.tokens[0] == word; }

// The text's lines, numbered from 1, without their line feed and a carriage return
// before it.
class Lines {
 public:
  struct Text {
    std::uint32_t number;
    std::string_view text;
  };
  explicit Lines(std::string_view utf8) : rest_(utf8) {}
  std::optional<Text> next() {
    // A line feed at the very end starts no further line: "a\n" gives one line, while "a\n\n"
    // gives "a" and an empty one.
    if (at_ >= rest_.size()) return std::nullopt;
    std::size_t end = rest_.find('\n', at_);
    const std::size_t after = end == std::string_view::npos ? rest_.size() : end + 1;
    if (end == std::string_view::npos) end = rest_.size();
    std::string_view line = rest_.substr(at_, end - at_);
    at_ = after;
    // One carriage return goes here. Any others stay in the line, where tokens_of treats them as
    // blanks.
    if (line.ends_with('\r')) line.remove_suffix(1);
    return Text{++number_, line};
  }

 private:
  std::string_view rest_;
  std::size_t at_ = 0;
  std::uint32_t number_ = 0;
};

// A line's tokens into `tokens`: blanks end a token, `#` ends the line outside a quoted
// run, a quoted run keeps blanks, `#` and escaped quotes. False when the line ends inside
// a quoted run.
bool tokens_of(std::string_view line, std::vector<std::string_view>& tokens) {
  // What each byte can do to a token: most bytes only extend it.
  enum : std::uint8_t { kPlain, kBlank, kComment, kQuote, kWide };
  // Built at compile time. Bytes from 0x80 up get a class of their own because white space such as
  // U+3000 can be recognised only once the whole character is decoded.
  static constexpr auto kClass = [] {
    std::array<std::uint8_t, 256> c{};
    for (int b = 0x09; b <= 0x0D; ++b) c[b] = kBlank;
    c[' '] = kBlank;
    c['#'] = kComment;
    c['"'] = kQuote;
    for (int b = 0x80; b < 0x100; ++b) c[b] = kWide;
    return c;
  }();
  const auto class_at = [&](std::size_t i) { return kClass[static_cast<std::uint8_t>(line[i])]; };
  tokens.clear();
  std::size_t token = std::string_view::npos;  // where the open token began
  // Does nothing while a token is already open, which is how label="a b" stays one token: the
  // quoted run joins the plain bytes before it.
  auto open = [&](std::size_t at) {
    if (token == std::string_view::npos) token = at;
  };
  // Does nothing when no token is open, so runs of blanks and blanks at the start of a line yield
  // no empty tokens.
  auto close = [&](std::size_t at) {
    if (token != std::string_view::npos) tokens.push_back(line.substr(token, at - token));
    token = std::string_view::npos;
  };
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    switch (class_at(i)) {
      case kPlain:
        open(i);
        do ++i;
        while (i < n && class_at(i) == kPlain);
        break;
      case kBlank:
        close(i);
        ++i;
        break;
      case kComment:
        // A comment needs no blank before it: "end#x" gives the token "end".
        close(i);
        return true;
      case kQuote:
        // A quoted run: to the next quote that no backslash takes. The bytes of a
        // multi-byte character are never a quote or a backslash.
        open(i);
        // At a backslash, the increment in the check below lands on the escaped byte and the
        // loop's own increment steps past it. In "a\"b" the middle quote is therefore skipped and
        // the last one ends the run.
        for (++i;; ++i) {
          while (i < n && line[i] != '"' && line[i] != '\\') ++i;
          if (i >= n) return false;
          if (line[i] == '"') break;
          if (++i >= n) return false;
        }
        // The token stays open after the closing quote, so bytes that follow without a blank
        // belong to it: "a"b is one token, which unquote then refuses.
        ++i;
        break;
      default: {
        std::size_t length;
        if (is_space(utf8::decode_at(line, i, length))) close(i);
        else open(i);
        // Steps over the whole character, so its later bytes are never classified by themselves.
        i += length;
      }
    }
  }
  close(n);
  return true;
}

// The lines that hold tokens, one at a time and cut as they are reached, so the tokens of
// a whole file are never held at once; a step that needs a line past the last gets none
// and reports line 0. A line stays valid until the next one is taken.
class Cursor {
 public:
  explicit Cursor(std::string_view utf8) : lines_(utf8) {}
  // Cuts a line only if none is waiting, so repeated calls give the same line. Blank and comment
  // lines are passed over but still counted, which keeps the numbers in errors true to the text.
  const Line* peek() {
    while (!loaded_) {
      const auto text = lines_.next();
      if (!text) return nullptr;
      // The first pass found every line's quotes closed.
      tokens_of(text->text, tokens_);
      if (tokens_.empty()) continue;
      line_ = {text->number, tokens_};
      loaded_ = true;
    }
    return &line_;
  }
  const Line* next() {
    const Line* line = peek();
    // Only the flag is cleared. The line and its tokens stay in place until the following peek or
    // next overwrites them, so callers must finish with the returned pointer before moving on.
    loaded_ = false;
    return line;
  }

 private:
  Lines lines_;
  std::vector<std::string_view> tokens_;
  Line line_;
  bool loaded_ = false;
};

using Step = std::expected<void, TextError>;

// Reads up to and including "end". Within a block the order is settings, conditions, instructions;
// what the block already holds decides whether the next line may still come.
Step parse_body(Cursor& cursor, ScriptEvent& event) {
  while (true) {
    const Line* line = cursor.next();
    if (!line) return std::unexpected(error_at("no end", nullptr));
    const auto tokens = line->tokens;
    const std::string_view first = tokens[0];
    if (is_single(*line, "end")) return {};
    if (first == "block") {
      if (tokens.size() >= 3) return std::unexpected(error_at("block takes at most its index", line));
      if (tokens.size() == 2) {
        const auto n = parse_script_int(tokens[1]);
        if (!n) return std::unexpected(error_at(fmt::format("bad block index {}", tokens[1]), line));
        // The index is optional but must match the position: "block 2" after a single block fails
        // as "block 2 is block 1". The negative test comes first because the cast would turn -1
        // into a huge number.
        if (*n < 0 || static_cast<std::uint64_t>(*n) != event.blocks.size())
          return std::unexpected(error_at(fmt::format("block {} is block {}", *n, event.blocks.size()), line));
      }
      event.blocks.emplace_back();
      continue;
    }
    // Looked up anew for each line, because adding a block can move the earlier ones in memory.
    // Null means no block has begun, and then an "if" belongs to the event itself.
    ScriptBlock* block = event.blocks.empty() ? nullptr : &event.blocks.back();
    if (first == "if") {
      if (block && !block->instructions.empty())
        return std::unexpected(error_at("if after an instruction", line));
      auto condition = parse_condition_line(tokens.subspan(1));
      if (!condition) return std::unexpected(error_at(std::move(condition.error()), line));
      (block ? block->conditions : event.conditions).push_back(*condition);
      continue;
    }
    if (!block) return std::unexpected(error_at(fmt::format("{} before the first block", first), line));
    if (first == "set") {
      if (!block->conditions.empty() || !block->instructions.empty())
        return std::unexpected(error_at("set after if or an instruction", line));
      auto setting = parse_setting_line(tokens.subspan(1));
      if (!setting) return std::unexpected(error_at(std::move(setting.error()), line));
      block->settings.push_back(*setting);
      continue;
    }
    // Takes all the tokens, unlike the two calls above, because the first one is itself the
    // instruction's keyword.
    auto instruction = parse_instruction_line(tokens);
    if (!instruction) return std::unexpected(error_at(std::move(instruction.error()), line));
    block->instructions.push_back(*instruction);
  }
}

// One record line: index, then mode=, name= and up to three quoted lines in any order.
std::expected<ScriptMessage, std::string> parse_record(std::span<const std::string_view> tokens, std::size_t index) {
  // The index is a check on position, not stored: it must equal the number of records read before
  // this one in the section.
  const auto given = parse_script_int(tokens[0]);
  if (!given) return std::unexpected(fmt::format("expected a record index, got {}", tokens[0]));
  if (*given < 0 || static_cast<std::uint64_t>(*given) != index)
    return std::unexpected(fmt::format("record {} is record {}", *given, index));
  ScriptMessage record;
  bool has_mode = false;
  for (const std::string_view token : tokens.subspan(1)) {
    if (token.starts_with("mode=")) {
      const std::string_view value = token.substr(5);
      const auto mode = parse_script_int(value);
      if (!mode) return std::unexpected(fmt::format("bad mode {}", value));
      // The range spans both signed and unsigned 32-bit values. Negative ones wrap on the cast
      // below, so mode=-1 is stored as 4294967295.
      if (*mode > 4294967295LL) return std::unexpected(std::string("number too large to fit in target type"));
      if (*mode < -2147483648LL) return std::unexpected(std::string("number too small to fit in target type"));
      record.mode = static_cast<std::uint32_t>(*mode);
      has_mode = true;
    } else if (token.starts_with("name=")) {
      // The test is on whether a name was given, not on its length, so name="" counts as given and
      // is kept apart from no name at all.
      if (record.name || !record.lines.empty())
        return std::unexpected(std::string("name= comes once, before the lines"));
      auto name = unquote(token.substr(5));
      if (!name) return std::unexpected(std::move(name.error()));
      record.name = std::move(*name);
    } else if (token.starts_with('"')) {
      if (record.lines.size() == 3) return std::unexpected(std::string("at most three lines"));
      auto text = unquote(token);
      if (!text) return std::unexpected(std::move(text.error()));
      record.lines.push_back(std::move(*text));
    } else {
      return std::unexpected(fmt::format("unexpected {}", token));
    }
  }
  if (!has_mode) return std::unexpected(std::string("missing mode="));
  return record;
}

// The list must be empty on entry, since its size serves as the expected index of the next record;
// parse_event picks a section only when that holds.
Step parse_messages(Cursor& cursor, std::vector<ScriptMessage>& records) {
  while (true) {
    const Line* line = cursor.next();
    if (!line) return std::unexpected(error_at("no end", nullptr));
    if (is_single(*line, "end")) return {};
    auto record = parse_record(line->tokens, records.size());
    if (!record) return std::unexpected(error_at(std::move(record.error()), line));
    records.push_back(std::move(*record));
  }
}

std::expected<ScriptEvent, TextError> parse_event(Cursor& cursor) {
  ScriptEvent event;
  // Not checked for null: parse calls this only after peek has found a line.
  const Line* header = cursor.next();
  const auto tokens = header->tokens;
  if (tokens.size() < 2 || tokens.size() > 3 || tokens[0] != "event")
    return std::unexpected(error_at(std::string(kExpectedEvent), header));
  const auto number = parse_script_int(tokens[1]);
  if (!number || *number < 0 || *number > 65535)
    return std::unexpected(error_at(fmt::format("bad event number {}", tokens[1]), header));
  event.number = static_cast<std::uint16_t>(*number);
  if (tokens.size() == 3) {
    if (!tokens[2].starts_with("label="))
      return std::unexpected(error_at(fmt::format("unexpected {}", tokens[2]), header));
    auto label = unquote(tokens[2].substr(6));
    if (!label) return std::unexpected(error_at(std::move(label.error()), header));
    // The label is decoded into the event's own string before the next line is taken, which would
    // overwrite the header's tokens.
    event.label = std::move(*label);
  }
  const Line* open = cursor.next();
  if (!open || !is_single(*open, "open")) return std::unexpected(error_at("expected open", open));
  if (auto body = parse_body(cursor, event); !body) return std::unexpected(std::move(body.error()));
  // Each section once while its list is empty; an empty section may come again.
  while (const Line* line = cursor.peek()) {
    std::vector<ScriptMessage>* records = nullptr;
    if (is_single(*line, "messages") && event.messages.empty()) records = &event.messages;
    else if (is_single(*line, "parody") && event.parody.empty()) records = &event.parody;
    // The line is only peeked at, so one that opens no section stays for parse to read as the next
    // event's header. A second "messages" after a filled one therefore fails there as a bad
    // header.
    if (!records) break;
    cursor.next();
    if (auto section = parse_messages(cursor, *records); !section) return std::unexpected(std::move(section.error()));
  }
  return event;
}

void print_records(std::string_view title, const std::vector<ScriptMessage>& records, std::string& out) {
  // Printing no section at all for an empty list loses nothing, as parse_event leaves the list
  // empty when the section is absent.
  if (records.empty()) return;
  out += title;
  out += '\n';
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ScriptMessage& r = records[i];
    // Modes up to 9 are decimal and the rest hexadecimal, so 10 prints as 0xa; parse_script_int
    // reads both forms.
    if (r.mode <= 9) fmt::format_to(std::back_inserter(out), "  {} mode={}", i, r.mode);
    else fmt::format_to(std::back_inserter(out), "  {} mode=0x{:x}", i, r.mode);
    if (r.name) {
      out += " name=";
      quote(*r.name, out);
    }
    for (const std::string& line : r.lines) {
      out += ' ';
      quote(line, out);
    }
    out += '\n';
  }
  out += "end\n";
}

}  // namespace

// The tokens and line spans are views: the tokens point into the given text, which must outlive
// the result. Lines without tokens are left out.
std::expected<Lexed, TextError> lex(std::string_view utf8) {
  Lexed out;
  struct Extent {
    std::uint32_t number;
    std::size_t first, count;
  };
  // Positions are kept instead of spans because the token vector may still reallocate while it
  // grows. The spans are made once the last token is in.
  std::vector<Extent> extents;
  Lines lines(utf8);
  std::vector<std::string_view> tokens;
  while (const auto line = lines.next()) {
    if (!tokens_of(line->text, tokens)) return std::unexpected(TextError{"unterminated string", line->number});
    if (tokens.empty()) continue;
    extents.push_back({line->number, out.tokens.size(), tokens.size()});
    out.tokens.insert(out.tokens.end(), tokens.begin(), tokens.end());
  }
  out.lines.reserve(extents.size());
  for (const Extent& e : extents)
    out.lines.push_back({e.number, std::span<const std::string_view>(out.tokens).subspan(e.first, e.count)});
  return out;
}

std::expected<std::vector<ScriptEvent>, TextError> parse(std::string_view utf8) {
  // Every line is cut into tokens before anything is read, so an unterminated string is
  // the error wherever it stands; the reading then cuts each line again as it goes.
  {
    Lines lines(utf8);
    std::vector<std::string_view> tokens;
    while (const auto line = lines.next())
      if (!tokens_of(line->text, tokens)) return std::unexpected(TextError{"unterminated string", line->number});
  }
  Cursor cursor(utf8);
  std::vector<ScriptEvent> events;
  // Text holding only blanks and comments gives an empty list, not an error.
  while (cursor.peek()) {
    auto event = parse_event(cursor);
    if (!event) return std::unexpected(std::move(event.error()));
    events.push_back(std::move(*event));
  }
  return events;
}

// Turns a quoted token into raw bytes: escapes give their byte, other characters their Shift-JIS
// code. The size test refuses a lone quote, which would otherwise count as both its first and last
// character.
std::expected<std::string, std::string> unquote(std::string_view token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"')
    return std::unexpected(fmt::format("not a quoted string: {}", token));
  const std::string_view inner = token.substr(1, token.size() - 2);
  std::string bytes;
  bytes.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size();) {
    const auto c = static_cast<std::uint8_t>(inner[i]);
    if (c == '\\') {
      if (i + 1 >= inner.size()) return std::unexpected(std::string("bad escape \\"));
      const char e = inner[i + 1];
      if (e == '"' || e == '\\') {
        bytes += e;
        i += 2;
      } else if (e == 'x') {
        // Two characters are taken whatever they are, so "\xAZ" names both.
        std::size_t at = i + 2;
        // Counts characters, not bytes, so a multi-byte character is taken whole and the error
        // message stays valid UTF-8. At the end of the string a single digit is enough: "\x4"
        // gives 0x04.
        for (int k = 0; k < 2 && at < inner.size(); ++k) {
          std::size_t length;
          utf8::decode_at(inner, at, length);
          at += length;
        }
        const std::string_view taken = inner.substr(i + 2, at - (i + 2));
        const auto byte = escaped_byte(taken);
        if (!byte) return std::unexpected(fmt::format("bad escape \\x{}", taken));
        bytes += static_cast<char>(*byte);
        i = at;
      } else {
        std::size_t length;
        utf8::decode_at(inner, i + 1, length);
        return std::unexpected(fmt::format("bad escape \\{}", inner.substr(i + 1, length)));
      }
      continue;
    }
    if (c >= 0x20 && c <= 0x7E) {
      bytes += static_cast<char>(c);
      ++i;
      continue;
    }
    // The loader hands over checked UTF-8 only; a byte that starts no well-formed
    // sequence reads as U+FFFD, which has no code.
    std::size_t length;
    const char32_t cp = utf8::decode_at(inner, i, length);
    const auto code = sjis::whatwg_encode(cp);
    if (!code) {
      std::string shown;
      utf8::append(cp, shown);
      return std::unexpected(fmt::format("{} has no Shift-JIS code", shown));
    }
    // Two-byte codes go high byte first: U+3042 has the code 0x82A0 and adds 0x82, then 0xA0.
    if (*code >= 0x100) bytes += static_cast<char>(*code >> 8);
    bytes += static_cast<char>(*code & 0xFF);
    i += length;
  }
  return bytes;
}

// The character for these bytes, given only if it encodes back to exactly them. Nothing comes back
// for control characters, so quote escapes them and a line feed in a string cannot split the
// printed line.
std::optional<char32_t> sjis_char(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > 2) return std::nullopt;
  const sjis::Decoded d = sjis::whatwg_decode_next(bytes);
  // A pair in which only the first byte was consumed is not one character, so it is refused.
  if (!d.character || d.used != bytes.size()) return std::nullopt;
  const char32_t c = *d.character;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
  const std::uint16_t code = bytes.size() == 1 ? bytes[0] : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  // Several Shift-JIS codes can share a character. 0x8790 decodes to U+2252, which encodes as
  // 0x81E0, so it is refused here and quote writes \x87\x90 to keep the original bytes.
  if (sjis::whatwg_encode(c) != code) return std::nullopt;
  return c;
}

// Walks the bytes by Shift-JIS character. Pairing matters because a second byte can equal a
// backslash: 0x95 0x5C is one character, and its 0x5C must not be escaped by itself.
void quote(std::string_view text, std::string& out) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t b = bytes[i];
    if (b == 0x22 || b == 0x5C) {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
      ++i;
    } else if (is_lead(b) && i + 1 < bytes.size()) {
      // Both bytes go together either way, so a lead byte never swallows the quote of a
      // later character differently on reading.
      if (const auto c = sjis_char(bytes.subspan(i, 2))) {
        utf8::append(*c, out);
      } else {
        put_escape(b, out);
        put_escape(bytes[i + 1], out);
      }
      i += 2;
    } else if (b >= 0xA1 && b <= 0xDF) {
      if (const auto c = sjis_char(bytes.subspan(i, 1))) utf8::append(*c, out);
      else put_escape(b, out);
      ++i;
    } else {
      // What is left has no character of its own here: control bytes, 0x7F, 0x80, 0xA0, 0xFD to
      // 0xFF, and a lead byte with nothing after it.
      put_escape(b, out);
      ++i;
    }
  }
  out += '"';
}

// The label is printed even when empty, and blocks are numbered from 0 as parse_body checks.
// Settings, conditions and instructions must keep this order, or the text would not read back.
std::string print_event(const ScriptEvent& event) {
  std::string out;
  fmt::format_to(std::back_inserter(out), "event {} label=", event.number);
  quote(event.label, out);
  out += "\nopen\n";
  for (const ScriptCondition& c : event.conditions) {
    out += "  if ";
    format_condition(c, out);
    out += '\n';
  }
  for (std::size_t i = 0; i < event.blocks.size(); ++i) {
    const ScriptBlock& block = event.blocks[i];
    fmt::format_to(std::back_inserter(out), "block {}\n", i);
    for (const ScriptSetting& s : block.settings) {
      out += "  set ";
      format_setting(s, out);
      out += '\n';
    }
    for (const ScriptCondition& c : block.conditions) {
      out += "  if ";
      format_condition(c, out);
      out += '\n';
    }
    for (const ScriptInstruction& in : block.instructions) {
      out += "  ";
      format_instruction(in, out);
      out += '\n';
    }
  }
  out += "end\n";
  print_records("messages", event.messages, out);
  print_records("parody", event.parody, out);
  return out;
}

}  // namespace text

std::string write_script_text(std::string_view title, std::string_view serial, std::span<const ScriptEvent> events) {
  // The leading "#" makes this line a comment to parse. The title and serial must hold no line
  // feed, or the rest would be read as script.
  std::string out = fmt::format("# {} {}: the event scripts and messages, read from the disc by tovel-build.\n", title,
                                serial);
  for (const ScriptEvent& event : events) out += text::print_event(event);
  return out;
}

}  // namespace tovel::event
