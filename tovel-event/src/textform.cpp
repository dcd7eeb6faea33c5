#include "tovel/event/textform.h"

#include <array>
#include <limits>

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

// Keys and keywords are a few bytes long: a byte loop after the length beats a call.
bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::optional<std::uint16_t> word_of(std::string_view text) {
  // Most values are a few decimal digits: read them at once; anything else goes the long way.
  const std::size_t sign = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() > sign && text.size() - sign <= 5) {
    std::int32_t v = 0;
    bool digits = true;
    for (std::size_t i = sign; i < text.size() && digits; ++i) {
      const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      digits = d < 10;
      v = v * 10 + static_cast<std::int32_t>(d % 10);
    }
    if (digits) {
      if (sign) v = -v;
      if (v < -32768 || v > 32767) return std::nullopt;
      return static_cast<std::uint16_t>(v);
    }
  }
  const auto n = parse_script_int(text);
  if (!n || *n < -32768 || *n > 32767) return std::nullopt;
  return static_cast<std::uint16_t>(*n);
}

template <typename Record>
std::expected<Record, std::string> read_fields(Record r, std::string_view keyword, std::span<const std::string_view> keys,
                                               const FieldLookup& fields) {
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const std::string_view key = keys[j];
    const auto value = fields.find(key);
    if (!value) return std::unexpected(std::string(keyword) + ": missing " + std::string(key) + "=");
    const auto word = same_bytes(key, kComparisonKey)
                          ? parse_comparison(*value).transform([](Comparison c) { return c.word; })
                          : word_of(*value);
    if (!word)
      return std::unexpected(std::string(keyword) + ": bad value " + std::string(key) + "=" + std::string(*value));
    r.words[j] = *word;
  }
  return r;
}

void write_fields(std::span<const std::string_view> keys, std::span<const std::uint16_t> words, std::string& out) {
  for (std::size_t j = 0; j < keys.size(); ++j) {
    out += ' ';
    out += keys[j];
    out += '=';
    if (same_bytes(keys[j], kComparisonKey)) write_comparison(Comparison::from_word(words[j]), out);
    else write_word(words[j], out);
  }
}

// What differs between the three line steps.
template <typename Record>
struct LineFamily {
  std::string_view empty;
  std::string_view unknown;
  std::optional<std::uint16_t> (*by_keyword)(std::string_view);
  std::span<const std::string_view> (*keys)(std::uint16_t);
  std::expected<Record, std::string> (*read)(std::uint16_t, const FieldLookup&);
};

template <typename Record>
std::expected<Record, std::string> read_line(std::span<const std::string_view> words, const LineFamily<Record>& family) {
  if (words.empty()) return std::unexpected(std::string(family.empty));
  const std::string_view keyword = words.front();
  const auto id = family.by_keyword(keyword);
  if (!id) return std::unexpected(std::string(family.unknown) + std::string(keyword));
  // Every word is split before any key is checked, so a word without "=" is reported even
  // after a key the record does not have. A pair that passes names a key of the record not
  // named before, so the record's key count bounds them.
  const auto keys = family.keys(*id);
  std::array<FieldPair, kMaxInstructionWords> pairs;
  std::array<bool, kMaxInstructionWords> seen{};
  std::size_t count = 0;
  std::optional<std::string> key_error;
  for (const auto word : words.subspan(1)) {
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) return std::unexpected("expected name=value, got " + std::string(word));
    if (key_error) continue;
    const FieldPair pair{word.substr(0, eq), word.substr(eq + 1)};
    std::size_t j = 0;
    while (j < keys.size() && !same_bytes(keys[j], pair.key)) ++j;
    if (j == keys.size()) {
      key_error = std::string(keyword) + " has no field " + std::string(pair.key);
    } else if (seen[j]) {
      key_error = std::string(keyword) + ": " + std::string(pair.key) + " given twice";
    } else {
      seen[j] = true;
      pairs[count++] = pair;
    }
  }
  if (key_error) return std::unexpected(std::move(*key_error));
  return family.read(*id, FieldLookup(std::span(pairs).first(count)));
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
  if (text == "eq") return Comparison::from_word(0);
  if (text == "ge") return Comparison::from_word(1);
  if (text == "le") return Comparison::from_word(2);
  return word_of(text).transform(Comparison::from_word);
}

void write_word(std::uint16_t word, std::string& out) {
  std::array<char, 8> digits;
  std::size_t at = digits.size();
  const bool negative = (word & 0x8000) != 0;
  // The magnitude of a negative word, -32768 included, fits an unsigned 16-bit value.
  std::uint32_t m = negative ? 0x10000u - word : word;
  do {
    digits[--at] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (negative) out += '-';
  out.append(digits.data() + at, digits.size() - at);
}

void write_comparison(Comparison c, std::string& out) {
  switch (c.kind()) {
    case ComparisonKind::Eq: out += "eq"; return;
    case ComparisonKind::Ge: out += "ge"; return;
    case ComparisonKind::Le: out += "le"; return;
    case ComparisonKind::Other: write_word(c.word, out); return;
  }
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
  return read_fields(ScriptCondition{kind, {}}, condition_keyword(kind), condition_fields(kind), fields);
}

std::expected<ScriptSetting, std::string> parse_setting_fields(std::uint16_t id, const FieldLookup& fields) {
  return read_fields(ScriptSetting{id, {}}, setting_keyword(id), setting_fields(id), fields);
}

std::expected<ScriptInstruction, std::string> parse_instruction_fields(std::uint16_t type, const FieldLookup& fields) {
  return read_fields(ScriptInstruction{type, {}}, instruction_keyword(type), instruction_fields(type), fields);
}

void write_condition_fields(const ScriptCondition& c, std::string& out) {
  write_fields(condition_fields(c.kind), c.words, out);
}
void write_setting_fields(const ScriptSetting& s, std::string& out) { write_fields(setting_fields(s.id), s.words, out); }
void write_instruction_fields(const ScriptInstruction& i, std::string& out) {
  write_fields(instruction_fields(i.type), i.words, out);
}

void format_condition(const ScriptCondition& c, std::string& out) {
  out += condition_keyword(c.kind);
  write_condition_fields(c, out);
}
void format_setting(const ScriptSetting& s, std::string& out) {
  out += setting_keyword(s.id);
  write_setting_fields(s, out);
}
void format_instruction(const ScriptInstruction& i, std::string& out) {
  out += instruction_keyword(i.type);
  write_instruction_fields(i, out);
}

std::expected<ScriptCondition, std::string> parse_condition_line(std::span<const std::string_view> words) {
  static constexpr LineFamily<ScriptCondition> kFamily{"empty condition", "no condition named ",
                                                       condition_kind_by_keyword, condition_fields,
                                                       parse_condition_fields};
  return read_line(words, kFamily);
}

std::expected<ScriptSetting, std::string> parse_setting_line(std::span<const std::string_view> words) {
  static constexpr LineFamily<ScriptSetting> kFamily{"empty setting", "no setting named ", setting_id_by_keyword,
                                                     setting_fields, parse_setting_fields};
  return read_line(words, kFamily);
}

std::expected<ScriptInstruction, std::string> parse_instruction_line(std::span<const std::string_view> words) {
  static constexpr LineFamily<ScriptInstruction> kFamily{"empty instruction", "no instruction named ",
                                                         instruction_type_by_keyword, instruction_fields,
                                                         parse_instruction_fields};
  return read_line(words, kFamily);
}

}  // namespace tovel::event
