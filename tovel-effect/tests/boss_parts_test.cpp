// Boss effect parts: the generators each kind starts from the boss table, the shapes and
// their draws, a command handled once, the end of the generators and the bursts, missing
// rows and objects, and a flying part's frame.
#include "tovel/effect/boss/parts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;

// A boss table holding the given rows and force fields, each row's own reference word
// set to its address so that a generator tells which row it came from.
struct BossRig : test::TaskRig {
  // Rows and fields left out of the lists are not added, which lets a test see how a part copes
  // without them.
  explicit BossRig(std::initializer_list<std::uint32_t> rows = {}, std::initializer_list<std::uint32_t> fields = {}) {
    auto& t = world.files.boss_generators;
    for (const std::uint32_t r : rows) {
      // A copy, so that writing the reference below leaves the world's own particle table as it
      // was.
      particle::GeneratorRow row = world.files.particle_tables.generators.at(0);
      row.reference = r;
      t.rows[r] = row;
    }
    for (const std::uint32_t f : fields) t.force_fields[f] = particle::ForceField{{}, f, 0, 0, 0, 0, 0};
  }
  // Lists the generators in the order they stand in the live list, so comparisons check the
  // starting order as well as the choice of rows. Finishing generators still count while they
  // remain in that list.
  std::vector<std::uint32_t> rows() const {
    std::vector<std::uint32_t> out;
    for (const auto& g : world.particles.live) out.push_back(std::uint32_t(g.row.reference));
    return out;
  }
};

// A list declared at namespace scope keeps its backing array for the whole program, so each test
// can pass it to a rig.
std::initializer_list<std::uint32_t> kAllPartRows{part_row(0), part_row(1), part_row(2), part_row(3), part_row(12)};

TEST(BossParts, EachKindStartsItsRowsFromTheBossTable) {
  // Expected addresses are written out from 0x5EF060 in multiples of 56 rather than through
  // part_row, so the helper is checked too. For kind 1 the row at 56 * 3 comes before the one at
  // 56 * 2.
  struct Case {
    std::uint8_t kind;
    std::vector<std::uint32_t> rows;
    std::uint8_t tag;
  } kCases[] = {{0, {0x5EF060}, 1},  // the model with its clump: the fixture has "CMP_x202a"
                {1, {0x5EF060 + 56 * 3, 0x5EF060 + 56 * 2}, 1},
                {2, {0x5EF060 + 56, 0x5EF060 + 56 * 12}, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.kind));
    BossRig rig(kAllPartRows);
    EffectCx cx = rig.cx();
    const BossEffectPart part = new_part(cx, 3, 77, c.kind, 1);
    EXPECT_EQ(rig.rows(), c.rows);
    EXPECT_EQ(part.generators.size(), c.rows.size());
    // The second argument, 3, becomes node 6 with the top bit set: numbers go up in twos because a
    // part stores points at both node and node + 1.
    EXPECT_EQ(part.node, std::int32_t(0x80000006u));
    EXPECT_EQ(part.shape_tag(), c.tag);
    EXPECT_EQ(rig.world.particles.live.at(0).position_link.kind, link::kPoolAnchor);
  }
}

TEST(BossParts, AMissingRowIsSkippedAndAMissingObjectLeavesItsPieceAbsent) {
  // Kind 1 wants rows 3 and 2, in that order. With only row 2 present, the gap at the front must
  // not stop the second generator.
  BossRig rig({part_row(2)});
  EffectCx cx = rig.cx();
  const BossEffectPart part = new_part(cx, 0, 1, 1, 1);
  EXPECT_EQ(rig.rows(), (std::vector<std::uint32_t>{part_row(2)}));
  const auto& m = std::get<part_shape::Model>(part.shape);
  EXPECT_TRUE(m.first.has_value());    // "ANM_x300" is in the fixture's file
  EXPECT_FALSE(m.second.has_value());  // "xeffect" is not loaded here
  EXPECT_TRUE(m.clump.found);          // and so is "CMP_x202a"
  const BossEffectPart quiet = new_part(cx, 0, 1, 0, 0);
  EXPECT_FALSE(std::get<part_shape::Model>(quiet.shape).first.has_value());  // an inactive part poses nothing
}

TEST(BossParts, ACommandIsHandledOnceAndStoresItsNodePoints) {
  BossRig rig(kAllPartRows);
  EffectCx cx = rig.cx();
  BossEffectPart part = new_part(cx, 1, 1, 0, 1);
  BossMotion cmd = BossMotion::make({});
  cmd.state = command_type::kAnimate;
  cmd.position = point(1, 2, 3);
  cmd.rotation = point(4, 5, 6);
  cmd.progress = 7;
  // An animate command returns false, whereas the draw-and-end command used in the next test
  // returns true.
  EXPECT_FALSE(step_part(part, rig.world.elements, cx, cmd));
  EXPECT_EQ(rig.world.elements.anchors.at(part.node), point(1, 2, 3));
  EXPECT_EQ(rig.world.elements.anchors.at(part.node + 1), point(4, 5, 6));
  // The three draw lists are added together because the check only asks that something was drawn,
  // not where it went.
  const std::size_t drawn = rig.world.extra_draws.size() + rig.world.element_draws.size() + cx.draws.size();
  EXPECT_GT(drawn, 0u);  // the posed ANM_x300
  const std::size_t before = cx.draws.size();
  // The command is unchanged, progress included, so the part must recognise it as already handled
  // and draw nothing more.
  EXPECT_FALSE(step_part(part, rig.world.elements, cx, cmd));
  EXPECT_EQ(cx.draws.size(), before);
}

TEST(BossParts, EndingTheGeneratorsStartsTheBurstOfTheKind) {
  // Burst rows are listed in starting order, and a repeated row means two generators from it. An
  // inactive kind 2 part starts none, although the rig holds every row the other cases use.
  struct Case {
    std::uint8_t kind;
    std::uint32_t active;
    std::vector<std::uint32_t> burst;
  } kCases[] = {{0, 1, {burst_row(0), burst_row(0), burst_row(5)}},
                {1, 1, {burst_row(1), burst_row(6), burst_row(13)}},
                {2, 1, {burst_row(2), burst_row(2), burst_row(3), burst_row(4), burst_row(7)}},
                {2, 0, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.kind) * 10 + int(c.active));
    BossRig rig({part_row(0), part_row(1), part_row(2), part_row(3), part_row(12), burst_row(0), burst_row(1),
                 burst_row(2), burst_row(3), burst_row(4), burst_row(5), burst_row(6), burst_row(7), burst_row(13)},
                {burst_field(0), burst_field(4), burst_field(9), burst_field(16), burst_field(2)});
    EffectCx cx = rig.cx();
    BossEffectPart part = new_part(cx, 0, 1, c.kind, c.active);
    // Ended generators stay in the live list, so this count marks where the part's own stop and
    // the burst's begin.
    const std::size_t own = rig.rows().size();
    BossMotion cmd = BossMotion::make({});
    cmd.state = command_type::kDrawAndEnd;
    cmd.position = point(0, 0, 10);
    ASSERT_TRUE(step_part(part, rig.world.elements, cx, cmd));
    EXPECT_TRUE(part.generators.empty());
    // Ending a generator sets it to finishing and drops it from the part's list; it does not take
    // it out of the world at once.
    for (std::size_t k = 0; k < own; ++k) EXPECT_EQ(rig.world.particles.live[k].state, particle::state::kFinishing);
    start_part(part, rig.world.elements, cx, cmd.position);
    const std::vector<std::uint32_t> all = rig.rows();
    const std::vector<std::uint32_t> after(all.begin() + std::ptrdiff_t(own), all.end());
    EXPECT_EQ(after, c.burst);
    for (std::size_t k = own; k < rig.world.particles.live.size(); ++k) {
      EXPECT_EQ(rig.world.particles.live[k].distance_fade, 0);
    }
    if (c.kind == 0 && c.active == 1) {
      const auto& third = rig.world.particles.live[own + 2];
      // The command's z of 10 plus 200 gives 210 for the generator from burst row 5.
      EXPECT_EQ(third.position.z, bits(210));
      ASSERT_TRUE(third.force_fields[0].has_value());
      EXPECT_EQ(third.force_fields[0]->identity, burst_field(4));
      EXPECT_EQ(third.force_fields[2]->identity, burst_field(9));
    }
    if (c.kind == 2) {
      // Only the active burst swaps the shape of a kind 2 part, from tag 2 to tag 3.
      EXPECT_EQ(part.shape_tag(), c.active == 1 ? 3 : 2);
    }
    // A second end finds no generators left to end.
    cmd.progress = 1;
    // The new progress makes this differ from the command just handled, so it is carried out
    // again, this time with an empty generator list.
    EXPECT_TRUE(step_part(part, rig.world.elements, cx, cmd));
  }
}

// The kind-0 burst scatters twenty boss pieces at full size and twenty at half, each of
// ids 15 to 18 and living 90 frames.
TEST(BossParts, TheKindZeroBurstScattersTheBossPieces) {
  // No boss rows are given: the pieces are elements, not generators, and must scatter without
  // them.
  BossRig rig;
  EffectCx cx = rig.cx();
  BossEffectPart part = new_part(cx, 0, 1, 0, 1);
  start_part(part, rig.world.elements, cx, point(0, 0, 10));
  std::map<std::uint32_t, int> by_scale;
  for (const Element& e : rig.world.elements.slots) {
    // Slots also hold free entries and other effects, so only live elements with a piece's id are
    // counted.
    if (!e.live || e.effect_id < 15 || e.effect_id > 18) continue;
    EXPECT_EQ(e.life, 90);
    ++by_scale[e.scale.x];
  }
  // Comparing the whole map also rejects a third size, not just wrong counts for these two.
  EXPECT_EQ(by_scale, (std::map<std::uint32_t, int>{{bits(0.5f), 20}, {bits(1.0f), 20}}));
}

TEST(BossParts, TheKindTwoBurstBecomesTheFixturesShortClip) {
  BossRig rig;
  EffectCx cx = rig.cx();
  BossEffectPart part = new_part(cx, 0, 1, 2, 1);
  start_part(part, rig.world.elements, cx, point(0, 0, 0));
  // This reference points into the part's shape, so the later check sees the pose cleared in
  // place. It would dangle if the step replaced the shape with another alternative.
  auto& anim = std::get<part_shape::Anim>(part.shape);
  ASSERT_TRUE(anim.pose.has_value());  // "ANM_x305"
  BossMotion cmd = BossMotion::make({});
  cmd.state = command_type::kAnimate;
  step_part(part, rig.world.elements, cx, cmd);
  EXPECT_FALSE(anim.pose.has_value());  // the fixture's clip ends at once
}

TEST(BossParts, AFlyingPartReportsItsSoundsAndItsEnd) {
  BossRig rig;
  EffectCx cx = rig.cx();
  BossEffectPart part =
      new_part_boxed(cx, 0, 2, 1, {point(0, 0, 0), point(10, 0, 0), point(20, 0, 0), point(30, 0, 0)});
  EXPECT_EQ(part.id, std::uint32_t(-1));
  int frames = 0;
  // Seeded with go_on at 1 so that the loop is entered; the limit of 200 keeps a flight that never
  // ends from hanging the test.
  FrameResult r{1, {}};
  while (r.go_on == 1 && frames < 200) {
    r = step_frame(part, rig.world.elements, cx);
    ++frames;
  }
  // The same figures as for kind 2 in the motion test: arrival on step 77, end 20 steps later,
  // with the ending frame counted.
  EXPECT_EQ(frames, 77 + 20);
  std::set<std::uint32_t> codes;
  for (const HostRequest& q : rig.host.requests) {
    EXPECT_EQ(q.words[0], tag::kSoundAtWith);
    codes.insert(q.words[5]);
  }
  EXPECT_EQ(codes, (std::set<std::uint32_t>{57, 35}));
  // A part made without a path has no flight to step, so its first frame already reports that it
  // is done.
  BossEffectPart still = new_part(cx, 0, 1, 0, 1);
  EXPECT_EQ(step_frame(still, rig.world.elements, cx).go_on, 0u);
}

}  // namespace
}  // namespace tovel::effect::boss
