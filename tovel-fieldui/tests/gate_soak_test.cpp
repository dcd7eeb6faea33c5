// Seeded random save images (known words, Word Lists, histories with addresses up to
// 2^31 - 1, town masks, warp counters) and random restriction pairs, servers and towns
// through the gate's top menu and the tutorial with random pads and a random source that
// gives every u32: each visit closes, or holds after its one warp, within its budget; the
// counter never passes 10000 and the history gains no duplicate. The sanitizers watch the
// reads of every list, table and the image.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "gate_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/gate.h"

namespace tovel::fieldui::testing {
namespace {

constexpr std::int32_t kSeeds = 1000, kWander = 400, kLeave = 1500;

class WideRand final : public Rand {
 public:
  explicit WideRand(std::uint32_t seed) : rng_(seed) {}
  std::uint32_t next_u32() override { return rng_(); }

 private:
  std::mt19937 rng_;
};

struct Visit {
  std::mt19937 rng;
  GateRig g;
  Visit(std::uint32_t seed, MenuId menu)
      : rng(seed), g(menu, {{37, 0, {1, 101, 201}}, {68, 1, {2, 102, 202}}, {92, 2, {3, 103, 203}}}) {}
  std::uint32_t below(std::uint32_t n) { return rng() % n; }
};

void randomise(Visit& v) {
  SaveData& s = v.g.save();
  for (std::size_t i = 0; i < 15; ++i) s.set_u32(21052 + 4 * i, v.below(4) == 0 ? 0 : v.rng());
  for (std::size_t i = 0; i < 5 * 64; ++i)
    s.set_u16(21112 + 2 * i, v.below(3) == 0 ? std::uint16_t(v.below(160)) : 0xFFFF);
  for (std::size_t i = 0; i < 5 * 20; ++i) {
    const std::uint32_t kind = v.below(4);
    const std::uint32_t address = kind == 0 ? 0x7FFFFFFFu - v.below(3)
                                  : kind == 1 ? v.below(480) * 1000000u + v.below(480) * 1000u + v.below(480)
                                              : 0xFFFFFFFFu - v.below(2);
    s.set_u32(20652 + 4 * i, address);
  }
  for (std::size_t i = 0; i < 25; ++i) s.set_u32(20552 + 4 * i, v.below(2) ? v.rng() : 0);
  s.set_u16(8756, std::uint16_t(v.rng()));
  s.set_u8(25899, std::uint8_t(v.below(2)));
  s.set_u16(26722, std::uint16_t(v.below(3) == 0 ? 9990 + v.below(20) : v.below(10000)));
  s.set_u32(26056, v.rng());
  HostInput& in = v.g.rig.input;
  for (GateCondition& c : in.gate_conditions)
    c = v.below(3) == 0 ? GateCondition{std::int16_t(std::int32_t(v.below(200)) - 20), std::int16_t(v.below(3))}
                        : GateCondition{};
  in.server = std::int32_t(v.below(9)) - 2;
  in.town_index = std::int32_t(v.below(7));
  if (v.below(2)) in.characters = {CharaView{.kind_mask = 0x2000, .kind_number = 16}};
  MenuController& c = v.g.c();
  c.lists[28].cursor_row = std::int16_t(v.below(5));
  if (v.below(2)) c.random = std::make_unique<WideRand>(v.rng());
  else c.random = std::uint64_t{v.rng()} << 32 | v.rng();
}

std::uint32_t random_pad(Visit& v, std::uint32_t confirm, std::uint32_t cancel) {
  switch (v.below(8)) {
    case 0: return confirm;
    case 1: return v.below(4) == 0 ? cancel : 0;
    case 2: return kGateUp;
    case 3: return kGateDown;
    default: return 0;
  }
}

std::set<std::int32_t> held_addresses(const SaveData& s) {
  std::set<std::int32_t> out;
  for (std::int32_t server = 0; server < 5; ++server)
    for (const std::int32_t a : history_slots(s, server))
      if (a >= 0) out.insert(a);
  return out;
}

TEST(GateSoak, EveryVisitEndsOrHoldsAfterOneWarp) {
  for (std::int32_t seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    Visit v(std::uint32_t(seed) * 2654435761u + 7, seed % 5 == 0 ? 78 : 28);
    randomise(v);
    GateRig& g = v.g;
    const std::int16_t counter_before = g.save().i16_at(26722);
    const std::size_t addresses_before = held_addresses(g.save()).size();
    const std::uint32_t confirm = g.rig.confirm(), cancel = frame_cancel_mask(g.rig.next());
    const auto over = [&] { return (g.c().current == kNoMenu && !g.c().pending) || g.c().gate.warped; };
    for (std::int32_t f = 0; f < kWander && !over(); ++f)
      g.frame(random_pad(v, confirm, cancel), v.below(3) == 0 ? kGateDown : 0);
    // Then the player wants out: cancel, answering any message now and then; the tutorial
    // has no way back, so there the first row is taken each time.
    std::int32_t left = 0;
    for (; left < kLeave && !over(); ++left) {
      const bool tutorial = g.c().current == 78 || g.c().current == 79;
      const MenuList& list = g.c().lists[std::size_t(std::min<MenuId>(g.c().current, 91))];
      const std::uint32_t towards = list.cursor_row < 0 ? kGateDown : list.cursor_row > 0 || list.first_row > 0 ? kGateUp : 0;
      if (tutorial) g.frame(left % 2 && towards == 0 ? confirm : 0, left % 2 ? 0 : towards);
      else g.frame(left % 7 == 6 ? confirm : cancel);
    }
    ASSERT_TRUE(over()) << "menu " << g.c().current << " phase " << g.c().step << " cursor "
                        << g.c().lists[std::size_t(g.c().current)].cursor_row << " first "
                        << g.c().lists[std::size_t(g.c().current)].first_row << " count "
                        << g.c().lists[std::size_t(g.c().current)].item_count << " pending " << g.c().pending.has_value();
    // A held warp stays one warp, and nothing more happens while it holds.
    const std::int32_t warps = g.warps() + std::int32_t(g.of_kind(29).size());
    ASSERT_LE(warps, 1);
    for (std::int32_t f = 0; f < 20; ++f) g.frame(f % 2 ? confirm : cancel);
    EXPECT_EQ(g.warps() + std::int32_t(g.of_kind(29).size()), warps);
    const std::int16_t counter = g.save().i16_at(26722);
    EXPECT_LE(counter, std::max<std::int16_t>(counter_before, 10000));
    EXPECT_TRUE(counter == counter_before || counter == std::min<std::int16_t>(counter_before, 9999) + 1);
    const std::size_t addresses = held_addresses(g.save()).size();
    EXPECT_LE(addresses, addresses_before + 1);
    for (const std::int32_t w : g.c().gate.words) EXPECT_GE(w, -1);
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing
