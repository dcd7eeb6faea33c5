// Finding a part creator by name. The table is the console's own list of creators; the
// game walks it the same way, so an entry past a NULL name is never one it could make.
#include "tovel/gen/part_creator.h"

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/gen/codescan.h"

namespace tovel::manifest {

namespace {

constexpr std::uint32_t kEntries = 64;
constexpr std::uint32_t kEntrySize = 8;
constexpr std::uint32_t kNameBytes = 16;
constexpr std::size_t kCreatorNameLength = 7;
constexpr std::uint32_t kMaxWords = 4096;

// The bytes from the address to the end of the loaded range holding it (the overlay's
// when one is loaded, else the main executable's), or none when no range holds it: a
// name pointer into nowhere must end the search, not read past the program.
std::optional<std::uint32_t> mapped_bytes_from(const Program& p, std::uint32_t address) {
  auto inside = [&](LoadedRange r) -> std::optional<std::uint32_t> {
    const std::uint64_t end = std::uint64_t{r.start} + r.size;
    if (address < r.start || address >= end) return std::nullopt;
    return static_cast<std::uint32_t>(end - address);
  };
  if (auto overlay = p.overlay_range())
    if (auto n = inside(*overlay)) return n;
  return inside(p.main_range());
}

}  // namespace

std::expected<std::optional<std::vector<std::uint32_t>>, std::string> part_creator_code(const ProgramHandle& handle,
                                                                                       std::string_view name) {
  using Code = std::vector<std::uint32_t>;
  if (name.size() != kCreatorNameLength) fatal("a part creator's name is not 7 bytes");
  auto table = codescan::carry(handle, kPartCreators);
  if (!table) return std::unexpected(table.error());
  for (std::uint32_t k = 0; k < kEntries; ++k) {
    const std::uint32_t entry = *table + kEntrySize * k;
    auto name_at = handle->read_u32(entry);
    if (!name_at) return std::unexpected(name_at.error());
    if (*name_at == 0) return std::optional<Code>{};
    auto room = mapped_bytes_from(*handle, *name_at);
    if (!room) return std::optional<Code>{};
    auto text = handle->read_cstr(*name_at, std::min(*room, kNameBytes));
    if (!text) return std::unexpected(text.error());
    if (!std::ranges::equal(*text, name, [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); }))
      continue;
    auto function = handle->read_u32(entry + 4);
    if (!function) return std::unexpected(function.error());
    Code code;
    for (std::uint32_t i = 0; i < kMaxWords; ++i) {
      auto word = handle->read_u32(*function + 4 * i);
      if (!word) return std::unexpected(word.error());
      code.push_back(*word);
      if (*word == mips::kJrRa) break;
    }
    return std::optional<Code>{std::move(code)};
  }
  return std::optional<Code>{};
}

}  // namespace tovel::manifest
