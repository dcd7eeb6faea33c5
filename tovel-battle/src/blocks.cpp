/*
 * Looks up rows of combat data by block name or table symbol and answers a miss with an empty
 * result or a default row. The volume overloads fetch that volume's combat data and pass its
 * blocks to the span overloads, which go through block_rows; dust_rows adds a limit and returns a
 * copy.
 */
#include "tovel/battle/blocks.h"

#include "tovel/data/volume.h"

namespace tovel::battle::blocks {
namespace {

// The console's search: halve towards the last name not above the wanted one, then take
// the block only when its name is exactly the one asked for.
template <typename Block>
auto block_rows(std::span<const Block> blocks, std::string_view name, std::size_t start)
    -> std::span<const typename decltype(Block::rows)::value_type> {
  if (blocks.empty()) return {};
  std::size_t base = 0;
  std::size_t size = blocks.size();
  // Needs the blocks in ascending order of name. With five blocks and the wanted name at 3, base
  // goes 0, 2, 3, 3 while size goes 5, 3, 2, 1. Among equal names the last one is taken.
  while (size > 1) {
    const std::size_t half = size / 2;
    // string_view compares its bytes as unsigned values, a prefix first.
    if (blocks[base + half].name <= name) base += half;
    size -= half;
  }
  const Block& found = blocks[base];
  // A start equal to the row count passes and gives an empty span, the same answer as a miss; a
  // larger one must stop here, as subspan would be out of bounds.
  if (found.name != name || start > found.rows.size()) return {};
  return std::span(found.rows).subspan(start);
}

template <typename Row>
Row indexed(const std::vector<Row>& rows, std::size_t index) {
  return index < rows.size() ? rows[index] : Row{};
}

}  // namespace

std::span<const qrEnemyWpInfo> weapon_info(std::span<const WpInfos> infos, std::string_view name, std::size_t start) {
  return block_rows(infos, name, start);
}

std::span<const DustInfoRow> dust_info(std::span<const DustInfos> infos, std::string_view name, std::size_t start) {
  return block_rows(infos, name, start);
}

std::span<const qrEnemyWpInfo> weapon_info(std::uint8_t volume, std::string_view name, std::size_t start) {
  return weapon_info(store::combat(Volume::from_index(volume)).weapon_infos, name, start);
}

std::span<const DustInfoRow> dust_info(std::uint8_t volume, std::string_view name, std::size_t start) {
  return dust_info(store::combat(Volume::from_index(volume)).dust_infos, name, start);
}

std::vector<DustInfoRow> dust_rows(std::span<const DustInfos> infos, std::string_view name, std::size_t start,
                                   std::int32_t count) {
  // Tested before the cast below, where a negative count would become a huge size and take every
  // row.
  if (count < 1) return {};
  const std::span<const DustInfoRow> rows = dust_info(infos, name, start);
  const std::size_t n = std::min(rows.size(), static_cast<std::size_t>(count));
  return {rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n)};
}

qrEnemyBrInfo breath_info(const Combat& combat, std::string_view symbol, std::size_t index) {
  if (symbol == "elBrInfo") return indexed(combat.el_br_info, index);
  if (symbol == "ehkBreathInfo") return indexed(combat.ehk_breath_info, index);
  return {};
}

BreathParamRow breath_param(const Combat& combat, std::string_view symbol, std::size_t index) {
  if (symbol == "elBrParam") return indexed(combat.el_br_param, index);
  if (symbol == "ehkBrParam") return indexed(combat.ehk_br_param, index);
  return {};
}

}  // namespace tovel::battle::blocks
