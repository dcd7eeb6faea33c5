/*
 * Recovers from the DUNGEON constructor which fog table it picks for which clutType and texType,
 * then writes the tables and the choices to a blob. fog_blocks makes one pass to collect the
 * fogParam stores and the type loads, and a second to pair each test with the three stores under
 * it. Code that departs from the expected pattern is an error and never a partial result. push_fog
 * writes each distinct table once and refers to it by its position in sorted order.
 */
#include "tovel/gen/placement/dungeon_fog.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

namespace tovel::dungeon {

namespace {

constexpr std::uint32_t kTableSize = 144;
// How far after a fogParam store its fogIndex store may come.
constexpr std::size_t kIndexReach = 11;

// A fogParam store, with the address last formed in the stored register. table is empty if no
// address was seen for that register, and fog_blocks refuses such a store when it uses it.
struct Store {
  std::size_t index;
  std::optional<std::uint32_t> table;
};
// A load of clutType (0x140) or texType (0x144), told apart by offset.
struct TypeLoad {
  std::size_t index;
  std::uint32_t offset;
};

}  // namespace

Result<FogBlocks> fog_blocks(const Program& program) {
  auto code = function_code(program, "__ct__7DUNGEONFi");
  if (!code) return std::unexpected(code.error());
  const Symbol* bg = program.symbol("GetBG__9WORLD_MANFv");
  if (!bg) return std::unexpected("no symbol GetBG__9WORLD_MANFv");
  const std::vector<std::uint32_t>& words = code->words;

  std::array<std::optional<std::uint32_t>, 32> address{};
  std::vector<Store> stores;
  std::vector<TypeLoad> loads;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i], op = w >> 26, rt = (w >> 16) & 31;
    // Only addiu and ori finish an address in rt. Each new one replaces the last, so a store sees
    // the most recent address formed in its register.
    if (auto built = code->built.at(i); built && (op == 9 || op == 13)) {
      address[rt] = *built;
    } else if (op == 0x2B && (w & 0x03E0FFFFu) == 0x02000144u) {
      // The mask fixes the base to $s0 and the offset to 0x144 while leaving the stored register
      // free.
      stores.push_back({i, address[rt]});
    } else if (op == 35 && !stores.empty() && ((w >> 21) & 31) != 16 && ((w & 0xFFFF) == 0x140 || (w & 0xFFFF) == 0x144)) {
      // Loads count only after the default store and only through a base other than $s0, which
      // keeps reads of the dungeon's own fields at these offsets out of the list.
      loads.push_back({i, w & 0xFFFF});
    }
  }
  if (stores.empty()) return std::unexpected("DUNGEON::DUNGEON: no fogParam store");
  if (!stores[0].table) return std::unexpected("DUNGEON::DUNGEON: the default fogParam is unread");
  // A default store in the last word has no fogIndex store after it to check.
  if (stores[0].index + 1 >= words.size() || words[stores[0].index + 1] != 0xAE000148u)
    return std::unexpected("DUNGEON::DUNGEON: the default fogIndex is not `sw $zero, 0x148($s0)`");
  FogBlocks out;
  out.default_table = *stores[0].table;

  // Loads after the last fogParam store cannot guard one. Left in, they would upset the pairing
  // test or open a block without tables.
  std::erase_if(loads, [&](const TypeLoad& l) { return l.index >= stores.back().index; });
  bool paired = loads.size() % 2 == 0;
  for (std::size_t k = 0; k < loads.size() && paired; ++k) paired = loads[k].offset == (k % 2 ? 0x144u : 0x140u);
  if (!paired) return std::unexpected("DUNGEON::DUNGEON: the fog block's tests are not clutType, texType pairs");

  for (std::size_t k = 0; k < loads.size(); k += 2) {
    const std::size_t a = loads[k].index, b = loads[k + 1].index;
    // A block owns the stores between its texType load and the next block's clutType load; the
    // last block runs to the end of the routine.
    const std::size_t next = k + 2 < loads.size() ? loads[k + 2].index : words.size();
    FogBlock block;
    // Both loads lie before the last store, so a + 1 and b + 1 are words of the routine.
    if ((words[a + 1] & 0xFFFF0000u) != 0x24020000u)
      return std::unexpected(fmt::format("DUNGEON::DUNGEON: clutType test at {} is not `li $v0, C`", a));
    block.clut_type = words[a + 1] & 0xFFFF;
    const std::uint32_t test = words[b + 1];
    // Comparing with zero needs no constant, so a bne against $zero right after the load means
    // texType 0. Any other value shows up as li $v0, C.
    if ((test >> 26) == 5 && ((test >> 16) & 31) == 0)
      block.tex_type = 0;
    else if ((test & 0xFFFF0000u) == 0x24020000u)
      block.tex_type = test & 0xFFFF;
    else
      return std::unexpected(fmt::format("DUNGEON::DUNGEON: texType test at {} not understood", b));

    std::array<std::optional<std::uint32_t>, 3> slots{};  // plain, -4, GetBG
    for (const Store& s : stores) {
      if (s.index <= b || s.index >= next) continue;
      // The fogIndex store must come within the ten words after the fogParam store, as the end of
      // the search is exclusive.
      const std::size_t end = std::min(words.size(), s.index + kIndexReach);
      std::size_t at = s.index;
      while (at < end && (words[at] & 0xFFE0FFFFu) != 0xAE000148u) ++at;
      if (at == end) return std::unexpected(fmt::format("DUNGEON::DUNGEON: no fogIndex after {}", s.index));
      // What happens between the two stores tells the variants apart: a call to GetBG gives slot
      // 2, an addiu of -4 gives slot 1, neither gives slot 0. The call wins whichever comes first,
      // because -4 only counts while the slot is still 0.
      std::size_t slot = 0;
      for (std::size_t i = s.index + 1; i <= at; ++i) {
        const std::uint32_t w = words[i];
        // A jal holds a word address without the top four bits, so both sides are cut to 28 bits
        // before comparing.
        if ((w >> 26) == 3 && ((w << 2) & 0x0FFFFFFCu) == (bg->value & 0x0FFFFFFFu)) slot = 2;
        else if (slot == 0 && (w & 0xFC00FFFFu) == 0x2400FFFCu) slot = 1;
      }
      if (!s.table || slots[slot])
        return std::unexpected(fmt::format("DUNGEON::DUNGEON: block at {} stores a table twice or unread", a));
      slots[slot] = s.table;
    }
    if (!slots[0] || !slots[1] || !slots[2])
      return std::unexpected(fmt::format("DUNGEON::DUNGEON: block at {} lacks a table", a));
    block.plain = *slots[0], block.minus4 = *slots[1], block.get_bg = *slots[2];
    out.blocks.push_back(block);
  }
  return out;
}

Result<void> push_fog(const Program& program, const FogBlocks& fog, placement::Blob& blob) {
  std::vector<std::uint32_t> tables = {fog.default_table};
  for (const FogBlock& b : fog.blocks) tables.insert(tables.end(), {b.plain, b.minus4, b.get_bg});
  // Sorting serves both unique, which drops only neighbouring duplicates, and the binary search in
  // index_of. Tables 0x30, 0x10, 0x30 become 0x10, 0x30, and index_of(0x30) is 1.
  std::ranges::sort(tables);
  tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
  const auto index_of = [&](std::uint32_t t) {
    return static_cast<std::uint32_t>(std::ranges::lower_bound(tables, t) - tables.begin());
  };

  placement::push_u32(blob, static_cast<std::uint32_t>(tables.size()));
  for (std::uint32_t t : tables) {
    // The size is checked only when a symbol starts exactly at the table and states one; a size of
    // 0 passes as unknown.
    if (auto hit = program.symbol_at(t, 0);
        hit && hit->symbol && hit->symbol->value == t && hit->symbol->size != 0 && hit->symbol->size != kTableSize)
      return std::unexpected(fmt::format("{}: {} bytes, expected {}", hit->symbol->name, hit->symbol->size, kTableSize));
    placement::push_bytes(blob, name_at(program, t, "fog"));
    placement::push_u32(blob, t);
    for (std::uint32_t k = 0; k < kTableSize; k += 4) {
      auto word = program.read_u32(t + k);
      if (!word) return std::unexpected(word.error());
      placement::push_u32(blob, *word);
    }
  }
  placement::push_u32(blob, index_of(fog.default_table));
  placement::push_u32(blob, static_cast<std::uint32_t>(fog.blocks.size()));
  for (const FogBlock& b : fog.blocks) {
    blob.push_back(static_cast<std::uint8_t>(b.clut_type));
    blob.push_back(static_cast<std::uint8_t>(b.tex_type));
    for (std::uint32_t t : {b.plain, b.minus4, b.get_bg}) placement::push_u32(blob, index_of(t));
  }
  return {};
}

}  // namespace tovel::dungeon
