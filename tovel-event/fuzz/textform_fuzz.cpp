// Reads arbitrary bytes as one line of a block: "if" and a condition, "set" and a setting,
// or an instruction, split at blanks into the keyword and its key=value words. Whatever
// reads is written, read again and written again, and must come back equal both times.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/script_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::event;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> words;
  test::split_words(line, words);
  const auto record = test::read_line(words);
  if (!record) return 0;
  std::string text;
  test::write_line(*record, text);
  std::vector<std::string_view> again;
  test::split_words(text, again);
  const auto back = test::read_line(again);
  if (!back || *back != *record) std::abort();
  std::string text_again;
  test::write_line(*back, text_again);
  if (text_again != text) std::abort();
  return 0;
}
