// A party character's 220-byte record and a few bytes of slot state, loaded into a slot,
// refreshed, ticked, given a condition and stored again: no crash or undefined
// behaviour, rows out of range read as zeros, and the words the battle only carries come
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovel/battle/refresh.h"

namespace {

using namespace tovel::battle;

// Built once, on the first call, and shared by later runs in the process. Equipment lists and
// level_up get two rows apiece: row 0 stays as resize makes it, and row 1 of head and level_up
// carries non-default values, so a record naming row 1 can show an effect.
const Tables& tables() {
  static const Tables t = [] {
    TableSources s = TableSources::blank();
    s.skills.resize(304);
    s.head.resize(2);
    s.body.resize(2);
    s.arm.resize(2);
    s.leg.resize(2);
    for (auto& w : s.weapons) w.resize(2);
    s.head[1].bonus[0] = 999;
    s.head[1].guard = {5, 5, 5, 5, 5};
    s.level_up.resize(2);
    s.level_up[1].fill(700);
    return Tables::build(std::move(s), 0);
  }();
  return t;
}

// Two bytes, low one first, as a signed number: FF FF gives 65535, which the cast turns into -1.
std::int16_t i16_at(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A shorter input must stop here, since the span below takes kBytes bytes and extra_size would
  // wrap round.
  if (size < Param::kBytes) return 0;
  const std::span<const std::uint8_t> record(data, Param::kBytes);
  const std::uint8_t* extra = data + Param::kBytes;
  const std::size_t extra_size = size - Param::kBytes;
  // Bytes past the end read as zero, so a bare record still goes through each step. The highest
  // index asked for is 29, so anything after 220 + 30 = 250 bytes has no effect.
  const auto byte = [&](std::size_t i) -> std::uint8_t { return i < extra_size ? extra[i] : 0; };
  const auto half = [&](std::size_t i) -> std::int16_t {
    return i + 1 < extra_size ? i16_at(extra + i) : 0;
  };

  const Param loaded = Param::from_bytes(record);
  Chara c = Chara::new_member(loaded);
  c.state = static_cast<std::int16_t>(byte(0) % 6);
  c.poison_timer = half(1);
  c.sp_drain_timer = half(3);
  c.hp_regen_timer = half(5);
  c.speed_timer = half(7);
  c.look = static_cast<std::int8_t>(byte(9));
  c.no_loss = byte(10);
  Notes notes;
  const FrameInfo frame{.regen_mode = byte(11), .frame = byte(12), .poison_gate = byte(13) ? -1 : 0,
                        .show_conditions = byte(14), .regen_fast = byte(15)};
  // The first pass differs from the other two in its fourth argument, and each pass starts from
  // what the one before left in the slot.
  for (int i = 0; i < 3; ++i) refresh_params(tables(), c, 1, i != 0, frame, notes);
  apply_condition(tables(), c, 1, 150 + byte(16), notes);
  (void)recover(c, 1, 176 + byte(17) % 6, 0, byte(18) & 1, true, notes);
  (void)condition_display(c, byte(19) & 1, byte(20), byte(19) & 2, byte(19) & 4, byte(19) & 8);
  (void)param_by_code(c, 150 + byte(21));
  (void)dominant_element(c, byte(22) & 1);
  if (byte(23) & 1) (void)c.level_up(tables());

  // The buffer begins as a copy of the input, so a byte that to_bytes leaves unwritten keeps its
  // old value and passes the comparison below.
  std::array<std::uint8_t, Param::kBytes> out{};
  std::copy(record.begin(), record.end(), out.begin());
  c.member()->to_bytes(out);
  const Param back = Param::from_bytes(out);
  const CharaHead& a = loaded.head;
  const CharaHead& b = back.head;
  // Only carried words are compared; the calls above may change the others, such as the HP words.
  // Bytes 18 and 19 are compared raw.
  const bool carried = a.id == b.id && a.word4 == b.word4 && a.flags == b.flags && a.kind_source == b.kind_source &&
                       a.word24 == b.word24 && a.body_radius == b.body_radius && a.word32 == b.word32 &&
                       loaded.word210 == back.word210 && loaded.word212 == back.word212 &&
                       loaded.word218 == back.word218 && out[18] == data[18] && out[19] == data[19];
  if (!carried) std::abort();

  // The same record as a foe's row, refreshed as a foe.
  FoeRow row;
  // The row is filled from loaded, not from c, so the foe starts without the changes made to the
  // member.
  row.head = loaded.head;
  row.base = loaded.base;
  row.max_hp = loaded.max_hp;
  row.max_sp = loaded.max_sp;
  row.protect_max = half(24);
  Chara foe = Chara::new_foe(row);
  foe.foe()->shared.write().protect = half(26);
  foe.foe()->shared.write().protect_break = half(28);
  foe.foe()->shared.write().mods = loaded.mods;
  for (int i = 0; i < 3; ++i) refresh_params(tables(), foe, 2, false, frame, notes);
  return 0;
}
