// The demonstration's answers file read from any bytes: it reads or says why, and every
// answer it keeps has the words its shape asks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovel/data/demo_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace answers = tovel::answers;
  const auto read = answers::Answers::read(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return read.error().empty() ? (std::abort(), 0) : 0;
  for (const answers::Answer& a : read->all()) {
    bool known = false;
    for (const answers::Shape& s : answers::shapes()) known = known || s.name == a.name;
    if (!known || a.words.empty()) std::abort();
  }
  return 0;
}
