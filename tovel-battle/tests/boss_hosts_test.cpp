/*
 * Exercises the hosts through which boss effects reach a fight, by calling them directly and
 * reading what lands in the context's commands, the part's view and the random draw count. The
 * part's host turns a request into commands or a view change, the light host acts on fewer kinds,
 * and the placeholders give neutral answers. Commands are compared by variant index, and by their
 * bytes where the layout matters. Commands and draws add up within one BossFight, so expected
 * positions depend on the order of calls.
 */
#include <gtest/gtest.h>

#include "support/boss_kit.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/data/bytes.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::pt;

// The numbers are positions in the BattleCommand variant, where 22 is EffectStart and 21 is
// Instruction, so moving an alternative changes the expected lists.
std::vector<std::size_t> host_command_kinds(const Commands& commands) {
  std::vector<std::size_t> kinds;
  for (const BattleCommand& c : commands) kinds.push_back(c.index());
  return kinds;
}

TEST(BossEffectHost, EachRequestKindBecomesItsCommandsOrItsViewChange) {
  EffectRequest cue;
  cue.kind = 3;
  cue.cue = 301;
  cue.cue_byte = 4;
  auto screen = [](std::uint8_t sub_kind) {
    EffectRequest r;
    r.kind = 4;
    r.sub_kind = sub_kind;
    r.bytes = {9, 8, 7};
    r.value = 55;
    return r;
  };
  EffectRequest points;
  points.kind = 5;
  points.first = pt(1, 2);
  points.second = pt(3, 4);
  EffectRequest mode;
  mode.kind = 6;
  mode.mode = 3;
  EffectRequest shake;
  shake.kind = 7;
  shake.first = pt(10, 20, 30);
  EffectRequest placed;
  placed.kind = 9;
  placed.placement[0] = 0xAB;
  EffectRequest nothing;
  nothing.kind = 10;

  struct Case {
    const char* name;
    EffectRequest request;
    std::uint8_t camera_state;
    std::int32_t view_mode;
    std::vector<std::size_t> kinds;
    std::pair<std::int32_t, std::int32_t> values;
    std::size_t draws;
  } kCases[] = {
      {"kind 0 starts an effect", EffectRequest::start(0, 3), 0, 0, {22}, {11, 22}, 0},
      {"kind 1 starts an effect", EffectRequest::start(1, 3), 0, 0, {22}, {11, 22}, 0},
      {"kind 2 starts an effect", EffectRequest::start(2, 3), 0, 0, {22}, {11, 22}, 0},
      {"kind 8 starts an effect", EffectRequest::start(8, 3), 0, 0, {22}, {11, 22}, 0},
      {"kind 3 is a cue", cue, 0, 0, {35}, {11, 22}, 0},
      {"sub-kind 1 sets the first value", screen(1), 0, 0, {21}, {11, 55}, 0},
      {"sub-kind 2 only pushes its command", screen(2), 0, 0, {21}, {11, 22}, 0},
      {"sub-kind 3 sets the third value", screen(3), 0, 0, {21}, {55, 22}, 0},
      {"kind 5 in view mode 5", points, 0, 5, {}, {11, 22}, 0},
      {"kind 5 in another mode", points, 0, 4, {}, {11, 22}, 0},
      {"kind 5 without a camera", points, kNoCamera, 5, {}, {11, 22}, 0},
      {"kind 6 sets the view mode", mode, 0, 0, {}, {11, 22}, 0},
      {"kind 7 shakes", shake, 0, 0, {}, {11, 22}, 3},
      {"kind 7 without a camera still draws", shake, kNoCamera, 0, {}, {11, 22}, 3},
      {"kind 9 places two effects", placed, 0, 0, {22, 22}, {11, 22}, 0},
      {"kind 10 does nothing", nothing, 0, 0, {}, {11, 22}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new fight for each case starts the command list and the draw count from zero again.
    BossFight f;
    BossPart& part = f.body.part;
    part.view.camera_state = c.camera_state;
    part.view.mode = c.view_mode;
    const BossView before = part.view;
    // The host starts with the pair 11 and 22. Sub-kind 1 replaces the 22 with the request's 55,
    // sub-kind 3 replaces the 11, and the other cases leave both.
    PartEffectHost host(part, f.ctx, 11, 22);
    host.request(c.request);
    EXPECT_EQ(host_command_kinds(f.ctx.commands), c.kinds);
    EXPECT_EQ(host.values(), c.values);
    EXPECT_EQ(f.rand.draws, c.draws);
    // The points cross over: the request's second becomes the view point and its first the look-at
    // point, but only with a camera and in view mode 5.
    const bool crosswise = c.request.kind == 5 && c.camera_state != kNoCamera && c.view_mode == 5;
    EXPECT_EQ(part.view.view.point, crosswise ? pt(3, 4) : before.view.point);
    EXPECT_EQ(part.view.view.look_at, crosswise ? pt(1, 2) : before.view.look_at);
    // The three draws happen even without a camera, so the random sequence stays the same whether
    // or not the view can shake.
    const bool shaken = c.request.kind == 7 && c.camera_state != kNoCamera;
    EXPECT_EQ(part.view.shake_active, shaken ? 1 : 0);
    if (c.request.kind == 6) {
      EXPECT_EQ(part.view.mode, 3);
    }
    if (c.request.kind == 7 && !shaken) {
      EXPECT_EQ(part.view, before);
    }
  }
}

TEST(BossEffectHost, TheCommandsCarryTheRequestsFields) {
  BossFight f;
  PartEffectHost host(f.body.part, f.ctx, 0, 0);
  EffectRequest start = EffectRequest::start(2, 3);
  start.head[55] = 0x77;
  host.request(start);
  const auto& e = std::get<cmd::EffectStart>(f.ctx.commands.at(0));
  EXPECT_EQ(e.kind(), 5u);
  EXPECT_EQ(le::u32(e.request.data() + 4), 2u);
  // Head byte n lands at request byte n + 4, so 55 is found at 59, just before the word at 60,
  // which is 3 * 256 + 20 = 788 here.
  EXPECT_EQ(e.request[59], 0x77);
  EXPECT_EQ(le::u32(e.request.data() + 60), 3u * 256u + 20u);

  EffectRequest screen;
  screen.kind = 4;
  screen.sub_kind = 2;
  screen.bytes = {9, 8, 7};
  screen.value = -5;
  host.request(screen);
  // The instruction takes the sub-kind, the value and the first of the three bytes.
  EXPECT_EQ(std::get<cmd::Instruction>(f.ctx.commands.at(1)), (cmd::Instruction{2, -5, 9}));

  EffectRequest placed;
  placed.kind = 9;
  placed.placement[15] = 0xCD;
  host.request(placed);
  // The two requests above took positions 0 and 1, so this one's pair sits at 2 and 3. Both carry
  // the placement, whose byte 15 lands at 19, and they differ in byte 20: 2 in the first, 4 in the
  // second.
  for (std::size_t i : {2u, 3u}) {
    const auto& p = std::get<cmd::EffectStart>(f.ctx.commands.at(i));
    EXPECT_EQ(p.kind(), 6u);
    EXPECT_EQ(p.request[4 + 15], 0xCD);
    EXPECT_EQ(p.request[4 + 16], i == 2 ? 2 : 4);
  }
}

TEST(BossEffectHost, TheLightHostStartsEffectsOnlyAndAnswersZeroAndOne) {
  BossFight f;
  LightEffectHost host(f.ctx);
  EXPECT_EQ(host.values(), (std::pair<std::int32_t, std::int32_t>{0, static_cast<std::int32_t>(f32(1.0f))}));
  for (std::uint32_t kind : {0u, 1u, 2u, 8u}) host.request(EffectRequest::start(kind, 1));
  EffectRequest cue;
  cue.kind = 3;
  host.request(cue);
  // Five requests went in, the cue among them, and only three left a command.
  EXPECT_EQ(host_command_kinds(f.ctx.commands), (std::vector<std::size_t>{22, 22, 22}));
  host.inflict(1, 2);
  EXPECT_EQ(host.random(), 0x40000000u);
  // A total of one draw shows that the inflict before it took none.
  EXPECT_EQ(f.rand.draws, 1u);
}

// The recorded hit outlives the hosts, so the host without a routine has to be tried while this is
// still 0, 0.
std::pair<std::int32_t, std::int32_t> g_host_hit{0, 0};
void record_host_hit(std::int32_t a, std::int32_t b, BossPart&, BattleCtx&) { g_host_hit = {a, b}; }

TEST(BossEffectHost, AnInflictReachesTheBossEffectsHitRoutineWhenThereIsOne) {
  BossFight f;
  PartEffectHost quiet(f.body.part, f.ctx, 0, 0);
  quiet.inflict(3, 4);
  EXPECT_EQ(g_host_hit, (std::pair<std::int32_t, std::int32_t>{0, 0}));
  PartEffectHost host(f.body.part, f.ctx, 0, 0, record_host_hit);
  host.inflict(3, 4);
  EXPECT_EQ(g_host_hit, (std::pair<std::int32_t, std::int32_t>{3, 4}));
}

TEST(BossPlaceholders, ATemporaryContextKeepsPointsDrawsItsLcgAndClearsTheCallbackRecords) {
  const ps2f::Vec4 p = pt(12345.0f, -9.5f, 3.0f);
  EXPECT_EQ(placeholder_world().near_point(p), p);
  EXPECT_EQ(placeholder_world().wrap_point(p), p);

  Lcg64 rand = placeholder_rand();
  std::uint64_t s = 1;
  for (int n = 0; n < 3; ++n) {
    // The product wraps modulo 2^64 and the result is the high word cut to 31 bits. From seed 1
    // the first state is 0x5851F42D4C957F2E, which gives 0x5851F42D.
    s = s * 6364136223846793005ull + 1;
    EXPECT_EQ(rand.next_u32(), static_cast<std::uint32_t>(s >> 32) & 0x7FFFFFFFu);
  }
  // Another call starts again from seed 1, unaffected by the three draws above.
  EXPECT_EQ(placeholder_rand().next_u32(), Lcg64(1).next_u32());

  NullBossPartHost host;
  HitVolume volume;
  volume.b = pt(3, 4);
  host.set_volume(2, volume, true);
  EXPECT_EQ(volume.registered, 1);
  host.set_volume(2, volume, false);
  EXPECT_EQ(volume.registered, 0);
  // A move reports false and still zeroes the volume's point, which was 3, 4 until then; the
  // update below changes nothing.
  EXPECT_FALSE(host.move_volume(2, volume));
  EXPECT_EQ(volume.b, ps2f::Vec4{});
  const HitVolume before = volume;
  host.update_volume(2, volume);
  EXPECT_EQ(volume, before);
  EXPECT_EQ(host.ray_point(pt(0, 0), pt(5, 5), 0xFFFFFFFFu), std::nullopt);
  EXPECT_EQ(host.node_position(2, "OBJ_head"), std::nullopt);
  const std::vector<std::string> names{"OBJ_head"};
  std::vector<NodeResult> out(1);
  // The preset 7 reveals any write to the results by a failed lookup; a 0 could hide one.
  out[0].found = 7;
  EXPECT_FALSE(host.node_matrices(2, "ANM_walk", 0, names, out));
  EXPECT_EQ(out[0].found, 7u);
  EXPECT_EQ(host.follow_point(2), std::nullopt);
}

TEST(BossBattleHost, TheContextsHostMeasuresInThePlaneAndPushesThroughTheQueue) {
  BossFight f;
  BattleCtxHost host(f.ctx);
  // The heights 100 and -50 do not count: sqrt(9 + 16) = 5, where the full distance would be about
  // 150.
  EXPECT_EQ(host.plane_distance(pt(0, 0, 100), pt(3, 4, -50)), f32(5.0f));
  EXPECT_EQ(host.unwrap_point(pt(1, 2)), pt(1, 2));
  EXPECT_EQ(host.wrap_point(pt(1, 2)), pt(1, 2));
  host.push_command(cmd::CueAt{pt(0, 0), 5});
  // One push leaves two commands, so the queue does more than append what it is given.
  EXPECT_EQ(host_command_kinds(f.ctx.commands), (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(host.rand().next_u32(), 0x40000000u);
}

}  // namespace
}  // namespace tovel::battle
