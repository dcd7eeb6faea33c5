// Random code as a main executable's text through function discovery, then each found
// function through the normal form, the shape tokens and the switch-table reader, and the
// two halves of the input through the matching blocks and the alignment: no input may
// crash or hang them, and what they report must lie inside what they were given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/program.h"
#include "tovel/gen/xfer_code.h"
#include "tovel/gen/xfer_compare.h"
#include "tovel/gen/xfer_votes.h"

namespace {

using namespace tovel;

constexpr std::uint32_t kMain = 0x00100000;
// The comparisons are quadratic at worst; a function of the real volumes is far shorter.
constexpr std::size_t kMaxWords = 4096, kMaxCompared = 512, kMaxFunctions = 256;

std::uint32_t u32_at(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

void check_blocks(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  const auto blocks = xfer::matching_blocks(a, b);
  if (blocks.empty() || blocks.back() != xfer::MatchingBlock{a.size(), b.size(), 0}) std::abort();
  std::size_t i = 0, j = 0;
  for (std::size_t k = 0; k + 1 < blocks.size(); ++k) {
    const auto& m = blocks[k];
    if (m.size == 0 || m.i < i || m.j < j || m.i + m.size > a.size() || m.j + m.size > b.size()) std::abort();
    if (!std::equal(a.begin() + m.i, a.begin() + m.i + m.size, b.begin() + m.j)) std::abort();
    i = m.i + m.size, j = m.j + m.size;
  }
  // Each source word pairs with one target word at most.
  std::vector<bool> paired(a.size());
  for (auto [s, t] : xfer::align(a, b)) {
    if (s >= a.size() || t >= b.size() || paired[s]) std::abort();
    paired[s] = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i + 4 <= size && words.size() < kMaxWords; i += 4) words.push_back(u32_at(data + i));
  if (words.empty()) return 0;
  std::vector<std::uint8_t> text;
  for (std::uint32_t w : words) le::put32(text, w);

  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kMain, text);
  elf.add_segment({main});
  elf.set_entry(kMain);
  auto program = Program::load(elf.build());
  if (!program) return 0;
  auto code = xfer::read_program_code(std::make_shared<const Program>(std::move(*program)));
  if (!code) return 0;

  const auto starts = xfer::discover_functions(*code);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    if (starts[k] < code->start || starts[k] >= code->code_end || (k > 0 && starts[k] <= starts[k - 1])) std::abort();
  }
  for (std::size_t k = 0; k < std::min(starts.size(), kMaxFunctions); ++k) {
    const std::uint32_t end = k + 1 < starts.size() ? starts[k + 1] : code->code_end;
    auto body = code->code_at(starts[k], (end - starts[k]) / 4);
    if (!body) std::abort();
    if (xfer::normalise(*body).size() != body->size()) std::abort();
    if (xfer::shape_tokens(*body).size() > body->size()) std::abort();
    for (const auto& table : xfer::jump_tables(*code->program, starts[k], *body))
      for (const auto& entry : table)
        if (entry && *entry >= body->size()) std::abort();
  }
  (void)xfer::starts_after_b(*code);

  std::span<const std::uint32_t> all(words);
  const std::size_t half = all.size() / 2;
  check_blocks(all.first(std::min(half, kMaxCompared)), all.subspan(half).first(std::min(all.size() - half, kMaxCompared)));
  const auto normal = xfer::normalise(all);
  check_blocks(std::span<const std::uint32_t>(normal).first(std::min(half, kMaxCompared)),
               std::span<const std::uint32_t>(normal).subspan(half).first(std::min(all.size() - half, kMaxCompared)));
  return 0;
}
