// Ulvareth's second form on the small field: its set-up with five dormant roots, the
// pattern sets, the hit reaction's barrier with its points and its timer, and the cut to
// a tenth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "boss_kit.h"
#include "damage_kit.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/second.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

using testkit::pt;
namespace second = ulvareth::second;

// Fills the two scripts and gives the form and both root tables the same 25 clips. The names are
// built once and live until the program ends, so they outlast every Combat made from them.
Combat second_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> super) {
  Combat c;
  c.ulvareth_b_normal = std::move(normal);
  c.ulvareth_b_super = std::move(super);
  static const std::vector<std::string> kSecondClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 25; ++i) v.push_back("ANM_ex8b_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kSecondClips) {
    c.ulvareth_b_anims.emplace_back(clip);
    c.ulvareth_root_anims_a.emplace_back(clip);
    c.ulvareth_root_anims_b.emplace_back(clip);
  }
  c.ulvareth_dmg_barrier.emplace_back("ANM_ex8bria");
  return c;
}

// Builds the form ready for its first frame. The lists, the barrier's foe row and the clip lookup
// must be in place before set_up, which already runs the first code. The value is written after it
// and serves as current and maximum, so the default 30000 puts half at 15000 and a fifth at 6000.
struct SecondFight : testkit::BossFight {
  explicit SecondFight(std::vector<std::int32_t> normal = {2, 30, -1}, std::vector<std::int32_t> super = {2, 40, -1},
                       std::int16_t value = 30000) {
    combat = second_lists(std::move(normal), std::move(super));
    while (tables.bosses.size() <= second::kBarrierFoeRow) tables.bosses.push_back(testkit::fighter_row(0x80));
    ctx.anim_lookup = [](std::string_view) { return AnimInfo{60, 0}; };
    ctx.current = testkit::kBossSlot;
    situation.event_word = -1;
    body = second::set_up(ctx, pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f), ObjectPool());
    boss().hp = value;
    boss().max_hp = value;
    body.begin_frame(ctx);
  }
  // One battle frame for the form alone: the second list, its instructions taken off, then the
  // first list, and begin_frame to open the next one. The current slot is set again each time
  // because a test may have changed it in between.
  void frame() {
    ctx.current = testkit::kBossSlot;
    systems::run_second_list(body, ctx);
    (void)body.take_instructions();
    systems::run_first_list(body, ctx);
    body.begin_frame(ctx);
  }
  // Delivers one blow as the hit reaction finds it: kind, amount and cause on the slot, then the
  // hit list. The kind is cleared afterwards so that the blow can't be taken for a new one later.
  // No frame passes, so several hits can fall on the same frame.
  void hit(std::uint16_t kind, std::int16_t amount) {
    boss().affect_kind = kind;
    boss().affect_amount = amount;
    boss().cause = Slot{0};
    ctx.current = testkit::kBossSlot;
    systems::run_hit_list(body, ctx);
    boss().affect_kind = 0;
  }
  // Finds the form's own state among the body's systems and checks its type. It is looked up on
  // every call, so the tests don't have to keep a reference across frames.
  second::SecondForm& form() {
    const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, second::kSecondKind);
    auto* state = own ? dynamic_cast<second::SecondForm*>(own->state) : nullptr;
    if (state == nullptr) tovel::fatal("the test's second form");
    return *state;
  }
  // The value the last damage report showed.
  std::optional<std::int32_t> last_report() {
    std::optional<std::int32_t> shown;
    for (const BattleCommand& c : ctx.commands) {
      if (const auto* n = std::get_if<cmd::NumberShown>(&c); n != nullptr && n->kind == 2) shown = n->amount;
    }
    // The whole list goes, not just the reports, so a second call sees nothing older. A call whose
    // result is ignored serves to drop what has gathered so far, and no report at all gives an
    // empty result.
    ctx.commands.clear();
    return shown;
  }
  // Frames until the act is reached, at most the limit.
  std::uint32_t until_act(std::int16_t act, std::uint32_t limit) {
    // When the act doesn't come, the result equals the limit, so callers ask for less than the
    // limit. An act reached on the very last frame also returns the limit and counts as too late.
    std::uint32_t n = 0;
    for (; n < limit && body.part.act != act; ++n) frame();
    return n;
  }
};

// The first code, 16, is taken during set-up, so act 4 is already running before any frame. The
// roots have slots and bodies of their own by then but are held until an act raises them.
TEST(UlvarethSecond, TheSetUpLeavesFiveDormantRootsAndTakesItsFirstCodeFromTheNormalList) {
  SecondFight f({16, -1});
  for (const Slot slot : f.form().root_slots) {
    SCOPED_TRACE(slot);
    ASSERT_NE(slot, testkit::kBossSlot);
    const FoeRecord* foe = f.scene.at(slot).foe();
    ASSERT_NE(foe, nullptr);
    ASSERT_TRUE(static_cast<bool>(foe->boss));
    EXPECT_EQ(foe->boss->part.hold, 1) << "a root waits until act 22 raises it";
    EXPECT_EQ(foe->boss->part.motion.speed, 512);
    EXPECT_EQ(foe->boss->def, &part_def(PartDef::root));
  }
  EXPECT_EQ(f.body.def, &second_form_def());
  EXPECT_EQ(f.body.part.act, 4) << "code 16 is the images";
  // The part and the form count their pattern sets differently: the normal list is 1 in the part
  // and 0 in the form, and the super list is 2 and 1.
  EXPECT_EQ(f.body.part.pattern_set, 1);
  EXPECT_EQ(f.form().pattern_set, 0);
  f.frame();
  EXPECT_TRUE(f.form().roots.entries.empty()) << "given back after the frame";
}

// The framework's single-code entry: the form's own codes set their act held, any other
// code runs as the list [code, argument, 0, 0, -1] through the shared codes.
TEST(UlvarethSecond, TheSingleCodeEntrySetsItsOwnActsHeldAndHandsTheRestToTheSharedCodes) {
  struct Case {
    std::int32_t code, argument;
    std::int16_t act;
    std::uint8_t lock;
    std::int32_t wait;
  } kCases[] = {
      {1, 0, 3, 3, 0},   {14, 0, 6, 3, 0},   {15, 0, 5, 3, 0},  {16, 0, 4, 3, 0}, {17, 0, 21, 3, 0},
      {18, 0, 22, 3, 0}, {19, 0, 23, 3, 0},  {3, 0, 16, 3, 0},  {2, 40, 0, 3, 40},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    SecondFight f({2, -1, -1});
    // Cleared so that the 40 in the last row can come from the call alone, and the 0 in the other
    // rows shows that the form's own codes leave the wait untouched.
    f.body.part.wait = 0;
    (void)second::run_code(f.form(), f.body.part, f.ctx, c.code, c.argument);
    EXPECT_EQ(f.body.part.act, c.act);
    EXPECT_EQ(f.body.part.act_lock, c.lock);
    EXPECT_EQ(f.body.part.act_step(), 0);
    EXPECT_EQ(f.body.part.wait, c.wait) << "the argument reaches the shared code";
  }
}

// A root whose timer runs shakes the form's camera every frame with three draws, the
// third unused: the shake has no height.
TEST(UlvarethSecond, EachRootWithItsTimerRunningDrawsThreeValuesAFrame) {
  SecondFight f({2, -1, -1});
  ASSERT_NE(f.body.part.view.camera_state, kNoCamera);
  // The flag is cleared before the frame, so afterwards it tells whether this very frame shook.
  // The result is the number of draws the frame took.
  const auto draws_in_a_frame = [&] {
    const std::size_t before = f.rand.draws;
    f.body.part.view.shake_active = 0;
    f.frame();
    return f.rand.draws - before;
  };
  const std::size_t quiet = draws_in_a_frame();
  // The quiet count is taken twice to show that it is steady; otherwise the additions below would
  // prove nothing.
  EXPECT_EQ(draws_in_a_frame(), quiet);
  for (const std::size_t i : {1u, 3u}) {
    FoeRecord* foe = f.scene.at(f.form().root_slots[i]).foe();
    ASSERT_TRUE(foe != nullptr && foe->boss);
    const std::optional<systems::KindBorrow> own = systems::take_kind(foe->boss->systems, second::kRootKind);
    auto* root = own ? dynamic_cast<second::Root*>(own->state) : nullptr;
    ASSERT_NE(root, nullptr);
    // A timer of 2 lasts for two frames. With two roots running, each of those frames takes 2
    // times 3, that is 6 draws more than a quiet one, and the third frame is quiet again.
    root->timer = 2;
  }
  EXPECT_EQ(draws_in_a_frame(), quiet + 6);
  EXPECT_EQ(f.body.part.view.shake_active, 1);
  EXPECT_EQ(f.body.part.view.shake_z, 0u);
  EXPECT_EQ(draws_in_a_frame(), quiet + 6);
  EXPECT_EQ(draws_in_a_frame(), quiet) << "both timers ran out";
  EXPECT_EQ(f.body.part.view.shake_active, 0);
}

// Both limits are inclusive. From 30000 the blows lead to 16000, then 15000, which is exactly half
// and switches the list, then 14900, 6100 and 5500. A fifth is 6000, so the last blow asks for the
// barrier.
TEST(UlvarethSecond, HalfTheValueSwitchesToTheSuperListOnceAndAFifthWantsTheBarrierFromTheValueBefore) {
  SecondFight f;
  f.hit(1, 14000);
  EXPECT_EQ(f.form().pattern_set, 0) << "16000 is above half";
  f.hit(1, 1000);
  EXPECT_EQ(f.form().pattern_set, 1);
  EXPECT_EQ(f.body.part.pattern_set, 2);
  // The position is moved off the start by hand. Entering the super list again would put it back,
  // so finding the 1 after another blow below half shows that the switch is not repeated.
  f.body.part.pattern_position = 1;
  f.hit(1, 100);
  EXPECT_EQ(f.body.part.pattern_position, 1) << "the super list is entered once";
  f.hit(1, 8800);
  EXPECT_EQ(f.boss().hp, 6100);
  EXPECT_EQ(f.form().barrier_wanted, 0);
  f.hit(1, 600);
  EXPECT_EQ(f.boss().hp, 5500);
  EXPECT_EQ(f.form().barrier_wanted, 1);
  // The barrier's points are the value before the crossing blow, 6100, not the 5500 left after it.
  EXPECT_EQ(f.form().barrier_points, 6100) << "the crossing blow is not counted twice";
}

// A fifth of 10000 is 2000: a blow leaving 2000 asks for the barrier and one leaving 2001 does
// not. A blow leaving nothing asks for none either, and the value isn't held at 0, so 12000 leaves
// -2000.
TEST(UlvarethSecond, ABlowFromAboveAFifthToNothingStoresTheValueAndRaisesNoBarrier) {
  struct Case {
    std::int16_t value, amount;
    std::int16_t left;
    std::uint8_t wanted;
  };
  for (const Case c : {Case{10000, 10000, 0, 0}, Case{10000, 12000, -2000, 0}, Case{10000, 8000, 2000, 1},
                       Case{10000, 7999, 2001, 0}}) {
    SCOPED_TRACE(c.amount);
    SecondFight f({2, 30, -1}, {2, 40, -1}, c.value);
    f.hit(1, c.amount);
    EXPECT_EQ(f.boss().hp, c.left);
    EXPECT_EQ(f.form().barrier_wanted, c.wanted);
    // Asking for the barrier and having it up are two flags. The blow sets the first; the second
    // waits for the act that stages the barrier.
    EXPECT_EQ(f.form().barrier_up, 0);
  }
}

// Follows the barrier through its whole life: asked for by a blow, raised by act 23, worn down
// while the form's value stands still, weakened below 4000 points, and ended by its timer, which
// leads to act 14.
TEST(UlvarethSecond, TheBarrierFreezesTheValueWeakensOnceAt3999AndItsTimerLeadsToTheDefeat) {
  SecondFight f;
  // 24500 leaves 5500, below a fifth, and the points are the full 30000 from before the blow.
  f.hit(1, 24500);
  ASSERT_EQ(f.form().barrier_wanted, 1);
  ASSERT_EQ(f.form().barrier_points, 30000);
  // The act ends at its wait; the resume rule raises the barrier.
  ASSERT_LT(f.until_act(23, 200), 200u);
  std::uint32_t n = 0;
  for (; n < 2000 && f.form().barrier_up == 0; ++n) f.frame();
  ASSERT_LT(n, 2000u) << "the light columns end";
  ASSERT_LT(f.until_act(0, 200), 200u);
  (void)f.last_report();
  const std::int16_t frozen = f.boss().hp;
  // Set by hand so that the next two blows meet the limit exactly: 5000 less 1000 is 4000, which
  // is not yet weak, and one more point makes 3999, which is.
  f.form().barrier_points = 5000;
  f.hit(1, 1000);
  EXPECT_EQ(f.last_report(), 0) << "a report reads 0 with the barrier up";
  EXPECT_EQ(f.boss().hp, frozen);
  EXPECT_EQ(f.form().timer_on, 0) << "4000 points are not yet weak";
  EXPECT_EQ(f.form().barrier_anim_on, 1);
  f.hit(1, 1);
  EXPECT_EQ(f.form().barrier_points, 3999);
  EXPECT_EQ(f.body.part.act, 24);
  EXPECT_EQ(f.form().timer, second::kBarrierTimer);
  // A second blow below the limit must not start the timer afresh. If it did, steady attacks would
  // put off the defeat for as long as they lasted.
  f.hit(1, 10);
  EXPECT_EQ(f.form().timer, second::kBarrierTimer) << "act 24 and the timer start once";
  EXPECT_EQ(f.boss().hp, frozen);
  const std::uint32_t to_defeat = f.until_act(14, 5000);
  // No frame has run since the timer was set, so this span covers the timer and the acts around
  // it. The bounds leave room for the acts without fixing their exact length.
  EXPECT_GE(to_defeat, 3630u);
  EXPECT_LT(to_defeat, 3700u);
  EXPECT_EQ(f.form().timer_out, 0) << "the resume rule cleared it";
  // Act 14 has been reached but not played out. The form is held and taken off the scene at its
  // end, so the loop gives it up to 100 frames.
  n = 0;
  for (; n < 100 && f.body.part.hold == 0; ++n) f.frame();
  EXPECT_EQ(f.body.part.hold, 1);
  EXPECT_FALSE(f.scene.contains(testkit::kBossSlot)) << "delisted";
}

TEST(UlvarethSecond, RaisingTheBarrierTakesFoeRow48sValuesAndKeepsTheFormsValue) {
  struct Case {
    const char* name;
    std::size_t rows;
    bool taken;
  } kCases[] = {{"49 rows", 49, true}, {"48 rows: the block stays", 48, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Code 19 starts the barrier's act at once, without a blow, so the points and the wanted flag
    // play no part here.
    SecondFight f({19, 2, 30, -1});
    f.tables.bosses.resize(c.rows);
    // The row is written where it exists. With 48 rows the last index is 47, and the act must then
    // leave the form's block as it was.
    if (c.rows > second::kBarrierFoeRow) f.tables.bosses[second::kBarrierFoeRow].base[0] = 777;
    // The value differs from the maximum of 30000, so a change to either by the new block would
    // show.
    f.boss().hp = 4000;
    const std::int16_t max = f.boss().max_hp;
    const std::int16_t before = f.scene.shared_param(testkit::kBossSlot)->current[0];
    ASSERT_EQ(f.body.part.act, 23);
    // The block is taken as step 0 hands over to step 1, so the check waits for that change and
    // not for a fixed frame.
    for (int n = 0; n < 60 && f.body.part.act_step() == 0; ++n) f.frame();
    ASSERT_EQ(f.body.part.act_step(), 1);
    EXPECT_EQ(f.scene.shared_param(testkit::kBossSlot)->current[0], c.taken ? 777 : before);
    EXPECT_EQ(f.boss().hp, 4000);
    EXPECT_EQ(f.boss().max_hp, max);
  }
}

// The flags are set directly, without staging. 500 points less a blow of 500 is exactly 0, which
// already breaks the barrier. The form goes to act 14 in the hit reaction itself, and the weak
// stage with its timer is passed over.
TEST(UlvarethSecond, TheBarrierBreakingWithPointsToSpareLeadsStraightToTheDefeat) {
  SecondFight f;
  f.form().barrier_up = 1;
  f.form().barrier_points = 500;
  f.hit(1, 500);
  EXPECT_EQ(f.body.part.act, 14);
  EXPECT_EQ(f.form().timer, -1);
}

// The skills each act starts, with their targets, in order.
std::vector<std::pair<std::int32_t, Slot>> skills_started(const Commands& commands) {
  std::vector<std::pair<std::int32_t, Slot>> out;
  for (const BattleCommand& c : commands) {
    if (const auto* s = std::get_if<cmd::SkillStarted>(&c)) out.emplace_back(s->skill, s->target);
  }
  return out;
}

// The targets are settled when the skills start, not when the act does. A member lost in between
// is passed over, and those after it still get theirs, so the row with member 1 gone lists 0 and
// 2.
TEST(UlvarethSecond, SkillsStartAtFrameFifteenAndAMemberDownByThenGetsNone) {
  enum class Second { standing, down, withdrawn };
  struct Case {
    const char* name;
    std::int32_t code;
    Second second;
    std::vector<std::pair<std::int32_t, Slot>> started;
  };
  const std::vector<Case> cases{
      {"skill 157 on every member", 17, Second::standing, {{157, 0}, {157, 1}, {157, 2}}},
      {"a member down at frame 15", 17, Second::down, {{157, 0}, {157, 2}}},
      {"a member withdrawn at frame 15", 17, Second::withdrawn, {{157, 0}, {157, 2}}},
      {"skill 244 on the target", 14, Second::standing, {{244, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecondFight f({c.code, 2, 30, -1});
    // Skill numbers index the table directly, so 244 needs at least 245 rows.
    if (f.tables.skills.size() < 245) f.tables.skills.resize(245);
    f.ctx.commands.clear();
    // Ten frames bring the act well under way but not yet to frame 15, so the member drops out
    // between the act's start and the skills'.
    for (int i = 0; i < 10; ++i) f.frame();
    if (c.second == Second::down) f.member(1).state = 2;
    if (c.second == Second::withdrawn) f.scene.delist(1);
    Commands seen;
    for (int i = 0; i < 400 && f.body.part.act != 0; ++i) {
      f.frame();
      // Each frame's commands are added to one list before they are cleared, so the skills of the
      // whole act can be compared in order and none is counted twice.
      seen.insert(seen.end(), f.ctx.commands.begin(), f.ctx.commands.end());
      f.ctx.commands.clear();
    }
    EXPECT_EQ(skills_started(seen), c.started);
    EXPECT_EQ(f.body.part.defeated, 0) << "the closing ended the act";
    EXPECT_EQ(f.body.part.collision, 1) << "hittable again";
  }
}

// Everything in the act hangs on the clip's frame: the tint, the first drawing of the wave and the
// shake at 105, the strike at 110. The frame is read here after the motion has stepped, so these
// show up as 106 and 111.
TEST(UlvarethSecond, TheWaveTintsAndShakesFrom105OnceAndEndsWithBothClips) {
  SecondFight f({1, 2, 30, -1});
  // The usual 60-frame clips would end before frame 105, so this test needs longer ones; 150
  // leaves room for the shake to run on after the strike.
  f.ctx.anim_lookup = [](std::string_view) { return AnimInfo{150, 0}; };
  // The wave's blow reaches the whole party.
  if (f.tables.skills.size() < 29) f.tables.skills.resize(29);
  // This is the bit pattern of -1.0f. It goes into the four bytes at offset 4 of the skill's
  // block, which hold the range as a float.
  const std::uint32_t everyone = 0xBF800000u;
  std::memcpy(f.tables.skills[28].block.data() + 4, &everyone, 4);
  ASSERT_EQ(f.body.part.act, 3);
  std::uint32_t tints = 0, frames = 0, tint_frame = 0, first_wave_draw = 0, first_shake = 0;
  std::vector<std::uint32_t> strikes;
  bool shake_gap = false;
  std::optional<std::string> clip;
  f.ctx.notes.clear();
  for (; frames < 600 && f.body.part.act == 3; ++frames) {
    // Without this, a flag left from the frame before would hide a frame that did not shake.
    f.body.part.view.shake_active = 0;
    f.frame();
    const std::uint32_t n = boss::whole_frame(f.body.part);
    if (f.body.part.view.shake_active != 0 && first_shake == 0) first_shake = n;
    // The frame that leaves act 3 is not counted as a gap, since the shake belongs to the act.
    if (n >= 106 && f.body.part.act == 3 && f.body.part.view.shake_active == 0) shake_gap = true;
    // The strike is recognised by the notes it leaves. They are cleared each frame, so a single
    // strike is entered once.
    if (!f.ctx.notes.empty()) strikes.push_back(n);
    f.ctx.notes.clear();
    for (const BattleCommand& c : f.ctx.commands) {
      if (std::holds_alternative<cmd::Kind32>(c) && first_wave_draw == 0) first_wave_draw = n;
      if (std::holds_alternative<cmd::Kind6>(c)) {
        ++tints;
        tint_frame = n;
        clip = f.body.part.motion.name;
      }
    }
    f.ctx.commands.clear();
  }
  EXPECT_EQ(clip, std::optional<std::string>("ANM_ex8act3"));
  EXPECT_EQ(tints, 1u);
  // The clip's frame is read before the motion steps in the same frame.
  EXPECT_EQ(tint_frame, 106u);
  EXPECT_EQ(first_wave_draw, 106u);
  EXPECT_EQ(first_shake, 106u) << "the shake starts with the wave at clip frame 105";
  EXPECT_FALSE(shake_gap) << "and runs on every frame to the clip's end";
  EXPECT_EQ(strikes, std::vector<std::uint32_t>{111u}) << "one strike, at clip frame 110";
  EXPECT_NE(f.body.part.act, 3) << "both clips ended and the resume rule ran";
}

// With the fixture's 60-frame clips, frame 105 never comes. The act must then end with its clip,
// in fewer than 120 frames, instead of waiting for a wave that can't start.
TEST(UlvarethSecond, AWaveClipEndingBefore105EndsTheActWithoutTintOrStrike) {
  SecondFight f({1, 2, 30, -1});
  ASSERT_EQ(f.body.part.act, 3);
  bool tinted = false;
  std::uint32_t frames = 0;
  for (; frames < 600 && f.body.part.act == 3; ++frames) {
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) tinted = tinted || std::holds_alternative<cmd::Kind6>(c);
    f.ctx.commands.clear();
  }
  EXPECT_NE(f.body.part.act, 3) << "a 60-frame clip must not hold the wave";
  EXPECT_LT(frames, 120u);
  EXPECT_FALSE(tinted);
}

// The tenth is taken from the maximum, not from the current value: 12345 gives 1234, rounded down,
// although the value had been lowered to 500. The value can therefore rise through this.
TEST(UlvarethSecond, KindThirteenCutsValueAndMaximumToATenthAndMarksTheBlock) {
  SecondFight f({2, 30, -1}, {2, 40, -1}, 12345);
  f.boss().hp = 500;
  f.hit(13, 0);
  EXPECT_EQ(f.boss().hp, 1234);
  EXPECT_EQ(f.boss().max_hp, 1234);
  EXPECT_EQ(f.body.part.act, 11);
  const FoeStats* stats = f.scene.shared_param(testkit::kBossSlot);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->protect, -1) << "the marker word 0xFFFF";
  f.frame();
  EXPECT_EQ(f.body.part.act, 0) << "act 11 has no step of its own";
}

// The mark goes to the block that really holds the form's values. If a root holds them, the root's
// block gets the -1. Without a foe record there is no block to mark, but the cut to 1234 and act
// 11 still happen.
TEST(UlvarethSecond, KindThirteenMarksTheBlockOfTheSlotHoldingTheValuesAndNoneWithoutAFoeRecord) {
  struct Case {
    const char* name;
    bool held_by_root, no_record;
  } kCases[] = {
      {"the values held by a root: the root's block is marked", true, false},
      {"no foe record: cut to a tenth, nothing written", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SecondFight f({2, 30, -1}, {2, 40, -1}, 12345);
    const Slot root = f.form().root_slots[0];
    if (c.held_by_root) {
      f.boss().foe()->shared.state = SharedState::Elsewhere;
      f.boss().foe()->shared.slot = root;
    }
    // An empty Param takes away the foe record while the value and the maximum stay on the slot,
    // which is why the cut can still be made.
    if (c.no_record) f.boss().source = Param{};
    const std::int16_t before = f.scene.shared_param(root)->protect;
    f.hit(13, 0);
    EXPECT_EQ(f.boss().hp, 1234);
    EXPECT_EQ(f.boss().max_hp, 1234);
    EXPECT_EQ(f.body.part.act, 11);
    const FoeStats* held = f.scene.shared_param(root);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->protect, c.held_by_root ? -1 : before);
  }
}

// One step of sharing is followed, from the form to the root that holds its values. Here that root
// has its own values elsewhere too, a chain of two, and the write must stop the program instead of
// landing in the wrong block.
TEST(UlvarethSecondDeathTest, KindThirteenOnValuesHeldByASlotThatLentThemOnStops) {
  // In this style the child process starts the test program afresh and runs just this test,
  // instead of going on from a fork of the present state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SecondFight f({2, 30, -1}, {2, 40, -1}, 12345);
        const Slot root = f.form().root_slots[0];
        f.boss().foe()->shared.state = SharedState::Elsewhere;
        f.boss().foe()->shared.slot = root;
        f.scene.at(root).foe()->shared.state = SharedState::Elsewhere;
        f.scene.at(root).foe()->shared.slot = f.form().root_slots[1];
        f.hit(13, 0);
      },
      "a shared param written without Scene::lend");
}

// The skill attack's closing hands over to the act the resume rule picks, and that act
// starts from its first step: the barrier's staging and the defeat's report and saved view.
TEST(UlvarethSecond, AfterTheSkillAttackTheBarrierAndTheDefeatStartFromTheirFirstStep) {
  struct Case {
    const char* name;
    bool barrier_wanted, timer_out;
    std::int16_t next;
    cmd::DefeatState report;
  } kCases[] = {
      {"a barrier wanted: act 23 stages it", true, false, 23, {1, 1}},
      {"the timer ran out: act 14 reports and saves the view", false, true, 14, {1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SecondFight f({14, 2, 30, -1});
    if (f.tables.skills.size() < 245) f.tables.skills.resize(245);
    ASSERT_EQ(f.body.part.act, 6);
    ASSERT_NE(f.body.part.view.camera_state, kNoCamera);
    // Step 3 is the act's closing. The flags are set just before it runs, so the resume rule finds
    // them at the moment it picks the next act.
    for (int n = 0; n < 400 && f.body.part.act_step() != 3; ++n) f.frame();
    ASSERT_EQ(f.body.part.act_step(), 3);
    f.form().barrier_wanted = c.barrier_wanted ? 1 : 0;
    f.form().barrier_points = 5000;
    // A timer that has run out goes with a barrier that is up and a timer that was on, so the
    // three are set together.
    if (c.timer_out) f.form().barrier_up = f.form().timer_on = f.form().timer_out = 1;
    for (int n = 0; n < 30 && f.body.part.act == 6; ++n) f.frame();
    ASSERT_EQ(f.body.part.act, c.next);
    // The closing changes the act in the middle of its own step. If it then advanced the step as
    // usual, the new act would begin at 1 and skip its first step, losing the report and the saved
    // view checked below.
    EXPECT_EQ(f.body.part.act_step(), 0) << "the closing does not advance the next act";
    EXPECT_EQ(f.body.part.view.saved, 0) << "the closing restored the skill's view";
    // What the closing issued is dropped, so the reports collected next come from the new act's
    // first frame alone.
    f.ctx.commands.clear();
    f.frame();
    std::vector<cmd::DefeatState> reports;
    for (const BattleCommand& cmd : f.ctx.commands)
      if (const auto* r = std::get_if<cmd::DefeatState>(&cmd)) reports.push_back(*r);
    EXPECT_EQ(reports, std::vector<cmd::DefeatState>{c.report});
    EXPECT_EQ(f.body.part.view.saved, 1) << "the act saved the view it will restore";
    EXPECT_EQ(f.body.part.view.mode, 5);
    EXPECT_EQ(f.body.part.defeated, 1);
  }
}

// The next act is picked by the draw's low byte. The three draws have 127, 128 and 240 there, the
// top of one range and the bottoms of the next two, under the same high bits.
TEST(UlvarethSecond, TheDanceStepsRoundItsPointWithATrailAndADrawPicksWhatFollows) {
  struct Case {
    const char* name;
    std::uint32_t draw;
    std::int16_t next;
  } kCases[] = {
      {"a low byte below 128 goes back to idle", 0x4000007Fu, 0},
      {"128 to 239 starts the images", 0x40000080u, 4},
      {"240 and above starts the stardust", 0x400000F0u, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SecondFight f({2, -1, -1});
    // This source gives the same value at every draw, so it doesn't matter how many draws the
    // dance makes before the one that decides.
    testkit::SteadyRand draws(c.draw);
    f.ctx.rand = &draws;
    f.body.part.set_act(f.ctx, 20, 3, true);
    f.ctx.commands.clear();
    std::size_t trails = 0;
    std::uint32_t frames = 0;
    bool busy_all_along = true;
    for (; frames < 400 && f.body.part.act == 20; ++frames) {
      f.frame();
      // The defeated flag serves as a busy mark here: raised on every frame of the dance and clear
      // once it is over. The frame that leaves the act is not asked.
      if (f.body.part.act == 20) busy_all_along = busy_all_along && f.body.part.defeated == 1;
      for (const BattleCommand& cmd : f.ctx.commands) trails += std::holds_alternative<cmd::Kind44>(cmd) ? 1 : 0;
      f.ctx.commands.clear();
    }
    EXPECT_EQ(f.body.part.act, c.next);
    EXPECT_TRUE(busy_all_along);
    EXPECT_EQ(f.body.part.defeated, 0);
    // 25 frames and three of 30 in four stages, a trail image every third frame.
    EXPECT_EQ(trails, 39u);
    // The stages come to 25 + 3 times 30 = 115 frames; the bounds allow a few more for the changes
    // of step.
    EXPECT_GE(frames, 116u);
    EXPECT_LE(frames, 118u);
  }
}

// Step 2 waits for the stardust and step 3 follows with the blow. The test compares the object
// before and after each frame, so it catches the very frame on which one step hands over to the
// other.
TEST(UlvarethSecond, TheStardustsBlowLandsOnlyOnceTheStardustHasEnded) {
  SecondFight f({15, 2, 30, -1});
  Mt19937 mt;
  f.ctx.rand = &mt;
  ASSERT_EQ(f.body.part.act, 5);
  bool seen_alive = false;
  std::uint32_t frames = 0;
  for (; frames < 3000 && f.body.part.act == 5; ++frames) {
    const std::uint16_t step = f.body.part.act_step();
    const std::int32_t at = f.form().stardust;
    // The index is below 0 when there is no stardust. Pool places can be used again, so the kind
    // is checked along with the alive flag; another object may be living at the same index.
    const bool alive = at >= 0 && std::as_const(f.body.part.pool).at(static_cast<std::size_t>(at)).alive == 1 &&
                       std::as_const(f.body.part.pool).at(static_cast<std::size_t>(at)).kind == 9;
    if (step == 2) seen_alive = seen_alive || alive;
    f.frame();
    // On the frame of the change, a stardust that was alive before it must be gone after it.
    if (step == 2 && f.body.part.act_step() == 3) {
      EXPECT_TRUE(seen_alive);
      EXPECT_FALSE(alive && std::as_const(f.body.part.pool).at(static_cast<std::size_t>(at)).kind == 9 &&
                   std::as_const(f.body.part.pool).at(static_cast<std::size_t>(at)).alive == 1)
          << "the blow waited for the stardust";
    }
    f.ctx.commands.clear();
  }
  EXPECT_TRUE(seen_alive);
  EXPECT_NE(f.body.part.act, 5) << "the act ended";
  EXPECT_LT(frames, 3000u);
  EXPECT_EQ(f.body.part.defeated, 0);
  EXPECT_EQ(f.body.part.collision, 1) << "hittable again";
}

// Pieces leave in step 4 on the counters 0, 8 and so on to 88, twelve in all, since 96 would lie
// past the limit of 90. The step then stays until the last piece has faded.
TEST(UlvarethSecond, TheImagesLaunchAPieceAtMostEveryEighthFrameBeforeNinetyAndEndOnceAllHaveFaded) {
  SecondFight f({16, 2, 30, -1});
  Mt19937 mt;
  f.ctx.rand = &mt;
  ASSERT_EQ(f.body.part.act, 4);
  std::vector<std::uint16_t> launches;
  std::size_t image_draws = 0;
  bool left_with_pieces_out = false;
  std::uint32_t frames = 0;
  for (; frames < 2000 && f.body.part.act == 4; ++frames) {
    // Both are read before the frame, because the frame moves them on. A launch is thus noted
    // under the counter that caused it.
    const std::uint16_t step = f.body.part.act_step(), counter = f.body.part.act_counter();
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* cue = std::get_if<cmd::Cue>(&c); cue != nullptr && cue->cue == 253 && step == 4) {
        launches.push_back(counter);
      }
      // Models drawn without a clip at place 0 are counted as the ring's images. Sixteen of them
      // over 60 frames make 960, and the act must draw more than that.
      if (const auto* m = std::get_if<cmd::ModelCommand>(&c); m != nullptr && !m->clip && m->place == 0) ++image_draws;
    }
    if (step == 4 && f.body.part.act_step() == 5) {
      // State 0 is a piece that is not out. One with any other state on the frame step 5 begins
      // would have been cut off in mid-flight.
      for (const second::Piece& p : f.form().images) left_with_pieces_out = left_with_pieces_out || p.state != 0;
    }
    f.ctx.commands.clear();
  }
  EXPECT_NE(f.body.part.act, 4) << "the act ended";
  ASSERT_FALSE(launches.empty());
  EXPECT_EQ(launches.front(), 0);
  for (std::size_t i = 1; i < launches.size(); ++i) EXPECT_GE(launches[i] - launches[i - 1], 8) << i;
  EXPECT_LT(launches.back(), 90);
  EXPECT_EQ(launches.size(), 12u) << "counters 0, 8, ... 88";
  EXPECT_FALSE(left_with_pieces_out) << "step 4 ends only once every piece has faded";
  EXPECT_GT(image_draws, 16u * 60u) << "the ring of sixteen images drawn every frame";
  EXPECT_EQ(f.body.part.shown, 1);
  EXPECT_EQ(f.body.part.defeated, 0);
}

// How many of the five roots stand (their stopped flag clear).
std::size_t roots_up(SecondFight& f) {
  std::size_t up = 0;
  for (const Slot s : f.form().root_slots) {
    const FoeRecord* foe = f.scene.at(s).foe();
    // A slot without a foe record or a body counts as not standing, so the count can't fail on a
    // root that has been taken away.
    up += foe != nullptr && foe->boss && foe->boss->part.hold == 0 ? 1 : 0;
  }
  return up;
}

// The rise, the burst and the way back under are watched over the whole act. The largest number
// seen at once matters, since at the end all five are down again and the final count alone would
// say nothing.
TEST(UlvarethSecond, TheRootsRiseOneByOneStrikeWhileTheBurstLivesAndFadeBeforeTheActEnds) {
  SecondFight f({18, 2, 30, -1});
  Mt19937 mt;
  f.ctx.rand = &mt;
  ASSERT_EQ(f.body.part.act, 22);
  std::size_t most_up = 0, rises = 0;
  bool burst_seen = false, clip_drawn = false;
  std::uint32_t frames = 0;
  for (; frames < 3000 && f.body.part.act == 22; ++frames) {
    f.frame();
    most_up = std::max(most_up, roots_up(f));
    // object_wait is non-zero while the burst is out, so seeing it once shows that a burst was
    // started.
    burst_seen = burst_seen || f.form().object_wait != 0;
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* cue = std::get_if<cmd::Cue>(&c); cue != nullptr && cue->cue == 206) ++rises;
      if (const auto* m = std::get_if<cmd::ModelCommand>(&c); m != nullptr && m->clip == "ANM_ex8natc4") clip_drawn = true;
    }
    f.ctx.commands.clear();
  }
  EXPECT_NE(f.body.part.act, 22) << "the act ended at step " << f.body.part.act_step() << " counter "
                                 << f.body.part.act_counter() << " frame " << (f.body.part.motion.frame >> 8);
  EXPECT_EQ(most_up, 5u) << "all five roots stood at once";
  EXPECT_GE(rises, 5u) << "one cue per root risen";
  EXPECT_TRUE(burst_seen);
  EXPECT_TRUE(clip_drawn);
  EXPECT_EQ(f.form().bursts, 1);
  EXPECT_EQ(roots_up(f), 0u) << "the roots went back under as the burst ended";
  EXPECT_EQ(f.body.part.defeated, 0);
  EXPECT_EQ(f.body.part.collision, 1) << "hittable again";
  // The guards raised for the act must be back at 0, or the form would go on taking blows
  // differently after it.
  EXPECT_EQ(f.boss().guard[0], 0);
  EXPECT_EQ(f.boss().guard[1], 0);
}

TEST(UlvarethSecond, TheRootsStopAtOnceWhenTheWholePartyGoesDownDuringTheStrikes) {
  SecondFight f({18, 2, 30, -1});
  Mt19937 mt;
  f.ctx.rand = &mt;
  std::uint32_t frames = 0;
  // The loop also ends at its limit without reaching step 7, so the assertion after it is what
  // tells the two apart.
  for (; frames < 3000 && !(f.body.part.act == 22 && f.body.part.act_step() == 7); ++frames) f.frame();
  ASSERT_EQ(f.body.part.act_step(), 7);
  for (std::size_t m = 0; m < 3; ++m) f.member(m).state = 2;
  for (int i = 0; i < 60 && f.body.part.act == 22; ++i) f.frame();
  EXPECT_NE(f.body.part.act, 22) << "the first strike on nobody ended the act";
  EXPECT_EQ(roots_up(f), 0u) << "every root went inactive";
  // The loop above stops as the act changes, so this counter belongs to the act that follows and
  // shows that it has only just begun.
  EXPECT_LE(f.body.part.act_counter(), 1u);
}

// Reports aimed at the form are taken out of the notes and added to its value, and their source
// becomes its target; 1000 and a drain of 200 from member 1 give 1200 and target 1. Everything
// else stays for others to read.
TEST(UlvarethSecond, TheStrikesNotesGiveTheFormOnlyTheReportsAimedBackAtIt) {
  struct Case {
    const char* name;
    BattleNote note;
    std::uint16_t hit_before;
    bool kept_in_list;
    std::int16_t hp_after;
    std::optional<Slot> target_after;
  };
  const Slot boss = testkit::kBossSlot;
  const std::vector<Case> cases{
      {"a life drain heals the form", note::Affect{9, {200, 0, 0}, Who::chara(boss), Who::chara(1)}, 0, false, 1200, 1},
      {"the strike's target by tag", note::Affect{9, {50, 0, 0}, Who::me(), Who::target()}, 0, false, 1050, 2},
      {"nobody as the source", note::Affect{7, {10, 0, 0}, Who::chara(boss), Who::nobody()}, 0, false, 1010, std::nullopt},
      {"a report on a member stays", note::Affect{1, {300, 0, 0}, Who::chara(1), Who::chara(boss)}, 0, true, 1000, 0},
      {"another kind stays", note::Critical{Who::chara(boss)}, 0, true, 1000, 0},
      {"a slot cut to a tenth takes nothing", note::Affect{9, {200, 0, 0}, Who::chara(boss), Who::chara(1)}, 13, false,
       1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecondFight f({18, 2, 30, -1});
    f.boss().hp = 1000;
    f.boss().max_hp = 30000;
    f.boss().target = Slot{0};
    f.boss().affect_kind = c.hit_before;
    f.ctx.current = boss;
    f.ctx.notes.clear();
    // This note lies before the start index of 1 passed below, so it has to survive in every case.
    // That is why a note taken out leaves one in the list and a note kept leaves two.
    f.ctx.notes.push_back(note::Cure{Who::chara(0)});
    f.ctx.notes.push_back(c.note);
    // The last argument is the strike's target. The row with the target tag shows it in use: the
    // tag resolves to slot 2, not to the form's own target 0.
    second::apply_notes(f.body.part, f.form(), f.ctx, 1, Slot{2});
    EXPECT_EQ(f.ctx.notes.size(), c.kept_in_list ? 2u : 1u);
    EXPECT_EQ(f.boss().hp, c.hp_after);
    EXPECT_EQ(f.boss().target, c.target_after);
  }
}

// A long run through both lists, looking for what short tests can't show: objects that pile up in
// the pool and acts that never end. The draws are fixed, so a failure comes back on the same
// frame.
TEST(UlvarethSecond, ASeededSoakWithRandomHitsLeaksNoPoolObjectAndLeavesNoActUnended) {
  SecondFight f({1, 2, 10, 14, 2, 10, 15, 2, 10, 16, 2, 10, 17, 2, 10, 18, 2, 10, 3, 6, 300, -1},
                {16, 2, 10, 15, 2, 10, 1, 2, 10, 14, 2, 10, 18, 2, 10, -1}, 32000);
  if (f.tables.skills.size() < 245) f.tables.skills.resize(245);
  Mt19937 draws, blows;
  f.ctx.rand = &draws;
  // The wave's clips run past its strike at frame 110, as the disc's do.
  f.ctx.anim_lookup = [](std::string_view) { return AnimInfo{150, 0}; };
  // Both generators start from the same state and would give the same numbers. Moving one on by
  // 100 keeps the blows from echoing the fight's own draws.
  for (std::uint32_t i = 0; i < 100; ++i) (void)blows.next_u32();
  std::size_t most = 0;
  std::uint32_t longest = 0, held = 0;
  std::int16_t last_act = -1;
  std::set<std::int16_t> acts;
  for (std::uint32_t frame = 0; frame < 20000; ++frame) {
    const std::uint32_t r = blows.next_u32();
    // About one frame in thirteen brings a blow, of kind 5 or 1. The top five bits of the draw
    // give the amount, 0 to 31, small enough beside 32000 for the form to last all 20000 frames.
    if (r % 13 == 0) f.hit(r % 7 == 0 ? 5 : 1, static_cast<std::int16_t>(r >> 27));
    if (r % 97 == 1) f.hit(6, 0);
    f.frame();
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    // The party is topped up each frame so that no member goes down. An act cut short for want of
    // a target would leave its later steps untried.
    for (std::size_t m = 0; m < 3; ++m) f.member(m).hp = 500;
    std::size_t living = 0;
    for (std::size_t i = 0; i < f.body.part.pool.size(); ++i) {
      const PoolObject& o = std::as_const(f.body.part.pool).at(i);
      // A place counts as living when it is neither free nor ended. The greatest number over the
      // run is kept, since a leak would make it climb far beyond what the acts need at once.
      living += o.kind != kPoolFree && o.alive == 1 ? 1 : 0;
    }
    most = std::max(most, living);
    acts.insert(f.body.part.act);
    // Counts how long the same act has gone on, starting again at 0 when it changes. Two runs of
    // one act straight after each other add up, which the limit of 1500 leaves room for.
    held = f.body.part.act == last_act ? held + 1 : 0;
    last_act = f.body.part.act;
    longest = std::max(longest, held);
  }
  for (const std::int16_t act : {3, 4, 5, 6, 7, 16, 21, 22}) EXPECT_TRUE(acts.contains(act)) << act;
  EXPECT_LT(most, 300u) << "every stardust, bolt, piece mark and wave is freed by its life or its step";
  EXPECT_LT(longest, 1500u) << "every act ends; the last was " << f.body.part.act << " at step " << f.body.part.act_step();
  EXPECT_EQ(f.body.part.hold, 0) << "the soak's blows leave it standing";
}

}  // namespace
}  // namespace tovel::battle
