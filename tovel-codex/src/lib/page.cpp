// Game texts read into coloured runs, flattened for the pages, the search and the
// console; item keys and the fixed names of tables, servers and towns.
#include "tovel/codex/page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "tovel/codex/text.h"
#include "tovel/data/fatal.h"
#include "tovel/data/utf8.h"

namespace tovel::codex {

namespace {

// The symbol a "%" escape stands for; none appends nothing.
std::string_view percent_symbol(char32_t c) {
  switch (c) {
    case '#': return "#";
    case '%': return "%";
    case '0': return "Δ";
    case '1': return "Λ";
    case '2': return "Σ";
    case '3': return "Ω";
    case '4': return "Θ";
    case '5': return "○";
    case '6': return "△";
    case '7': return "□";
    case '8': return "×";
    case '9': return "★";
    case 'B': return "⊘";
    case 'D': return "‘";
    case 'E': return "®";
    case 'F':
    case 'G': return " ";
    default: return {};
  }
}

std::uint8_t escape_colour(char32_t c) {
  switch (c) {
    case 'R': return 0;
    case 'G': return 1;
    case 'B': return 2;
    case 'Y': return 3;
    default: return kDefaultColour;
  }
}

// The console's font has ASCII only: the few symbols the names use get a look-alike.
char console_char(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  switch (c) {
    case U'×':
    case U'⊘': return 'x';
    case U'‘':
    case U'’': return '\'';
    case U'“':
    case U'”': return '"';
    case U'…': return '.';
    case U'○': return 'o';
    case U'★': return '*';
    default: return '?';
  }
}

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// A run's end as four bytes, low first; the colour byte after them is left alone.
void put_end(char* at, std::size_t end) {
  if (end > std::numeric_limits<std::uint32_t>::max()) fatal("a game text past 4 GiB");
  for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(end >> (8 * k) & 0xFF);
}

bool marked_byte(unsigned char b) { return b >= 0x80 || b == '#' || b == '%'; }

// The first byte from `from` on that is an escape or part of a character past ASCII; the
// text's size when there is none. Eight bytes are looked at a time: plain text is most of
// every table.
std::size_t next_marked(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    const std::uint64_t hash = w ^ (kOnes * '#');
    const std::uint64_t percent = w ^ (kOnes * '%');
    // A zero byte of `hash` or `percent` is a match; the first one is always seen.
    if ((((hash - kOnes) & ~hash) | ((percent - kOnes) & ~percent) | w) & kHigh) break;
  }
  for (; i < text.size(); ++i)
    if (marked_byte(static_cast<unsigned char>(text[i]))) return i;
  return text.size();
}

constexpr std::array<std::string_view, 16> kTableNames = {
    "Twin Blade", "Blademaster", "Heavy Blade", "Heavy Axe",   "Long Arm", "Veduveduda", "Head armour", "Body armour",
    "Hand armour", "Leg armour", "Recovery",   "Scrolls",     "Books",    "Tools",      "Treasure",    "Key items"};
constexpr std::array<std::uint8_t, 3> kGroupTables = {6, 4, 6};
constexpr std::array<std::uint8_t, 3> kGroupFirstCategory = {0, 6, 10};

}  // namespace

GameText GameText::parse(std::string_view text) {
  GameText out;
  std::size_t i = next_marked(text, 0);
  // Most texts are plain ASCII with no escape: one run as it is.
  if (i == text.size()) {
    out.bytes_ = std::string(text);  // made whole: an assign goes the general way
    out.size_ = text.size();
    return out;
  }
  // A few runs' ends beside the text, so a name with colours is one block.
  out.bytes_.reserve(text.size() + 4 * kEndBytes);
  // The text is appended as it is read and the runs' ends gathered apart (a name's few
  // fit in the string's own room), then placed after the text.
  std::string ends;
  std::size_t runs = 0;
  std::uint8_t last = kDefaultColour;
  std::uint8_t colour = kDefaultColour;
  const auto add = [&](std::string_view piece, std::uint8_t c) {
    if (piece.empty()) return;
    out.bytes_.append(piece);
    if (runs == 0 || last != c) {
      ends.append(kEndBytes, static_cast<char>(c));
      ++runs;
      last = c;
    }
    put_end(ends.data() + ends.size() - kEndBytes, out.bytes_.size());
  };
  // Characters kept as they are gather into one pending piece, added when something
  // else comes: most of a name is plain text.
  std::size_t pending = 0;
  const auto flush = [&](std::size_t end) { add(text.substr(pending, end - pending), colour); };
  const auto finish = [&] {
    out.size_ = out.bytes_.size();
    // One run of the default colour keeps no end.
    if (runs > 1 || last != kDefaultColour) out.bytes_.append(ends);
  };
  // An escape and the letter after it are ASCII nearly always, read without decoding.
  const auto decode = [&text](std::size_t at, std::size_t& length) -> char32_t {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      length = 1;
      return byte;
    }
    return utf8::decode_at(text, at, length);
  };
  std::string mapped;
  for (; i < text.size(); i = next_marked(text, i)) {
    std::size_t length = 1;
    const char32_t c = decode(i, length);
    if (c == '#' || c == '%') {
      flush(i);
      i += length;
      if (i >= text.size()) {  // a lone escape at the end stands for nothing
        finish();
        return out;
      }
      const char32_t next = decode(i, length);
      i += length;
      pending = i;
      if (c == '#') {
        if (next == '0' || next == '1') {
          add(next == '0' ? "Coryl" : "Player", colour);
        } else {
          colour = escape_colour(next);
        }
      } else {
        add(percent_symbol(next), colour);
      }
      continue;
    }
    mapped.clear();
    if (c == 0x3000) {
      mapped = " ";
    } else if (c >= 0xFF01 && c <= 0xFF5E) {
      mapped.push_back(static_cast<char>(c - 0xFEE0));
    } else if (c >= 0xF0000) {
      mapped = "_";  // a Shift-JIS code with no Unicode form
    } else if (c == 0xFFFD) {
      utf8::append(c, mapped);  // an ill-formed byte is replaced, not copied
    } else {
      i += length;  // kept as it is
      continue;
    }
    flush(i);
    add(mapped, colour);
    i += length;
    pending = i;
  }
  flush(text.size());
  finish();
  return out;
}

std::size_t GameText::run_count() const {
  if (bytes_.size() == size_) return size_ == 0 ? 0 : 1;
  return (bytes_.size() - size_) / kEndBytes;
}

std::size_t GameText::run_end(std::size_t i) const {
  if (bytes_.size() == size_) return size_;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes_.data() + size_ + i * kEndBytes);
  return std::size_t{at[0]} | std::size_t{at[1]} << 8 | std::size_t{at[2]} << 16 | std::size_t{at[3]} << 24;
}

std::uint8_t GameText::run_colour(std::size_t i) const {
  if (bytes_.size() == size_) return kDefaultColour;
  return static_cast<std::uint8_t>(bytes_[size_ + i * kEndBytes + 4]);
}

TextRun GameText::run(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : run_end(i - 1);
  return {flat().substr(begin, run_end(i) - begin), run_colour(i)};
}

void GameText::add_end(std::size_t end, std::uint8_t colour) {
  bytes_.append(kEndBytes, static_cast<char>(colour));
  put_end(bytes_.data() + bytes_.size() - kEndBytes, end);
}

void GameText::push(std::string_view text, std::uint8_t colour) {
  if (text.empty()) return;
  const std::size_t runs = run_count();
  const bool ends_kept = bytes_.size() > size_;
  if (runs > 0 && run_colour(runs - 1) == colour) {
    bytes_.insert(size_, text);
    size_ += text.size();
    if (ends_kept) {
      // The last run grows: its end moves on by the text's length.
      bytes_.resize(bytes_.size() - kEndBytes);
      add_end(size_, colour);
    }
    return;
  }
  // One default run kept no end; a second run needs the first one's.
  if (runs == 1 && !ends_kept) add_end(size_, kDefaultColour);
  bytes_.insert(size_, text);
  size_ += text.size();
  if (runs == 0 && colour == kDefaultColour) return;
  add_end(size_, colour);
}

std::string spans_text(const GameText& text) { return std::string(text.flat()); }

std::string trimmed_text(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(text, i, length);
    if (!text::is_white_space(c)) {
      if (begin == text.size()) begin = i;
      end = i + length;
    }
    i += length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

bool spans_blank(const GameText& text) {
  // A text read from the tables never splits a character between runs: the joined text
  // is read whole.
  const std::string_view flat = text.flat();
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t length = 1;
    if (!text::is_white_space(utf8::decode_at(flat, i, length))) return false;
    i += length;
  }
  return true;
}

std::string console_text(const GameText& text) { return ascii_text(spans_text(text)); }

std::string ascii_text(std::string_view flat) {
  std::string out;
  out.reserve(flat.size());
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t length = 1;
    out.push_back(console_char(utf8::decode_at(flat, i, length)));
    i += length;
  }
  return out;
}

std::vector<std::string> search_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string token;
  bool last_digit = false;
  std::string lowered;
  const auto finish = [&] {
    if (!token.empty()) tokens.push_back(std::move(token));
    token.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(text, i, length);
    i += length;
    if (text::is_white_space(c)) {
      finish();
      continue;
    }
    lowered.clear();
    text::append_lower(c, lowered);
    // A lower-case mapping may give several characters; each meets the digit rule.
    for (std::size_t j = 0; j < lowered.size();) {
      std::size_t l = 1;
      const char32_t m = utf8::decode_at(lowered, j, l);
      const bool digit = ascii_digit(m);
      if (!token.empty() && digit != last_digit) finish();
      token.append(lowered, j, l);
      last_digit = digit;
      j += l;
    }
  }
  finish();
  return tokens;
}

std::uint8_t ItemKey::category(std::uint8_t group, std::uint8_t table) {
  if (group >= kGroupTables.size() || table >= kGroupTables[group]) return 0;
  return static_cast<std::uint8_t>(kGroupFirstCategory[group] + table);
}

std::optional<ItemKey> ItemKey::of_category(std::uint32_t category, std::uint16_t index) {
  if (category > 15) return std::nullopt;
  const auto c = static_cast<std::uint8_t>(category);
  if (c < 6) return ItemKey{0, c, index};
  if (c < 10) return ItemKey{1, static_cast<std::uint8_t>(c - 6), index};
  return ItemKey{2, static_cast<std::uint8_t>(c - 10), index};
}

CodexSpan text_span(std::string text) { return {std::move(text), std::nullopt}; }
CodexRow text_row(std::string text) { return CodexRow{text_span(std::move(text))}; }

std::string ItemKey::text() const { return fmt::format("{} {}", category(), index); }

std::string item_command(const ItemKey& key) { return fmt::format("item {}", key.text()); }

std::string_view item_table_name(std::uint8_t group, std::uint8_t table) {
  const std::size_t g = group < 2 ? group : 2;  // every later group names the item kinds
  if (table >= kGroupTables[g]) return {};
  return kTableNames[kGroupFirstCategory[g] + table];
}

std::string_view server_text(std::uint8_t server) {
  static constexpr std::array<std::string_view, 5> kServers = {"Delta", "Theta", "Lambda", "Sigma", "Omega"};
  return server < kServers.size() ? kServers[server] : std::string_view{};
}

std::string_view root_town_text(std::uint8_t town) {
  static constexpr std::array<std::string_view, 5> kTowns = {"SelVarin", "BraeTolland", "OrlaTenmire", "HoldVarn",
                                                             "SernIvel"};
  return town < kTowns.size() ? kTowns[town] : std::string_view{};
}

std::string row_text(const CodexRow& row) {
  std::string out;
  for (const CodexSpan& s : row) out += s.text;
  return out;
}

}  // namespace tovel::codex
