// Random messages and orders poured into a running party: every step of the members'
// intake, commands, inbox, passes and follow modes meets values outside its tables, and
// nothing stops the run but the rules' own stops (none of which a listed member meets).
#include <gtest/gtest.h>

#include <map>

#include "support/member_kit.h"
#include "tovel/battle/follow/modes.h"
#include "tovel/battle/party_ai/commands.h"
#include "tovel/battle/party_ai/inbox.h"
#include "tovel/battle/party_ai/intake.h"
#include "tovel/battle/party_ai/passes.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle::orders_fuzz {
namespace {

// Rays hit on every other call, so that steering and probing both happen.
class FlickerWorld final : public BattleWorld {
 public:
  std::uint32_t ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override {
    return (++calls_ & 1) != 0 ? 0x41200000u : 0xBF800000u;
  }

 private:
  std::uint32_t calls_ = 0;
};

class Passing final : public follow::MemberMotion {
 public:
  std::int32_t request(const follow::MemberRequest& r, Scene&, PartyAi&, std::int32_t, std::int32_t) override {
    return static_cast<std::int32_t>(r.kind & 1);
  }
};

std::optional<Slot> maybe_slot(Lcg64& r) {
  const std::uint64_t v = r.next_u32();
  if ((v & 7) == 0) return std::nullopt;
  return static_cast<Slot>((v >> 3) % 12);
}

TEST(PartyOrdersFuzz, TenThousandMessagesAndOrdersIntoARunningParty) {
  testkit::MemberBench b;
  party_ai::RequestLogic logic;
  party_ai::MemberCx cx{b.ctx, b.orders, logic};
  b.w.give_item(2, 0, 13, 1, 50);
  b.w.give_item(3, 0, 13, 1, 50);
  FlickerWorld world;
  Passing motion;
  Lcg64 r(0x5EED);
  for (std::uint32_t n = 0; n < 10000; ++n) {
    const std::uint32_t pick = r.next_u32();
    PartyAi& p = b.w.party_ai;
    if ((pick & 3) == 0 || (pick & 3) == 2) {
      // A message of any family and index, from and to anybody.
      // Senders and recipients of the three registered ids mostly.
      const std::uint32_t code = (r.next_u32() % 13) << 16 | (r.next_u32() % 26);
      p.post(code, static_cast<std::int16_t>(r.next_u32() % 5) - 1, static_cast<std::int16_t>(r.next_u32() % 5) - 1,
             static_cast<std::int16_t>(r.next_u32() & 1), static_cast<std::uint16_t>(r.next_u32() % 12),
             static_cast<std::int32_t>(r.next_u32()), maybe_slot(r));
    } else if ((pick & 3) == 1) {
      const Slot member = 1 + (pick >> 2) % 2;
      // Mostly the orders that become commands, now and then anything at all.
      constexpr std::int32_t kCommands[] = {0, 2, 4, 5, 10, 11, 13, 14, 16, 17, 18, 19, 19, 19};
      const std::uint32_t k = r.next_u32();
      const auto kind = k % 3 == 0 ? static_cast<std::int32_t>(k % 130) - 10
                                   : kCommands[(k >> 2) % std::size(kCommands)];
      (void)party_ai::give_order(b.ctx, member, kind, maybe_slot(r), static_cast<std::int16_t>(r.next_u32() % 400 - 50));
    }
    // The party's orders and the slots change under the members now and then.
    if ((pick >> 8) % 17 == 0) {
      b.orders.mode_flag = static_cast<std::int32_t>(r.next_u32() % 3);
      b.orders.setting = static_cast<std::int32_t>(r.next_u32() % 4);
      b.orders.order_word = static_cast<std::int16_t>(r.next_u32() % 7);
      b.orders.tactic = static_cast<std::int32_t>(r.next_u32() % 8);
      b.orders.preference = static_cast<std::int32_t>(r.next_u32() % 9) - 1;
      b.orders.item = (r.next_u32() & 1) != 0 ? -1 : 3;
      p.party_block = (r.next_u32() % 5 == 0) ? 3 : 0;
      b.orders.item_lock = static_cast<std::int32_t>(r.next_u32() % 4 == 0);
    }
    if ((pick >> 12) % 13 == 0) {
      Chara& c = b.at(1 + (pick >> 16) % 3);
      const std::uint32_t state = r.next_u32() % 12;
      c.state = static_cast<std::uint16_t>(state < 6 ? 0 : state - 6);
      c.cond_c_timer = static_cast<std::int16_t>(r.next_u32() % 3);
      c.skill = static_cast<std::int16_t>(r.next_u32() % 4);
      c.skill_mode = static_cast<std::uint16_t>(r.next_u32() % 2);
      c.hp = static_cast<std::int16_t>(r.next_u32() % 200);
    }
    p.step();
    for (Slot m = 1; m < 3; ++m) {
      party_ai::read_inbox(cx, m);
      party_ai::take_orders(cx, m);
      party_ai::run_command(cx, m);
      b.ai(m).control_state = static_cast<std::uint8_t>(b.ai(m).control_state | 0x18);
      (void)party_ai::status_pass(cx, m, static_cast<std::uint8_t>(n & 1));
      follow::FollowCx fcx{b.w.tables, world, motion, maybe_slot(r), r.next_u32() % 3};
      fcx.step_factor = ps2f::kOne;
      FollowAi::entry(p, m).step = 0x42C80000u;
      const follow::MemberRequest req{r.next_u32() % 8,
                                      {static_cast<std::int32_t>(m), static_cast<std::int32_t>(r.next_u32() & 1),
                                       static_cast<std::int32_t>(r.next_u32() % 14) - 2}};
      (void)follow::dispatch(fcx, req, b.w.scene, p, 0, 0);
      const MemberAi& ai = b.ai(m);
      ASSERT_GE(ai.inbox_count, 0);
      ASSERT_LE(ai.inbox_count, 10);
      ASSERT_LT(ai.inbox_front, 10);
      ASSERT_LT(ai.inbox_back, 10);
    }
  }
  // The run reached what it was for: commands taken, refused and carried out, lines said,
  // actions cancelled and message 7 acted on.
  std::map<std::uint64_t, int> moves;
  std::map<std::uint16_t, int> events;
  for (const StageCommand& e : b.w.world.requests) {
    ++events[e.kind];
    if (e.kind == party_ai::kMoveEvent) ++moves[e.words[0]];
  }
  for (const std::uint64_t move : {2, 3, 6, 8, 10, 11, 19, 22}) EXPECT_GT(moves[move], 0) << "move " << move;
  for (const std::uint16_t kind : {0, 15}) EXPECT_GT(events[kind], 0) << "event " << kind;
}

}  // namespace
}  // namespace tovel::battle::orders_fuzz
