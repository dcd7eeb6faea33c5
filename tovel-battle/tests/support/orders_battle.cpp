#include "orders_battle.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "party_kit.h"
#include "tovel/battle/follow/modes.h"
#include "tovel/battle/party_ai/commands.h"
#include "tovel/battle/party_ai/inbox.h"
#include "tovel/battle/party_ai/intake.h"
#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {
namespace orders_run {
namespace {

constexpr Slot kLeader = 0, kFoe = 3;
constexpr float kWallX = 600.0f, kWallHalf = 300.0f;
constexpr std::uint32_t kLeaderWalks = 650;

float value(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A wall across x = 600 from y = -300 to 300: a ray that crosses it hits at the distance
// along the ray; the others miss (-1.0).
class WalledWorld final : public BattleWorld {
 public:
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t, bool) override {
    const double x0 = value(from.x), y0 = value(from.y), x1 = value(to.x), y1 = value(to.y);
    if ((x0 - kWallX) * (x1 - kWallX) > 0 || x0 == x1) return 0xBF800000u;
    const double t = (kWallX - x0) / (x1 - x0);
    const double y = y0 + t * (y1 - y0);
    if (y < -kWallHalf || y > kWallHalf) return 0xBF800000u;
    return f32(static_cast<float>(t * std::hypot(x1 - x0, y1 - y0)));
  }
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
};

// The member's own motion: a blocked way is never taken over.
class StillMotion final : public follow::MemberMotion {
 public:
  std::int32_t request(const follow::MemberRequest&, Scene&, PartyAi&, std::int32_t, std::int32_t) override {
    return 0;
  }
};

void put_word(std::array<std::uint8_t, 36>& row, std::size_t at, float v) {
  const std::uint32_t bits = f32(v);
  std::memcpy(row.data() + at, &bits, 4);
}

struct Order {
  std::uint32_t frame;
  Slot member;
  std::int32_t kind;
  std::optional<Slot> target;
  std::int16_t skill;
  const char* says;
};

// What the player orders and when.
constexpr Order kOrders[] = {
    {30, 1, 11, kFoe, -1, "attack that foe"},
    {60, 2, 5, kFoe, 150, "use skill"},
    {330, 1, 19, std::nullopt, -1, "use item"},
    {450, 1, 4, std::nullopt, -1, "follow me"},
    {600, 2, 10, std::nullopt, -1, "stay back"},
};

struct OrdersScenario {
  PartyWorld w{1, 2, 3, {1200.0f}};
  WalledWorld world;
  StillMotion motion;
  Mt19937 random;
  party_ai::PartyOrders orders;
  party_ai::RequestLogic logic;
  std::array<std::uint32_t, 3> cast_frames{};

  OrdersScenario() {
    orders.mode_flag = 1;
    orders.setting = 2;
    w.area.leader = kLeader;
    for (auto& row : w.tables.ai_params) {
      put_word(row, 8, 400.0f);   // the act range
      put_word(row, 16, 150.0f);  // engage
      put_word(row, 20, 100.0f);  // hold
      put_word(row, 24, 50.0f);   // turn
    }
    for (Slot s = 0; s < 3; ++s) {
      Chara& c = w.at(s);
      c.ai = s == kLeader ? 0 : 1;
      c.pos = c.center = {f32(-200.0f * static_cast<float>(s)), f32(100.0f * static_cast<float>(s)), 0, ps2f::kOne};
      FollowAi& f = FollowAi::entry(w.party_ai, s);
      f.step = f32(100.0f);
      f.extra_step = f32(20.0f);
      MemberAi& ai = w.ai(s);
      ai.mode = 1;
      ai.command = -1;
    }
    w.at(kFoe).pos = w.at(kFoe).center = {f32(1200.0f), 0, 0, ps2f::kOne};
    w.set_skills(3, {150});
    w.at(2).sp = 80;
    w.give_item(2, 0, 13, 1, 2);
  }

  follow::FollowCx follow_cx() {
    follow::FollowCx cx{w.tables, world, motion, kLeader, follow::kSteerControl};
    cx.step_factor = ps2f::kOne;
    cx.follow_distance = f32(150.0f);
    cx.party_ids = {0, 2, 3};
    cx.formation = {0, 0x2000, -0x2000, 0};
    return cx;
  }

  // The follow request a member's mode makes: chase its target in Engage, face it while
  // casting, make way while it stays back, else keep its place.
  follow::MemberRequest request_for(Slot s) const {
    const MemberAi& ai = w.party_ai.member_ais.at(s);
    const std::int32_t target = ai.target ? static_cast<std::int32_t>(*ai.target) : 0;
    const std::int32_t me = static_cast<std::int32_t>(s);
    if (ai.mode == 3) return {2, {me, ai.target ? 1 : 0, target}};
    if (ai.mode == 5) return {3, {me, ai.target ? 1 : 0, target}};
    // A member held back makes way while the leader is near, else it comes to its place.
    if (ai.stay_back != 0 && ps2f::lt(ai.leader_gap, f32(260.0f))) return {5, {me, 0, 0}};
    return {4, {me, 0, 0}};
  }

  void step_member(Slot s) {
    AiCtx ctx = w.ctx(random);
    party_ai::MemberCx cx{ctx, orders, logic};
    MemberAi& ai = w.ai(s);
    ai.leader_gap = party_ai::body_gap(w.tables.volume, w.scene, s, kLeader);
    party_ai::read_inbox(cx, s);
    party_ai::take_orders(cx, s);
    party_ai::run_command(cx, s);
    for (const std::uint8_t pass : {party_ai::kCurePass, party_ai::kBuffPass}) (void)party_ai::status_pass(cx, s, pass);
    carry_out_cast(s);
    follow::FollowCx fcx = follow_cx();
    follow::dispatch(fcx, request_for(s), w.scene, w.party_ai, 0, 0);
    MemberAi& now = w.ai(s);
    if (now.steer_hold > 0) --now.steer_hold;
    ++now.decision_count;
    move(s);
  }

  // What the world does with a member casting at its target: the skill starts 40 frames
  // in and is over 60 frames later.
  void carry_out_cast(Slot s) {
    MemberAi& ai = w.ai(s);
    Chara& c = w.at(s);
    if (ai.mode != 5 || !ai.target) {
      cast_frames[s] = 0;
      return;
    }
    ++cast_frames[s];
    if (cast_frames[s] == 40) c.skill = ai.cast_skill;
    if (cast_frames[s] == 100) c.skill = 0;
  }

  // The member's motion: along its heading while its follow flag is up, walking or
  // running, and stopped by the wall, which it has to steer around.
  void move(Slot s) {
    const FollowAi& f = w.party_ai.follow_ais.at(s);
    if ((f.moving & 1) == 0) return;
    Chara& c = w.at(s);
    const std::uint32_t pace = f32(f.running != 0 ? 30.0f : 20.0f);
    ps2f::Vec4 to = c.pos;
    to.x = ps2f::add(c.pos.x, ps2f::mul(pace, libm::sinf(f.rot.z)));
    to.y = ps2f::sub(c.pos.y, ps2f::mul(pace, libm::cosf(f.rot.z)));
    if (world.ray_distance(c.pos, to, 0, false) != 0xBF800000u) {
      // Against the wall the member slides along it.
      to.x = c.pos.x;
      if (world.ray_distance(c.pos, to, 0, false) != 0xBF800000u) return;
    }
    c.pos = c.center = to;
  }

  std::string line(std::uint32_t frame) const {
    std::string out = fmt::format("frame {}", frame);
    for (Slot s = 1; s < 3; ++s) {
      const Chara& c = w.scene.at(s);
      const MemberAi& ai = w.party_ai.member_ais.at(s);
      const FollowAi& f = w.party_ai.follow_ais.at(s);
      out += fmt::format(" m{}={:.1f},{:.1f} mode={} cmd={}/{} flags={}{} hold={} heading={:.3f}", s, value(c.pos.x),
                         value(c.pos.y), ai.mode, ai.command, ai.command_state, f.moving, f.running, ai.steer_hold,
                         value(f.rot.z));
    }
    std::size_t busy = 0;
    for (const BoardMessage& m : w.party_ai.board) busy += m.in_use != 0 ? 1 : 0;
    return out + fmt::format(" board={} block={} moves={}", busy, w.party_ai.party_block, w.world.requests.size());
  }
};

}  // namespace
}  // namespace orders_run

std::optional<std::vector<std::string>> run_orders_scenario(std::string_view name, std::uint32_t frames) {
  using namespace orders_run;
  if (name != "orders") return std::nullopt;
  OrdersScenario s;
  std::vector<std::string> lines;
  for (std::uint32_t n = 1; n <= frames; ++n) {
    s.w.party_ai.step();
    for (const Order& o : kOrders) {
      if (o.frame != n) continue;
      AiCtx ctx = s.w.ctx(s.random);
      const std::uint32_t answer = party_ai::give_order(ctx, o.member, o.kind, o.target, o.skill);
      lines.push_back(fmt::format("frame {} order \"{}\" to m{}: {}", n, o.says, o.member, answer));
    }
    // Late in the fight the leader walks off past the member holding back.
    if (n > kLeaderWalks && n <= kLeaderWalks + 100) {
      Chara& leader = s.w.at(orders_run::kLeader);
      leader.pos.x = leader.center.x = ps2f::sub(leader.pos.x, f32(4.0f));
    }
    for (Slot m = 1; m < 3; ++m) s.step_member(m);
    if (n % 20 == 0) lines.push_back(s.line(n));
  }
  return lines;
}

}  // namespace tovel::battle::testkit
