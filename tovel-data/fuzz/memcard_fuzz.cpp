// The memory-card reader over arbitrary images (seeds: small cards from the test-side
// writer in corpus/memcard_fuzz), walked as the import walks a card, a few levels deep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/data/memcard.h"

namespace {

void walk(const tovel::MemCard& card, const std::vector<tovel::CardEntry>& entries, int depth, std::size_t size) {
  for (const auto& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    if (e.is_directory() && depth < 3) {
      if (auto inner = card.read_dir(e)) walk(card, *inner, depth + 1, size);
    }
    if (auto bytes = card.read_file(e); bytes && bytes->size() > size) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto card = tovel::MemCard::open(std::vector<std::uint8_t>(data, data + size));
  if (!card) return 0;
  if (auto root = card->root_dir()) walk(*card, *root, 0, size);
  return 0;
}
