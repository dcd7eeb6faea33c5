#pragma once
// World combat's lookups of console tables in the volume's `combat` group by name: the
// races' weapon-trail and dust blocks (sorted by name, found by binary search), and the
// breaths and breath parameters by their symbol. A name, symbol or index that is not
// there answers empty; rows are the store's, passed on unchanged.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/combat_tables.h"

namespace tovel::battle::blocks {

// The rows of the block named exactly `name` from row `start` on; empty past the block,
// for a start past its rows, or for a name that only shares a prefix.
std::span<const qrEnemyWpInfo> weapon_info(std::span<const WpInfos> infos, std::string_view name, std::size_t start);
std::span<const DustInfoRow> dust_info(std::span<const DustInfos> infos, std::string_view name, std::size_t start);
std::span<const qrEnemyWpInfo> weapon_info(std::uint8_t volume, std::string_view name, std::size_t start);
std::span<const DustInfoRow> dust_info(std::uint8_t volume, std::string_view name, std::size_t start);

// The first `count` rows of the dust block from `start`, copied; none for a count below 1.
std::vector<DustInfoRow> dust_rows(std::span<const DustInfos> infos, std::string_view name, std::size_t start,
                                   std::int32_t count);

// "elBrInfo" and "ehkBreathInfo" name the two breath lists, "elBrParam" and "ehkBrParam"
// their parameters; any other symbol, or an index past the list, gives the empty entry.
qrEnemyBrInfo breath_info(const Combat& combat, std::string_view symbol, std::size_t index);
BreathParamRow breath_param(const Combat& combat, std::string_view symbol, std::size_t index);

}  // namespace tovel::battle::blocks
