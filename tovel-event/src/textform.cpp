#include "tovel/event/textform.h"

#include <array>
#include <cstring>
#include <limits>

#include "keyword_lookup.h"
#include "short_text.h"

namespace tovel::event {
namespace {

constexpr std::uint64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

int digit_value(char ch, unsigned radix) {
  int d = -1;
  if (ch >= '0' && ch <= '9') d = ch - '0';
  else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
  else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
  return d >= 0 && static_cast<unsigned>(d) < radix ? d : -1;
}

// Digits in one pass, each step checked against the limit, so no text of any length wraps.
// Up to 15 digits of either radix stay below 2^60 and need no check.
std::optional<std::uint64_t> magnitude(std::string_view digits, unsigned radix, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const bool checked = digits.size() > 15;
  for (const char ch : digits) {
    const int d = digit_value(ch, radix);
    if (d < 0) return std::nullopt;
    if (!checked) {
      v = v * radix + static_cast<std::uint64_t>(d);
    } else if (__builtin_mul_overflow(v, radix, &v) || __builtin_add_overflow(v, static_cast<std::uint64_t>(d), &v) ||
               v > limit) {
      return std::nullopt;
    }
  }
  return v;
}

// The radix-16 reader after "0x" takes one sign of its own; the lowest value reads only
// with its minus.
std::optional<std::int64_t> hexadecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto m = magnitude(text, 16, negative ? kInt64Max + 1 : kInt64Max);
  if (!m) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - *m) : static_cast<std::int64_t>(*m);
}

using detail::same_bytes;

// What the field readers get for a value that is not a word. Words come back as plain
// numbers, 0 to 65535, in a register rather than as an optional put together in memory:
// the readers ask for one for every field of every line.
constexpr std::int32_t kBadWord = -1;

[[gnu::always_inline]] inline std::int32_t word_value(std::string_view text) {
  // Most values are a few decimal digits: read them at once; anything else goes the long way.
  const std::size_t sign = !text.empty() && text.front() == '-' ? 1 : 0;
  const std::size_t digits = text.size() - sign;
  if (digits >= 1 && digits <= 5) {
    std::int32_t v = 0;
    std::size_t i = sign;
    for (; i < text.size(); ++i) {
      const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (d > 9) break;
      v = v * 10 + static_cast<std::int32_t>(d);
    }
    if (i == text.size()) {
      if (sign) v = -v;
      return v < -32768 || v > 32767 ? kBadWord : static_cast<std::uint16_t>(v);
    }
  }
  const auto n = parse_script_int(text);
  return !n || *n < -32768 || *n > 32767 ? kBadWord : static_cast<std::uint16_t>(*n);
}

std::int32_t comparison_value(std::string_view text) {
  if (same_bytes(text, "eq")) return 0;
  if (same_bytes(text, "ge")) return 1;
  if (same_bytes(text, "le")) return 2;
  return word_value(text);
}

// The fields in key order; the first key that has no value or a bad one names the error.
// `value_of(j)` answers the value text given for key j, if any. The words are written
// straight into the answer, which is the one object every path returns.
template <typename Record, typename ValueOf>
std::expected<Record, std::string> read_values(std::uint16_t id, std::string_view keyword,
                                               std::span<const std::string_view> keys, ValueOf value_of) {
  std::expected<Record, std::string> read(Record{id, {}});
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const std::string_view key = keys[j];
    const std::optional<std::string_view> value = value_of(j);
    if (!value) {
      read = std::unexpected(std::string(keyword) + ": missing " + std::string(key) + "=");
      return read;
    }
    const std::int32_t word = same_bytes(key, kComparisonKey) ? comparison_value(*value) : word_value(*value);
    if (word == kBadWord) {
      read = std::unexpected(std::string(keyword) + ": bad value " + std::string(key) + "=" + std::string(*value));
      return read;
    }
    read->words[j] = static_cast<std::uint16_t>(word);
  }
  return read;
}

template <typename Record>
std::expected<Record, std::string> read_fields(std::uint16_t id, std::string_view keyword,
                                               std::span<const std::string_view> keys, const FieldLookup& fields) {
  return read_values<Record>(id, keyword, keys, [&](std::size_t j) { return fields.find(keys[j]); });
}

// The longest text of one word: "-32768".
constexpr std::size_t kMaxWordText = 6;

// "00" to "99": a word's digits go two at a time, half the divisions of one at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

char* put_word(std::uint16_t word, char* at) {
  const bool negative = (word & 0x8000) != 0;
  // The magnitude of a negative word, -32768 included, fits an unsigned 16-bit value.
  std::uint32_t m = negative ? 0x10000u - word : word;
  if (negative) *at++ = '-';
  const std::size_t n = m >= 10000 ? 5 : m >= 1000 ? 4 : m >= 100 ? 3 : m >= 10 ? 2 : 1;
  char* digit = at + n;
  for (; m >= 100; m /= 100) {
    digit -= 2;
    std::memcpy(digit, &kDigitPairs[2 * (m % 100)], 2);
  }
  if (m >= 10) std::memcpy(digit - 2, &kDigitPairs[2 * m], 2);
  else digit[-1] = static_cast<char>('0' + m);
  return at + n;
}

// A few bytes without a loop over them: up to 16 go in two overlapping moves.
[[gnu::always_inline]] inline char* put_bytes(std::string_view text, char* at) {
  const char* from = text.data();
  const std::size_t n = text.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(at + i, from + i, 8);
    std::memcpy(at + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(at, from, 4);
    std::memcpy(at + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    at[0] = from[0];
    at[n / 2] = from[n / 2];
    at[n - 1] = from[n - 1];
  }
  return at + n;
}

char* put_comparison(Comparison c, char* at) {
  switch (c.kind()) {
    case ComparisonKind::Eq: return put_bytes("eq", at);
    case ComparisonKind::Ge: return put_bytes("ge", at);
    case ComparisonKind::Le: return put_bytes("le", at);
    case ComparisonKind::Other: break;
  }
  return put_word(c.word, at);
}

// The keyword (empty when the buffer already holds it), then " key=value" for every field,
// written in one step into room grown once for the longest text the record could have.
void write_record(std::string_view keyword, std::span<const std::string_view> keys,
                  std::span<const std::uint16_t> words, std::string& out) {
  std::size_t room = keyword.size();
  for (const auto key : keys) room += key.size() + 2 + kMaxWordText;
  const std::size_t start = out.size();
  out.resize_and_overwrite(start + room, [&](char* text, std::size_t) {
    char* at = put_bytes(keyword, text + start);
    for (std::size_t j = 0; j < keys.size(); ++j) {
      *at++ = ' ';
      at = put_bytes(keys[j], at);
      *at++ = '=';
      at = same_bytes(keys[j], kComparisonKey) ? put_comparison(Comparison::from_word(words[j]), at)
                                               : put_word(words[j], at);
    }
    return static_cast<std::size_t>(at - text);
  });
}

// Whether a word is the key, then "="; keys hold no "=", so that is the word's first.
[[gnu::always_inline]] inline bool names_key(std::string_view word, std::string_view key) {
  return word.size() > key.size() && word[key.size()] == '=' && same_bytes(word.substr(0, key.size()), key);
}

// The key a word names, or the key count. Lines mostly give the keys in their order, so the
// key of the word's own place is tried first.
[[gnu::always_inline]] inline std::size_t key_named(std::string_view word, std::span<const std::string_view> keys,
                                                 std::size_t place) {
  if (place < keys.size() && names_key(word, keys[place])) return place;
  for (std::size_t j = 0; j < keys.size(); ++j)
    if (j != place && names_key(word, keys[j])) return j;
  return keys.size();
}

// What differs between the three line steps.
template <typename Record>
struct LineFamily {
  std::string_view empty;
  std::string_view unknown;
  int (*by_keyword)(std::string_view);  // the row, or -1
  std::span<const std::string_view> (*keys)(std::uint16_t);
};

template <typename Record>
std::expected<Record, std::string> read_line(std::span<const std::string_view> words, const LineFamily<Record>& family) {
  if (words.empty()) return std::unexpected(std::string(family.empty));
  const std::string_view keyword = words.front();
  const int row = family.by_keyword(keyword);
  if (row < 0) return std::unexpected(std::string(family.unknown) + std::string(keyword));
  // Every word is split before any key is checked, so a word without "=" is reported even
  // after a key the record does not have. A word that passes names a key of the record not
  // named before, so the fields are read from the word of each key's place, as a lookup of
  // each key over the pairs would find them. A word is taken only while every word before
  // it named a key of its own, so its place is below the key count and fits a byte.
  const auto id = static_cast<std::uint16_t>(row);
  const auto keys = family.keys(id);
  const auto pairs = words.subspan(1);
  std::array<std::uint8_t, kMaxInstructionWords> given{};  // 1 + the place of the key's word, 0 for none
  std::optional<std::string> key_error;
  for (std::size_t w = 0; w < pairs.size(); ++w) {
    const std::string_view word = pairs[w];
    if (!key_error) {
      const std::size_t j = key_named(word, keys, w);
      if (j < keys.size()) {
        if (given[j]) key_error = std::string(keyword) + ": " + std::string(keys[j]) + " given twice";
        else given[j] = static_cast<std::uint8_t>(w + 1);
        continue;
      }
    }
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) return std::unexpected("expected name=value, got " + std::string(word));
    if (!key_error) key_error = std::string(keyword) + " has no field " + std::string(word.substr(0, eq));
  }
  if (key_error) return std::unexpected(std::move(*key_error));
  // The keyword matched the table's whole, so it is the record's own keyword.
  return read_values<Record>(id, keyword, keys, [&](std::size_t j) -> std::optional<std::string_view> {
    if (!given[j]) return std::nullopt;
    return pairs[given[j] - 1].substr(keys[j].size() + 1);
  });
}

}  // namespace

std::optional<std::int64_t> parse_script_int(std::string_view text) {
  bool negate = false;
  if (!text.empty() && text.front() == '-') {
    negate = true;
    text.remove_prefix(1);
  }
  std::optional<std::int64_t> n;
  if (text.size() >= 2 && text.starts_with("0x")) {
    n = hexadecimal(text.substr(2));
  } else if (const auto m = magnitude(text, 10, kInt64Max)) {
    n = static_cast<std::int64_t>(*m);
  }
  if (!n || !negate) return n;
  // "-0x-8000000000000000" would negate the lowest value: nothing, not a wrapped number.
  if (*n == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return -*n;
}

std::optional<Comparison> parse_comparison(std::string_view text) {
  const std::int32_t word = comparison_value(text);
  if (word == kBadWord) return std::nullopt;
  return Comparison::from_word(static_cast<std::uint16_t>(word));
}

void write_word(std::uint16_t word, std::string& out) {
  std::array<char, kMaxWordText> text;
  out.append(text.data(), put_word(word, text.data()));
}

void write_comparison(Comparison c, std::string& out) {
  std::array<char, kMaxWordText> text;
  out.append(text.data(), put_comparison(c, text.data()));
}

std::optional<std::string_view> FieldLookup::find(std::string_view key) const {
  for (const auto& p : pairs_)
    if (same_bytes(p.key, key)) return p.value;
  return std::nullopt;
}

std::optional<std::string> FieldLookup::get(std::string_view key) const {
  return find(key).transform([](std::string_view v) { return std::string(v); });
}

std::expected<ScriptCondition, std::string> parse_condition_fields(std::uint16_t kind, const FieldLookup& fields) {
  return read_fields<ScriptCondition>(kind, condition_keyword(kind), condition_fields(kind), fields);
}

std::expected<ScriptSetting, std::string> parse_setting_fields(std::uint16_t id, const FieldLookup& fields) {
  return read_fields<ScriptSetting>(id, setting_keyword(id), setting_fields(id), fields);
}

std::expected<ScriptInstruction, std::string> parse_instruction_fields(std::uint16_t type, const FieldLookup& fields) {
  return read_fields<ScriptInstruction>(type, instruction_keyword(type), instruction_fields(type), fields);
}

void write_condition_fields(const ScriptCondition& c, std::string& out) {
  write_record({}, condition_fields(c.kind), c.words, out);
}
void write_setting_fields(const ScriptSetting& s, std::string& out) { write_record({}, setting_fields(s.id), s.words, out); }
void write_instruction_fields(const ScriptInstruction& i, std::string& out) {
  write_record({}, instruction_fields(i.type), i.words, out);
}

void format_condition(const ScriptCondition& c, std::string& out) {
  write_record(condition_keyword(c.kind), condition_fields(c.kind), c.words, out);
}
void format_setting(const ScriptSetting& s, std::string& out) {
  write_record(setting_keyword(s.id), setting_fields(s.id), s.words, out);
}
void format_instruction(const ScriptInstruction& i, std::string& out) {
  write_record(instruction_keyword(i.type), instruction_fields(i.type), i.words, out);
}

std::expected<ScriptCondition, std::string> parse_condition_line(std::span<const std::string_view> words) {
  static constexpr LineFamily<ScriptCondition> kFamily{"empty condition", "no condition named ",
                                                       detail::condition_kind_of, condition_fields};
  return read_line(words, kFamily);
}

std::expected<ScriptSetting, std::string> parse_setting_line(std::span<const std::string_view> words) {
  static constexpr LineFamily<ScriptSetting> kFamily{"empty setting", "no setting named ", detail::setting_id_of,
                                                     setting_fields};
  return read_line(words, kFamily);
}

std::expected<ScriptInstruction, std::string> parse_instruction_line(std::span<const std::string_view> words) {
  static constexpr LineFamily<ScriptInstruction> kFamily{"empty instruction", "no instruction named ",
                                                         detail::instruction_type_of, instruction_fields};
  return read_line(words, kFamily);
}

}  // namespace tovel::event
