/*
 * Reads the demonstration's answers from text, one answer a line: a name, then the words its shape
 * in kShapes asks for. Answers::read looks up the shape, has read_word check each word by its
 * letter, and stops at the first bad line with a message that carries its number. What it returns
 * is already checked, so the typed getters treat a wrong index or type as a mistake in the program
 * and end in fatal, while bad text comes back as an error.
 */
#include "tovel/data/demo_answers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/word_lines.h"

namespace tovel::answers {
namespace {

// Every answer the demonstration may give, and the order a reader of the file meets
// their words in.
constexpr std::array<Shape, 4> kShapes = {{
    {"run_speed", "f",
     "the running speed: how far a full push of the stick carries a character of speed 1.0 a frame"},
    {"member_motion", "f f a a a a",
     "the members' motion record: the distance kept from the leader, the step factor and each party place's angle"},
    {"town", "k n? f f f f f f f f b b b u?",
     "a town's descriptor: its model file (- for none), start x y z, facing (radians), the fog's near and far with their "
     "percentages and its colour, and its generator's seed"},
    {"foe_body", "k n",
     "a foe kind's body: the model file whose clips the kind's entry names (kinds 0 to 255)"},
}};

constexpr std::size_t kNameLimit = 31;

// Takes decimal or 0x hexadecimal with an optional minus in front, so -0x10 gives -16. The whole
// word has to be used up, so 12x and a lone 0x give nothing. The limit of 2^32 keeps the negation
// inside 64 bits; the narrower range of each letter is checked by read_word.
std::optional<std::int64_t> whole_number(std::string_view w) {
  bool negative = false;
  if (w.starts_with('-')) {
    negative = true;
    w.remove_prefix(1);
  }
  int base = 10;
  if (w.starts_with("0x") || w.starts_with("0X")) {
    base = 16;
    w.remove_prefix(2);
  }
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
  if (w.empty() || ec != std::errc() || end != w.data() + w.size() || v > (std::uint64_t{1} << 32)) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

// from_chars ignores the locale, so the decimal mark is a point everywhere. It also accepts inf
// and nan, which the isfinite test turns away.
std::optional<float> real_number(std::string_view w) {
  float v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (w.empty() || ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// No slash is allowed, so a name cannot hold a folder.
bool file_name(std::string_view w) {
  return !w.empty() && w.size() <= kNameLimit && std::ranges::all_of(w, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
  });
}

// Both ends are allowed values; `says` completes the message, as in "300 is no byte 0 to 255".
struct Range {
  std::int64_t low, high;
  std::string_view says;
};
std::optional<Range> range_of(char letter) {
  switch (letter) {
    case 'k': return Range{0, 255, "no key 0 to 255"};
    case 'i': return Range{-(std::int64_t{1} << 31), (std::int64_t{1} << 31) - 1, "no whole number of 32 bits"};
    case 'u': return Range{0, (std::int64_t{1} << 32) - 1, "no whole number 0 to 2^32-1"};
    case 'a': return Range{-32768, 32767, "no angle -32768 to 32767"};
    case 'b': return Range{0, 255, "no byte 0 to 255"};
    default: return std::nullopt;
  }
}

// The word read as its letter says, or why it is not one.
std::expected<Word, std::string> read_word(std::string_view w, char letter, bool optional) {
  // This comes before the letter is looked at, since "-" alone would also pass as a file name. The
  // empty Word is what Answer::none finds later.
  if (optional && w == "-") return Word{};
  if (letter == 'f') {
    if (auto v = real_number(w)) return Word{*v};
    return std::unexpected(fmt::format("{} is no float", w));
  }
  if (letter == 'n') {
    if (file_name(w)) return Word{std::string(w)};
    return std::unexpected(fmt::format("{} is no file name", w));
  }
  const std::optional<Range> range = range_of(letter);
  // Shapes are the program's own table, so an unknown letter is a mistake there and not in the
  // text being read.
  if (!range) fatal(fmt::format("an answer's shape has the letter {}", letter));
  const std::optional<std::int64_t> v = whole_number(w);
  if (!v || *v < range->low || *v > range->high) return std::unexpected(fmt::format("{} is {}", w, range->says));
  return Word{*v};
}

// The shape's letters, each with whether it may be none.
std::vector<std::pair<char, bool>> letters_of(std::string_view shape) {
  // The shape "k n? f" gives (k, false), (n, true), (f, false).
  std::vector<std::pair<char, bool>> out;
  for (const WordLine& l : word_lines(shape))
    for (std::string_view w : l.words) out.emplace_back(w[0], w.size() > 1 && w[1] == '?');
  return out;
}

template <class T>
const T& word_as(const Answer& a, std::size_t i, std::string_view kind) {
  // The variant must hold exactly T: a word left as none also ends here, so callers ask none()
  // first where the shape has a question mark.
  if (i >= a.words.size() || !std::holds_alternative<T>(a.words[i]))
    fatal(fmt::format("answer {} read word {} as {}", a.name, i, kind));
  return std::get<T>(a.words[i]);
}

}  // namespace

std::span<const Shape> shapes() { return kShapes; }

float Answer::real(std::size_t i) const { return word_as<float>(*this, i, "a float"); }
std::int64_t Answer::whole(std::size_t i) const { return word_as<std::int64_t>(*this, i, "a whole number"); }
const std::string& Answer::text(std::size_t i) const { return word_as<std::string>(*this, i, "a name"); }
// An index past the end gives false here, not fatal as in the typed getters.
bool Answer::none(std::size_t i) const { return i < words.size() && std::holds_alternative<std::monostate>(words[i]); }

std::expected<Answers, std::string> Answers::read(std::string_view text) {
  Answers out;
  for (const WordLine& l : word_lines(text)) {
    const std::size_t n = l.number;
    const std::vector<std::string_view>& w = l.words;
    const auto failed = [n](std::string why) { return std::unexpected(fmt::format("line {}: {}", n, why)); };
    // w[0] relies on word_lines giving no line without words.
    const auto shape = std::ranges::find(kShapes, w[0], &Shape::name);
    if (shape == kShapes.end()) return failed(fmt::format("no answer is called {}", w[0]));
    const auto letters = letters_of(shape->words);
    // A word that may be none still has to be written, as "-": town takes 14 words on every line.
    if (w.size() - 1 != letters.size())
      return failed(fmt::format("{} takes {} words, not {}", shape->name, letters.size(), w.size() - 1));
    Answer answer{std::string(shape->name), {}, n};
    for (std::size_t i = 0; i < letters.size(); ++i) {
      auto word = read_word(w[i + 1], letters[i].first, letters[i].second);
      if (!word) return failed(fmt::format("{} word {}: {}", shape->name, i + 1, word.error()));
      answer.words.push_back(std::move(*word));
    }
    // A shape that starts with k may appear once for each key, any other just once. So foe_body 3
    // and foe_body 4 stand together, while a second foe_body 3 or a second run_speed is refused.
    const bool keyed = letters.front().first == 'k';
    const bool again = std::ranges::any_of(out.answers_, [&](const Answer& a) {
      return a.name == answer.name && (!keyed || a.whole(0) == answer.whole(0));
    });
    if (again && keyed) return failed(fmt::format("{} {} was given before", shape->name, answer.whole(0)));
    if (again) return failed(fmt::format("{} was given before", shape->name));
    out.answers_.push_back(std::move(answer));
  }
  return out;
}

// Gives the first answer of that name in the order of the text, which for a keyed name is just one
// of possibly several. The pointer leads into this object and lasts no longer than it.
const Answer* Answers::find(std::string_view name) const {
  const auto at = std::ranges::find(answers_, name, &Answer::name);
  return at == answers_.end() ? nullptr : &*at;
}

// The type of the first word is tested before whole(0), which would be fatal on an answer such as
// run_speed that starts with a float.
const Answer* Answers::find(std::string_view name, std::int64_t key) const {
  const auto at = std::ranges::find_if(answers_, [&](const Answer& a) {
    return a.name == name && !a.words.empty() && std::holds_alternative<std::int64_t>(a.words[0]) && a.whole(0) == key;
  });
  return at == answers_.end() ? nullptr : &*at;
}

}  // namespace tovel::answers
