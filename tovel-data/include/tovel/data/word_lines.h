#pragma once
// The form the port's small text files of answers share: one record a line, its words
// split on blanks (spaces, tabs and a carriage return), blank lines and lines whose first
// word starts with "#" left out.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tovel {

struct WordLine {
  // Counted from 1, blank and comment lines included, for the errors that name it.
  std::size_t number = 0;
  std::vector<std::string_view> words;
};

// The lines of the text that hold words, in order; the words view into the text.
std::vector<WordLine> word_lines(std::string_view text);

}  // namespace tovel
