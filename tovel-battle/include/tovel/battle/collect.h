#pragma once
// Small list-building queries of the battle code over slots, the party, packed codes,
// texts and random draws. Each takes its source list and answers a fresh list, in source
// order, of what passes its rule; none changes its inputs.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/battle/note.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

struct MemberAi;
struct Party;
struct Scene;

// The candidates whose side flags meet the mask, which stand (state 0) and whose edge
// distance from the origin (x and y) is at most the range.
std::vector<Slot> skill_targets_in_range(std::span<const Slot> candidates, const Scene& scene, std::uint32_t side_mask,
                                         std::uint8_t sqrt_sel, const ps2f::Vec4& origin, std::uint32_t range);

// One of the forty four-byte entries of a character's list in the save block.
struct PackedEntry {
  std::int16_t id = -1;
  std::uint8_t kind = 0;
  std::uint8_t enabled = 0;
};
// The enabled entries of kinds 10 to 15 with an id, each as the id widened with its sign
// OR the kind shifted left by 16.
std::vector<std::uint32_t> collect_usable_entries(std::span<const PackedEntry> entries);

// The members present, listed in the scene and standing.
std::vector<Slot> fighting_party_slots(const Party& party, const Scene& scene);
// The other members up: not the given character, present, in a positive mode (1 to 3)
// and active or reviving (state 0 or 5).
std::vector<Slot> other_members_up(const Party& party, std::uint32_t char_id, const Scene& scene);
// The present entries whose slot stands; none for an absent list.
std::vector<Slot> active_slots(const std::optional<std::vector<std::optional<Slot>>>& slots, const Scene& scene);
// For each id that is not negative, the slot of the first of the five ids it equals,
// when that slot is present.
std::vector<Slot> slots_of_ids(std::span<const std::int32_t> ids, const std::array<std::optional<Slot>, 5>& slots,
                               const std::array<std::int32_t, 5>& slot_ids);
// The slots whose member AI record has its flag byte at 1, in slot order.
std::vector<Slot> flagged_member_slots(const std::map<Slot, MemberAi>& members);
// The foe kind rows that take part of another row: side flags exactly 64 and a linked foe
// kind naming a row of the same list, each as (row index, linked foe kind).
std::vector<std::pair<std::size_t, std::int32_t>> linked_rows(std::span<const EnemyEntry> rows);

// The present entries of indices first to last (inclusive, at most 11) with the value
// beside each.
using Words4 = std::array<std::uint32_t, 4>;
std::vector<std::pair<Words4, std::uint32_t>> present_entries_in_range(const std::array<std::optional<Words4>, 12>& table,
                                                                       const std::array<std::uint32_t, 12>& values,
                                                                       std::int64_t first, std::int64_t last);
// Codes below 0x100000 as (low 16 bits, the bits above).
std::vector<std::pair<std::uint16_t, std::uint16_t>> unpack_codes(std::span<const std::uint32_t> codes);
// upper - lower rotations (none when not positive): x, y and z each one draw scaled into
// -pi to pi, w 1.0.
std::vector<ps2f::Vec4> random_rotations(Rand& rand, std::int32_t lower, std::int32_t upper);
// Per entry one draw r: -|r / 2^31 * 2| as a float, -2.0 to -0.0.
std::vector<std::uint32_t> random_negative_floats(std::size_t count, Rand& rand);
// Per entry one draw r: |r % 8| + 10, 10 to 17.
std::vector<std::uint16_t> random_small_counts(std::size_t count, Rand& rand);

// The position of the slot the part table names for each part number; a number past the
// table or a slot past the scene stops the process.
std::vector<ps2f::Vec4> part_positions(std::span<const std::uint32_t> parts, const std::array<Slot, 16>& table,
                                       const Scene& scene);
// One score per slot, in order.
std::vector<std::uint32_t> slot_scores(std::span<const Slot> slots, const std::function<std::uint32_t(Slot)>& score);
// A row with its flag set gives its value divided by the divisor, any other 0.
struct FlaggedValue {
  std::uint8_t flag = 0;
  std::uint32_t value = 0;
};
std::vector<std::uint32_t> scaled_row_values(std::span<const FlaggedValue> rows, std::uint32_t divisor);

// The notes of [first, last) taken out of the list, up to the first empty entry (none);
// the whole range leaves the list either way, and the entries behind it move up.
std::vector<BattleNote> collect_part_records(std::vector<std::optional<BattleNote>>& list, std::size_t first,
                                             std::size_t last);

// Shift-JIS conversions of text lists.
std::vector<Bytes> sjis_encode_list(std::span<const std::string_view> texts);
std::vector<std::optional<Bytes>> sjis_encode_optional_list(std::span<const std::optional<std::string_view>> texts);
// The first `limit` texts (all when fewer).
std::vector<Bytes> sjis_encode_first(std::span<const std::string_view> texts, std::size_t limit);
// For each record, at most its first 16 texts.
std::vector<std::vector<Bytes>> sjis_encode_row_texts(std::span<const std::vector<std::string_view>> rows);
std::vector<std::string> own_texts(std::span<const std::string_view> texts);
std::vector<std::vector<std::string>> own_text_rows(std::span<const std::array<std::string_view, 22>> rows);

}  // namespace tovel::battle
