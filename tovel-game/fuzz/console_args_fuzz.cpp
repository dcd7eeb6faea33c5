// A typed console line as any bytes, split at spaces into words; every word goes through
// the three argument readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/game/console_args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == ' ') {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  for (std::size_t i = 0; i <= words.size(); ++i) (void)tovel::arg_i32(words, i);
  for (const std::string& w : words) {
    (void)tovel::first_char(w);
    (void)tovel::parse_hex(w);
  }
  return 0;
}
