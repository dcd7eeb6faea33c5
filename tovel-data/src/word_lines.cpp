/*
 * Cuts text at newlines and blanks into numbered word lists, leaving out lines that have no words
 * or whose first word starts with #.
 */
#include "tovel/data/word_lines.h"

namespace tovel {

std::vector<WordLine> word_lines(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::vector<WordLine> out;
  std::size_t n = 0;
  while (!text.empty()) {
    // Counted before a line can be skipped, so after two comment lines the first kept line is
    // still number 3.
    ++n;
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    WordLine l{n, {}};
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && blank(line[i])) ++i;
      const std::size_t b = i;
      while (i < line.size() && !blank(line[i])) ++i;
      if (i > b) l.words.push_back(line.substr(b, i - b));
    }
    if (l.words.empty() || l.words[0].starts_with('#')) continue;
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace tovel
