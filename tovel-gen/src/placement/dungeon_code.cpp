/*
 * Holds the readers the dungeon generators share. `function_code` turns a symbol into instruction
 * words plus the addresses those words build, which callers search for tables. The name readers
 * follow pointers in such tables and return the text, and one unreadable entry fails the whole
 * table. The rest decides how an address is labelled and keeps small checks and lists in one
 * place.
 */
#include "tovel/gen/placement/dungeon_code.h"

#include <locale.h>
#include <wctype.h>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

namespace {

constexpr std::uint32_t kNameLimit = 64;

locale_t utf8_locale() {
  // Created on the first call and kept for the life of the process. Naming the locale outright
  // keeps the result independent of the one the process runs in.
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (l == locale_t{}) fatal("the C.UTF-8 locale is missing; symbol names cannot be classified");
    return l;
  }();
  return locale;
}

// The next code point of valid UTF-8 (no overlong form, no surrogate, at most U+10FFFF),
// or none.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
  // The caller has to ensure `i < s.size()`. `i` moves on only when a code point is returned.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  std::size_t length;
  char32_t c;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() - i < length) return std::nullopt;
  // Each following byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 = 0xE9.
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // The least value each length may encode, indexed by length. E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong.
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += length;
  return c;
}

}  // namespace

Result<FunctionCode> function_code(const Program& program, std::string_view name) {
  const Symbol* symbol = program.symbol(name);
  if (!symbol) return std::unexpected(fmt::format("no symbol {}", name));
  std::uint32_t size = symbol->size;
  // Several symbols can share one address. The one the address lookup finds there decides the
  // size, unless its size is 0; then the size of the named symbol stands.
  if (auto position = program.last_at_or_below(symbol->value)) {
    const Symbol& listed = program.symbol_by_position(*position);
    if (listed.value == symbol->value && listed.size != 0) size = listed.size;
  }
  size &= ~3u;
  auto bytes = program.read(symbol->value, size);
  if (!bytes) return std::unexpected(bytes.error());
  FunctionCode code;
  code.start = symbol->value;
  code.words.resize(size / 4);
  for (std::size_t i = 0; i < code.words.size(); ++i) code.words[i] = le::u32(bytes->data() + 4 * i);
  // Needs the words filled in first, and takes the global pointer so that addresses formed
  // relative to it can be resolved.
  code.built = xfer::built_addresses(code.words, program.gp());
  return code;
}

std::vector<std::size_t> built_indices(const FunctionCode& code) {
  std::vector<std::size_t> out;
  out.reserve(code.built.size());
  for (const xfer::BuiltAddress& b : code.built) out.push_back(b.index);
  return out;
}

// The first character has to be a letter or an underscore, later ones may be digits too: `_3a`
// passes, `3a` does not. Empty names and invalid UTF-8 are refused.
bool is_identifier(std::string_view name) {
  if (name.empty()) return false;
  const locale_t locale = utf8_locale();
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    auto c = next_code_point(name, i);
    if (!c) return false;
    const auto w = static_cast<wint_t>(*c);
    const bool ok = *c == U'_' || (first ? iswalpha_l(w, locale) : iswalnum_l(w, locale));
    if (!ok) return false;
    first = false;
  }
  return true;
}

// Uses a symbol only if it starts exactly at the address; one that merely covers it would give
// several addresses the same name. Otherwise the label is made from the address: prefix `x` and
// 0x1234 give `x_00001234`.
std::string name_at(const Program& program, std::uint32_t address, std::string_view prefix) {
  if (auto hit = program.symbol_at(address, 0);
      hit && hit->symbol && hit->symbol->value == address && is_identifier(hit->symbol->name))
    return hit->symbol->name;
  return fmt::format("{}_{:08x}", prefix, address);
}

Result<std::string> read_name(const Program& program, std::uint32_t address) {
  auto bytes = program.read_cstr(address, kNameLimit);
  if (!bytes) return std::unexpected(bytes.error());
  return placement::latin1_to_string(*bytes);
}

// Makes a failed read look like an empty name, which suits tests such as `is_clt_table` but hides
// the error.
std::string read_name_or_empty(const Program& program, std::uint32_t address) {
  return read_name(program, address).value_or(std::string{});
}

namespace {

// Reads the entries from `first` up to but not including `end`, so an empty range gives an empty
// list. With stride 8 and offset 4, entry 2 has its pointer at `base + 20`.
Result<std::vector<std::string>> read_names(const Program& program, std::uint32_t base, std::uint32_t first,
                                            std::uint32_t end, std::uint32_t stride, std::uint32_t offset) {
  std::vector<std::string> out;
  for (std::uint32_t i = first; i < end; ++i) {
    auto pointer = program.read_u32(base + stride * i + offset);
    if (!pointer) return std::unexpected(pointer.error());
    auto name = read_name(program, *pointer);
    if (!name) return std::unexpected(name.error());
    out.push_back(std::move(*name));
  }
  return out;
}

}  // namespace

Result<std::vector<std::string>> read_name_table(const Program& program, std::uint32_t base, std::uint32_t first,
                                                 std::uint32_t end) {
  return read_names(program, base, first, end, 4, 0);
}

// For rows of two words with the name's pointer in the second; `read_name_table` is for bare
// pointers.
Result<std::vector<std::string>> read_name_rows(const Program& program, std::uint32_t base, std::uint32_t first,
                                                std::uint32_t end) {
  return read_names(program, base, first, end, 8, 4);
}

Result<std::vector<std::string>> dungeon_names(const Program& program, std::string_view symbol) {
  const Symbol* s = program.symbol(symbol);
  if (!s) return std::unexpected(fmt::format("no symbol {}", symbol));
  return read_name_rows(program, s->value, 0, 10);
}

// Accepts any mix of the six low bits but not none: 63 passes, 64 and 0 are errors.
Result<std::uint8_t> exit_mask(std::uint32_t value, std::string_view label) {
  if (value >= 1 && value <= 63) return static_cast<std::uint8_t>(value);
  return std::unexpected(fmt::format("{}: exit mask 0x{:x} has bits the port does not name", label, value));
}

// Returns the position of the run that starts at `address`, adding it if new. Runs are only
// appended, so positions handed out earlier stay valid. For a known address the new `count` is
// ignored and the first one kept.
std::size_t intern_run(std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs, std::uint32_t address,
                       std::uint32_t count) {
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].first == address) return i;
  runs.emplace_back(address, count);
  return runs.size() - 1;
}

}  // namespace tovel::dungeon
