// Game texts read into coloured runs, flattened for the pages, the search and the
// console; item keys and the fixed names of tables, servers and towns.
#include "tovel/codex/page.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "tovel/codex/text.h"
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

constexpr std::array<std::string_view, 16> kTableNames = {
    "Twin Blade", "Blademaster", "Heavy Blade", "Heavy Axe",   "Long Arm", "Veduveduda", "Head armour", "Body armour",
    "Hand armour", "Leg armour", "Recovery",   "Scrolls",     "Books",    "Tools",      "Treasure",    "Key items"};
constexpr std::array<std::uint8_t, 3> kGroupTables = {6, 4, 6};
constexpr std::array<std::uint8_t, 3> kGroupFirstCategory = {0, 6, 10};

}  // namespace

GameText GameText::parse(std::string_view text) {
  GameText out;
  // A run starts only at a colour escape: one block for the runs, never grown.
  std::size_t escapes = 0;
  for (const char ch : text) escapes += ch == '#' ? 1 : 0;
  if (!text.empty()) out.runs.reserve(std::min(escapes, text.size() / 2) + 1);
  std::uint8_t colour = kDefaultColour;
  // Characters kept as they are gather into one pending piece, pushed when something
  // else comes: most of a name is plain text.
  std::size_t pending = 0;
  const auto flush = [&](std::size_t end) {
    if (end > pending) out.push(text.substr(pending, end - pending), colour);
  };
  std::string mapped;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && byte != '#' && byte != '%') {
      ++i;
      continue;
    }
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(text, i, length);
    if (c == '#' || c == '%') {
      flush(i);
      i += length;
      if (i >= text.size()) return out;  // a lone escape at the end stands for nothing
      const char32_t next = utf8::decode_at(text, i, length);
      i += length;
      pending = i;
      if (c == '#') {
        if (next == '0' || next == '1') {
          out.push(next == '0' ? "Coryl" : "Player", colour);
        } else {
          colour = escape_colour(next);
        }
      } else {
        out.push(percent_symbol(next), colour);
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
    out.push(mapped, colour);
    i += length;
    pending = i;
  }
  flush(text.size());
  return out;
}

void GameText::push(std::string_view text, std::uint8_t colour) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().colour == colour) {
    runs.back().text.append(text);
    return;
  }
  runs.push_back({std::string(text), colour});
}

std::string spans_text(const GameText& text) {
  std::size_t size = 0;
  for (const TextRun& r : text.runs) size += r.text.size();
  std::string out;
  out.reserve(size);
  for (const TextRun& r : text.runs) out += r.text;
  return out;
}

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
  for (const TextRun& r : text.runs)
    for (std::size_t i = 0; i < r.text.size();) {
      std::size_t length = 1;
      if (!text::is_white_space(utf8::decode_at(r.text, i, length))) return false;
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
