#pragma once
// The demonstration's answers: values a real disc keeps in its program's code, where no
// finder reaches yet (the running speed, the members' motion record, a town's
// descriptor...). The demonstration volume is Tovel's own, so it says them itself in
// DEMO/ANSWERS.TXT; the build copies that file, checked, into the demonstration's port
// data as TOVEL/ANSWERS.TXT and into no other disc's, and the game takes each value from
// there into the place the disc's own value would fill. A real disc has no such file, so
// every place keeps saying what is not ported yet.
//
// The file is text, one answer a line:
//
//   # a comment; blank lines are skipped too
//   run_speed 40.0
//   town 0 town00 600.0 700.0 0.0 0 1500.0 9000.0 0 70 40 60 90 7
//
// A line is the answer's name and its words, split on blanks. Each name has one shape,
// a letter a word, in the one table of answers (demo_answers.cpp):
//   k  the key that tells the lines of one name apart: a whole number 0 to 255
//   f  a float ("40", "-2.5", "1e3")
//   i  a whole number from -2^31 to 2^31-1, decimal or 0x hexadecimal ("-8192")
//   u  a whole number from 0 to 2^32-1, decimal or 0x hexadecimal ("0x2000")
//   a  an angle in 16-bit units, -32768 to 32767 (65536 is a whole turn)
//   b  a byte, 0 to 255
//   n  a file name: letters, digits, "_", "." and "-", at most 31 characters
// A letter followed by "?" may be "-" for none. A name whose shape starts with "k" gives
// one line a key (town 0, town 3), any other name one line. An answer a later change
// needs is one row more in that table and the reader beside the place it fills.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovel::answers {

// Where the demonstration volume carries its answers, and where its port data keeps them.
inline constexpr std::string_view kDemonstrationAnswers = "DEMO/ANSWERS.TXT";
inline constexpr std::string_view kAnswersFile = "TOVEL/ANSWERS.TXT";

// One answer the file may give: its name, the letters of its words, and what it is.
struct Shape {
  std::string_view name;
  std::string_view words;
  std::string_view what;
};
std::span<const Shape> shapes();

// A word as read: none ("-" where the shape allows it), a float, a whole number or a name.
using Word = std::variant<std::monostate, float, std::int64_t, std::string>;

struct Answer {
  std::string name;
  std::vector<Word> words;
  std::size_t line = 0;

  // The word at `i` of the letter the shape says; the reader checked it, so another kind
  // of word there is a broken invariant.
  float real(std::size_t i) const;
  // Each whole-number letter (k, i, u, a, b) reads here.
  std::int64_t whole(std::size_t i) const;
  const std::string& text(std::size_t i) const;
  bool none(std::size_t i) const;
};

class Answers {
 public:
  // The answers of the file's text; the first line that does not read is the error
  // "line {n}: {why}" and nothing is kept.
  static std::expected<Answers, std::string> read(std::string_view text);

  // The answer of an unkeyed name, or of a keyed one for its key; none when the file
  // does not give it.
  const Answer* find(std::string_view name) const;
  const Answer* find(std::string_view name, std::int64_t key) const;
  const std::vector<Answer>& all() const { return answers_; }

 private:
  std::vector<Answer> answers_;
};

}  // namespace tovel::answers
