/*
 * Builds fresh vectors for the battle code: slots picked from the scene and party, packed codes
 * taken apart, random values, and texts copied or encoded to Shift-JIS. Results follow the order
 * of the list or range that is walked, and input that fails a filter is skipped, while an index
 * past a fixed table goes to fatal. Floats travel as raw 32-bit words, the form the ps2f helpers
 * take. The random builders advance the caller's Rand, so the order of calls and of draws decides
 * the values. collect_part_records is the one that also changes its input.
 */
#include "tovel/battle/collect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include <fmt/core.h>

#include "tovel/battle/damage.h"
#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/sjis.h"

namespace tovel::battle {
namespace {

// The length itself is already out of range: index 12 of a 12-entry table goes to fatal, 11
// passes.
void check_index(std::size_t index, std::size_t length) {
  if (index >= length) tovel::fatal(fmt::format("index {} past the {} entries", index, length));
}

// A foe kind whose side flags are exactly these is a variant that borrows part of the row
// its linked kind names.
constexpr std::uint32_t kLinkingSides = 0x40;

// State 0 is the sole state that counts here; other_members_up uses its own, wider test.
bool stands(const Scene& scene, Slot slot) { return scene.at(slot).state == 0; }

// Reads the 32 random bits as two's complement, so 0xFFFFFFFF becomes -1 and the range is -2^31 to
// 2^31 - 1.
std::int32_t signed_draw(Rand& rand) { return static_cast<std::int32_t>(rand.next_u32()); }

// Keeps the bit pattern: 1.0f becomes 0x3F800000, where a value cast would give 1.
std::uint32_t to_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A draw scaled into -pi to pi as the console forms it: in double, rounded to single.
std::uint32_t draw_angle(Rand& rand) {
  // A draw of 2^30 scales to 0.5 and gives half of pi; -2^31 gives -pi. Single precision in
  // between would round the draw itself to 24 bits and change the low bits of the result.
  const double r = signed_draw(rand);
  return to_bits(static_cast<float>(r * 0x1p-31 * 3.1415927410125732));
}

}  // namespace

// One shared side bit is enough, and a mask of 0 matches nobody. The distance is measured from x
// and y of the origin, and a candidate exactly at the range is kept.
std::vector<Slot> skill_targets_in_range(std::span<const Slot> candidates, const Scene& scene, std::uint32_t side_mask,
                                         std::uint8_t sqrt_sel, const ps2f::Vec4& origin, std::uint32_t range) {
  std::vector<Slot> out;
  for (const Slot slot : candidates) {
    const Chara& c = scene.at(slot);
    if ((c.flags() & side_mask) == 0 || c.state != 0) continue;
    if (ps2f::le(edge_distance(sqrt_sel, c, origin.x, origin.y), range)) out.push_back(slot);
  }
  return out;
}

// Keeps enabled entries of kinds 10 to 15, with the kind in the high half and the id in the low
// half. Id 5 of kind 12 becomes 0xC0005, the layout unpack_codes takes apart.
std::vector<std::uint32_t> collect_usable_entries(std::span<const PackedEntry> entries) {
  std::vector<std::uint32_t> out;
  for (const PackedEntry& e : entries) {
    if (e.kind < 10 || e.kind > 15 || e.id == -1 || e.enabled == 0) continue;
    out.push_back(static_cast<std::uint32_t>(static_cast<std::int32_t>(e.id)) | (std::uint32_t{e.kind} << 16));
  }
  return out;
}

// The slot must be known to the scene before stands looks it up, so the order of the three tests
// matters.
std::vector<Slot> fighting_party_slots(const Party& party, const Scene& scene) {
  std::vector<Slot> out;
  for (const std::optional<Slot>& m : party.members) {
    if (m && scene.contains(*m) && stands(scene, *m)) out.push_back(*m);
  }
  return out;
}

// The ids and members arrays run in parallel, so one index reads both. State 5 counts as up beside
// state 0, and the placement mode must be positive.
std::vector<Slot> other_members_up(const Party& party, std::uint32_t char_id, const Scene& scene) {
  std::vector<Slot> out;
  for (std::size_t i = 0; i < party.members.size(); ++i) {
    if (party.ids[i] == char_id || !party.members[i]) continue;
    const Chara& c = scene.at(*party.members[i]);
    if (c.placement_mode() <= 0 || (c.state != 0 && c.state != 5)) continue;
    out.push_back(*party.members[i]);
  }
  return out;
}

// An absent list gives the same empty result as a list with nobody standing.
std::vector<Slot> active_slots(const std::optional<std::vector<std::optional<Slot>>>& slots, const Scene& scene) {
  std::vector<Slot> out;
  if (!slots) return out;
  for (const std::optional<Slot>& s : *slots) {
    if (s && stands(scene, *s)) out.push_back(*s);
  }
  return out;
}

// Follows the order of ids, so a repeated id repeats its slot. With slot_ids {3, 7, -1, -1, -1},
// the ids {7, -1, 3} give slots[1] then slots[0]; negative ids are skipped first, or -1 would
// match an unused place.
std::vector<Slot> slots_of_ids(std::span<const std::int32_t> ids, const std::array<std::optional<Slot>, 5>& slots,
                               const std::array<std::int32_t, 5>& slot_ids) {
  std::vector<Slot> out;
  for (const std::int32_t id : ids) {
    if (id < 0) continue;
    const auto at = std::find(slot_ids.begin(), slot_ids.end(), id);
    if (at == slot_ids.end()) continue;
    const std::optional<Slot>& s = slots[static_cast<std::size_t>(at - slot_ids.begin())];
    if (s) out.push_back(*s);
  }
  return out;
}

// The map is sorted by slot, so the result is ascending whatever order the members were added in.
std::vector<Slot> flagged_member_slots(const std::map<Slot, MemberAi>& members) {
  std::vector<Slot> out;
  for (const auto& [slot, ai] : members) {
    if (ai.flag_byte == 1) out.push_back(slot);
  }
  return out;
}

// Pairs a row's index with the kind it links to. The flags must equal the linking value, not
// merely contain it, and a link outside the rows is dropped, so the second number can index rows
// directly.
std::vector<std::pair<std::size_t, std::int32_t>> linked_rows(std::span<const EnemyEntry> rows) {
  std::vector<std::pair<std::size_t, std::int32_t>> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CharaHead& head = rows[i].row.head;
    if (head.flags != kLinkingSides || head.kind_source < 0) continue;
    if (static_cast<std::size_t>(head.kind_source) < rows.size()) out.emplace_back(i, head.kind_source);
  }
  return out;
}

// Both ends are included. From -2 to 1 reads entries 0 and 1, since negatives are skipped; a last
// of 12 goes to fatal on reaching that index, and first above last gives an empty list.
std::vector<std::pair<Words4, std::uint32_t>> present_entries_in_range(const std::array<std::optional<Words4>, 12>& table,
                                                                       const std::array<std::uint32_t, 12>& values,
                                                                       std::int64_t first, std::int64_t last) {
  std::vector<std::pair<Words4, std::uint32_t>> out;
  for (std::int64_t i = first; i <= last; ++i) {
    if (i < 0) continue;
    const auto index = static_cast<std::size_t>(i);
    check_index(index, table.size());
    if (table[index]) out.emplace_back(*table[index], values[index]);
  }
  return out;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> unpack_codes(std::span<const std::uint32_t> codes) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  for (const std::uint32_t code : codes) {
    // The limit leaves four bits for the high half, so it is at most 15: 0xC0005 splits into 5 and
    // 12, while 0x100000 is dropped.
    if (code >= 0x100000u) continue;
    out.emplace_back(static_cast<std::uint16_t>(code & 0xFFFF), static_cast<std::uint16_t>(code >> 16));
  }
  return out;
}

std::vector<ps2f::Vec4> random_rotations(Rand& rand, std::int32_t lower, std::int32_t upper) {
  std::vector<ps2f::Vec4> out;
  // Widened to 64 bits first, as the difference of two 32-bit bounds can overflow.
  const std::int64_t count = std::int64_t{upper} - lower;
  if (count <= 0) return out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    ps2f::Vec4 v;
    // Three draws per vector in the order x, y, z; swapping them would give other rotations from
    // the same generator state.
    v.x = draw_angle(rand);
    v.y = draw_angle(rand);
    v.z = draw_angle(rand);
    v.w = ps2f::kOne;
    out.push_back(v);
  }
  return out;
}

// Values run from -2 to zero: a draw of 2^30 gives -1.0, and a draw of 0 gives negative zero,
// whose bits are 0x80000000 and not 0.
std::vector<std::uint32_t> random_negative_floats(std::size_t count, Rand& rand) {
  std::vector<std::uint32_t> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double r = signed_draw(rand);
    out.push_back(to_bits(static_cast<float>(-std::fabs(r * 0x1p-31 * 2.0))));
  }
  return out;
}

std::vector<std::uint16_t> random_small_counts(std::size_t count, Rand& rand) {
  std::vector<std::uint16_t> out;
  out.reserve(count);
  // The remainder keeps the draw's sign, -7 to 7, so the result is 10 to 17. Taking it before abs
  // also avoids the overflow abs would have on -2^31.
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint16_t>(std::abs(signed_draw(rand) % 8) + 10));
  return out;
}

// Two lookups, part to slot and slot to position, both checked before use. A part named twice
// gives its position twice.
std::vector<ps2f::Vec4> part_positions(std::span<const std::uint32_t> parts, const std::array<Slot, 16>& table,
                                       const Scene& scene) {
  std::vector<ps2f::Vec4> out;
  out.reserve(parts.size());
  for (const std::uint32_t part : parts) {
    check_index(part, table.size());
    const Slot slot = table[part];
    check_index(slot, scene.slot_count());
    out.push_back(scene.at(slot).pos);
  }
  return out;
}

std::vector<std::uint32_t> slot_scores(std::span<const Slot> slots, const std::function<std::uint32_t(Slot)>& score) {
  std::vector<std::uint32_t> out;
  out.reserve(slots.size());
  for (const Slot s : slots) out.push_back(score(s));
  return out;
}

// Rows without flag 1 yield 0 instead of being skipped, so result i still belongs to row i.
std::vector<std::uint32_t> scaled_row_values(std::span<const FlaggedValue> rows, std::uint32_t divisor) {
  std::vector<std::uint32_t> out;
  out.reserve(rows.size());
  for (const FlaggedValue& r : rows) out.push_back(r.flag == 1 ? ps2f::div(r.value, divisor) : 0u);
  return out;
}

// Takes the half-open range first to last. Copying stops at the first gap, but the whole range is
// erased: for 2 to 6 with a gap at 4, two records come back and the list shrinks by four.
std::vector<BattleNote> collect_part_records(std::vector<std::optional<BattleNote>>& list, std::size_t first,
                                             std::size_t last) {
  if (first > last || last > list.size()) {
    tovel::fatal(fmt::format("drain range {}..{} past a list of {}", first, last, list.size()));
  }
  std::vector<BattleNote> out;
  out.reserve(last - first);
  for (std::size_t i = first; i < last && list[i]; ++i) out.push_back(std::move(*list[i]));
  const auto begin = list.begin() + static_cast<std::ptrdiff_t>(first);
  list.erase(begin, list.begin() + static_cast<std::ptrdiff_t>(last));
  return out;
}

std::vector<Bytes> sjis_encode_list(std::span<const std::string_view> texts) {
  return sjis_encode_first(texts, texts.size());
}

// An absent text keeps its place as nullopt, so indexes still match the input; an empty text is
// present and goes through the encoder.
std::vector<std::optional<Bytes>> sjis_encode_optional_list(std::span<const std::optional<std::string_view>> texts) {
  std::vector<std::optional<Bytes>> out;
  out.reserve(texts.size());
  for (const auto& text : texts) {
    if (text) out.emplace_back(sjis::encode(*text));
    else out.emplace_back(std::nullopt);
  }
  return out;
}

std::vector<Bytes> sjis_encode_first(std::span<const std::string_view> texts, std::size_t limit) {
  const std::size_t n = std::min(limit, texts.size());
  std::vector<Bytes> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(sjis::encode(texts[i]));
  return out;
}

// Takes at most the first 16 texts of a row. An empty row still yields an empty entry, which keeps
// the rows aligned.
std::vector<std::vector<Bytes>> sjis_encode_row_texts(std::span<const std::vector<std::string_view>> rows) {
  std::vector<std::vector<Bytes>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(sjis_encode_first(row, 16));
  return out;
}

// Copies the characters, so the result can outlive the buffers the views point into.
std::vector<std::string> own_texts(std::span<const std::string_view> texts) {
  return {texts.begin(), texts.end()};
}

std::vector<std::vector<std::string>> own_text_rows(std::span<const std::array<std::string_view, 22>> rows) {
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(own_texts(row));
  return out;
}

}  // namespace tovel::battle
