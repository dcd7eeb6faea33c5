// Random words through the field placement's code decoders: as WORLD::Generate, WORLD::Init
// or SetLake of an executable that otherwise holds good field globals, and straight into
// the branch and float walkers at random ranges and function addresses. Every decoder
// must answer or fail with a message, never read outside the words, crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "field_fixture.h"
#include "tovel/gen/placement/field.h"

namespace {

std::uint32_t word(const std::uint8_t* w) { return w[0] | w[1] << 8 | w[2] << 16 | std::uint32_t(w[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A routine byte, four bytes of function address, a range byte pair, an FP register
  // byte, then at most 1000 words.
  if (size < 8) return 0;
  const std::uint8_t routine = data[0] % 3;
  const std::uint32_t address = word(data + 1) & ~3u;
  std::vector<std::uint32_t> words;
  for (std::size_t i = 8; i + 4 <= size && words.size() < 1000; i += 4) words.push_back(word(data + i));

  const tovel::field::FieldCode code = tovel::field::code_from_words(words, address, std::nullopt);
  const std::size_t first = data[5], end = data[6];
  for (const auto& b : tovel::field::branches(code, first, end))
    if (b.index >= words.size() || b.kind > 2) std::abort();
  (void)tovel::field::float_at(code, data[7] & 31, first);
  (void)tovel::field::this_register(code);
  const tovel::field::GeneratorCallees callees{word(data + 1), word(data + 1) ^ 4, 0, 8, 16, 0x100};
  if (auto c = tovel::field::world_constants(code, callees); !c && c.error().empty()) std::abort();

  tovel::test::FieldGlobals g = tovel::test::field_fixture();
  const auto fuzzed = [&](const tovel::test::FieldAddresses&) { return words; };
  if (routine == 0) g.generate = fuzzed;
  if (routine == 1) g.init = fuzzed;
  if (routine == 2) g.set_lake = fuzzed;
  auto program = tovel::Program::load(tovel::test::field_executable(g));
  if (!program) std::abort();  // the fixture itself is well formed
  if (auto c = tovel::field::world_constants(*program); !c && c.error().empty()) std::abort();
  if (auto n = tovel::field::init_names(*program); !n && n.error().empty()) std::abort();
  if (auto a = tovel::field::aurora(*program); !a && a.error().empty()) std::abort();
  return 0;
}
