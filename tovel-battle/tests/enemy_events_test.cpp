/*
 * Tests how a foe's events travel from the queue in the motion context to its sink, and how a few
 * kinds take effect on the way instead. Most event tests build a Fight, push events or hand over a
 * note, flush for an acting slot, then read what the sink recorded or what changed in the scene. A
 * flush is made in the name of one slot, so the order of flushes decides which slot an event is
 * credited to. The later tests need no queue: they check race lookup by row and the packed target
 * keys.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"

namespace tovel::battle {
namespace {

// These numbers follow the order in which Fight's constructor adds the slots; reordering those
// calls means changing them too.
constexpr Slot kMember = 0, kFoe = 1, kOther = 2;

struct Recorded {
  Slot slot;
  FoeEvent event;
};

// A member and two foes with their states; the sink records what reaches it.
struct Fight {
  Tables tables = testkit::tables();
  Scene scene;
  // Runs parallel to the scene's slots. Entry 0 is left as default constructed, because the member
  // has no enemy state; the retarget and death tests rely on that.
  std::vector<EnemyState> states = std::vector<EnemyState>(3);
  testkit::ScriptedRand rand{{}};
  std::vector<Recorded> sent;
  FoeMotionCx cx;

  // The context keeps pointers to this object's own members and the sink captures this, so a Fight
  // must stay where it was built; a copy would still point at the first one.
  Fight() {
    testkit::SceneBuilder b;
    b.slot(testkit::member_fighter(0x01, 0));
    b.slot(testkit::foe_fighter(0x20));
    b.slot(testkit::foe_fighter(0x20));
    scene = b.build();
    states[kFoe] = EnemyState::at_spawn({.row = 3});
    states[kOther] = EnemyState::at_spawn({.row = 4});
    cx.states = &states;
    cx.scene = &scene;
    cx.tables = &tables;
    cx.rand = &rand;
    cx.sink = [this](FoeMotionCx&, Slot slot, const FoeEvent& e) { sent.push_back({slot, e}); };
  }
};

FoeEvent of_kind(std::uint16_t kind, std::int32_t row = 0) {
  FoeEvent e;
  e.kind = kind;
  e.row = row;
  return e;
}

TEST(FoeEvents, AnEmptyQueueFlushesToNothing) {
  Fight f;
  enemy_motion::flush_events(f.cx, kFoe);
  EXPECT_TRUE(f.sent.empty());
  EXPECT_TRUE(f.cx.events.empty());
}

TEST(FoeEvents, AHitMarksItsTargetOnlyWhenItActs) {
  // Bit 0 alone decides: 2 leaves the mark at 0, while 3 sets it just as 1 does. The event is used
  // up by the flush, so the sink sees nothing in either case.
  struct Case {
    std::uint32_t flags;
    std::uint16_t mark;
  } kCases[] = {{0, 0}, {2, 0}, {1, 1}, {3, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags);
    Fight f;
    FoeEvent e = of_kind(1);
    e.flags = c.flags;
    e.target = kMember;
    enemy_motion::push(f.cx, e);
    enemy_motion::flush_events(f.cx, kFoe);
    EXPECT_EQ(f.scene.at(kMember).event_mark, c.mark);
    EXPECT_TRUE(f.sent.empty());
  }
}

TEST(FoeEvents, OtherKindsLeaveInOrderUpToTheEndMark) {
  Fight f;
  // The kinds are deliberately out of numeric order, so sorting would show. Kind 7 sits behind the
  // end mark and must not reach the sink.
  for (std::uint16_t k : {std::uint16_t{5}, std::uint16_t{2}, std::uint16_t{18}, FoeEvent::kEnd, std::uint16_t{7}}) {
    enemy_motion::push(f.cx, of_kind(k, k));
  }
  enemy_motion::flush_events(f.cx, kFoe);
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_EQ(f.sent[0].event.kind, 5);
  EXPECT_EQ(f.sent[1].event.kind, 2);
  EXPECT_EQ(f.sent[2].event.kind, 18);
  EXPECT_EQ(f.sent[0].slot, kFoe);
}

TEST(FoeEvents, AnEventPushedDuringTheFlushWaitsForTheNext) {
  Fight f;
  // This sink answers each event with another one, so a flush that also took new arrivals would
  // never finish. Here 10 goes out and 11 stays queued.
  f.cx.sink = [&f](FoeMotionCx& cx, Slot slot, const FoeEvent& e) {
    f.sent.push_back({slot, e});
    enemy_motion::push(cx, of_kind(static_cast<std::uint16_t>(e.kind + 1)));
  };
  enemy_motion::push(f.cx, of_kind(10));
  enemy_motion::flush_events(f.cx, kFoe);
  ASSERT_EQ(f.sent.size(), 1u);
  ASSERT_EQ(f.cx.events.size(), 1u);
  EXPECT_EQ(f.cx.events[0].kind, 11);
}

TEST(FoeEvents, NotesOtherThanEffectsAndRetargetsGoOutAsKindZero) {
  Fight f;
  FoeEvent e;
  // Only the note is filled in; the kind keeps its default, and the note must arrive unchanged.
  e.note = note::Dying{Who::me()};
  enemy_motion::push(f.cx, e);
  enemy_motion::flush_events(f.cx, kFoe);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0].event.kind, 0);
  EXPECT_EQ(f.sent[0].event.note, (BattleNote{note::Dying{Who::me()}}));
}

TEST(FoeEvents, AnEffectNoteNamingMeLandsOnTheActingSlot) {
  Fight f;
  // The second argument is the acting slot, which is what Who::me() resolves to, so the mark lands
  // on slot 1.
  enemy_motion::dispatch_note(f.cx, kFoe, note::Affect{.kind = kEventMark, .on = Who::me(), .by = Who::me()});
  EXPECT_EQ(f.scene.at(kFoe).event_mark, 1);
  enemy_motion::dispatch_note(f.cx, kFoe, note::Affect{.kind = kEventMark, .on = Who::target(), .by = Who::me()});
  EXPECT_EQ(f.scene.at(kMember).event_mark, 0);
}

// The AI's retarget answer is flushed for the slot it names, after what was pending.
class RetargetAi final : public EnemyAi {
 public:
  // Queues its answer without flushing it, which leaves dispatch_note to send it on. The row
  // repeats the slot.
  bool update(FoeMotionCx& cx, Slot slot) override {
    updated.push_back(slot);
    enemy_motion::push(cx, of_kind(3, static_cast<std::int32_t>(slot)));
    return true;
  }
  std::vector<Slot> updated;
};

TEST(FoeEvents, ARetargetFlushesThePendingQueueFirst) {
  Fight f;
  RetargetAi ai;
  f.cx.ai = &ai;
  enemy_motion::push(f.cx, of_kind(12));
  // Kind 12 has to leave under slot 1 before the AI runs. If both went out in one flush
  // afterwards, it would be credited to slot 2.
  enemy_motion::dispatch_note(f.cx, kFoe, note::EnemyRetarget{Who::chara(kOther)});
  ASSERT_EQ(ai.updated, std::vector<Slot>{kOther});
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[0].event.kind, 12);
  EXPECT_EQ(f.sent[0].slot, kFoe);
  EXPECT_EQ(f.sent[1].event.kind, 3);
  EXPECT_EQ(f.sent[1].slot, kOther);
  // A slot without a state, or nobody, asks nothing.
  enemy_motion::dispatch_note(f.cx, kFoe, note::EnemyRetarget{Who::chara(kMember)});
  enemy_motion::dispatch_note(f.cx, kFoe, note::EnemyRetarget{Who::nobody()});
  EXPECT_EQ(ai.updated.size(), 1u);
}

TEST(FoeEventsDeathTest, AnAbsentStateStops) {
  Fight f;
  // Slot 0 has an entry that holds no spawned foe, while slot 9 lies past the three entries; both
  // must stop with the same message.
  EXPECT_DEATH(enemy_motion::enemy_state(f.cx, kMember), "an enemy's state");
  EXPECT_DEATH(enemy_motion::enemy_state(f.cx, 9), "an enemy's state");
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

TEST(FoeRace, RowsFindTheirRaceByTheGroupSizes) {
  Tables tables = testkit::tables();
  // The groups cover rows 0 to 12, 13 to 21 and 22 to 34. The cases take the first and last row of
  // each, then 35, the first row past them all, which gives race 22 and -1.
  tables.race_sizes = {13, 9, 13};
  struct Case {
    std::int32_t row;
    enemy_motion::RaceOf race;
  } kCases[] = {{0, {0, 0}}, {12, {0, 0}}, {13, {1, 1}}, {21, {1, 1}}, {22, {2, 2}}, {34, {2, 2}}, {35, {22, -1}},
                {1000, {22, -1}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(enemy_motion::race_of(tables, c.row), c.race);
  }
}

TEST(FoeTargetKeys, KeysHoldDistanceHpAndLevelWithinTheLimit) {
  Tables tables = testkit::tables();
  testkit::SceneBuilder b;
  for (int i = 0; i < 4; ++i) b.slot(testkit::member_fighter(0x01, static_cast<std::int16_t>(i)));
  Scene scene = b.build();
  for (Slot s = 0; s < 4; ++s) {
    scene.at(s).pos = {0x43C80000u, 0x44000000u, 0x42C80000u, ps2f::kOne};  // (400, 512, 100) far off
    scene.at(s).hp = static_cast<std::int16_t>(100 + s);
    scene.at(s).head().level = static_cast<std::int16_t>(10 + s);
  }
  scene.at(0).pos = {0x43960000u, 0x43C80000u, 0, ps2f::kOne};  // (300, 400): 500 away
  // Slots 0 to 2 share one place, so their keys differ only through state, no_loss, HP and level.
  scene.at(1).pos = scene.at(0).pos;
  scene.at(1).state = 2;
  scene.at(2).pos = scene.at(0).pos;
  scene.at(2).no_loss = 1;
  const std::vector<Slot> slots{0, 1, 2, 3};
  const std::uint32_t limit = 0x44160000u;  // 600
  const std::uint64_t five_hundred = 0x43FA0000u;
  // A key holds the distance's float bits in the low 32 bits, HP from bit 32 and level from bit
  // 48. Slot 1 gives 0 for its state, and slot 3 because it is about 650 away or more. Slot 2
  // keeps HP and level but loses its distance through no_loss.
  EXPECT_EQ(enemy_motion::target_keys(tables, scene, slots, {}, limit, 0),
            (std::vector<std::uint64_t>{five_hundred | (100ull << 32) | (10ull << 48), 0, (102ull << 32) | (12ull << 48),
                                        0}));
  // With 1 as the last argument, no_loss no longer blanks the distance of slot 2.
  EXPECT_EQ(enemy_motion::target_keys(tables, scene, {2}, {}, limit, 1)[0],
            five_hundred | (102ull << 32) | (12ull << 48));
  // The limit itself is out of reach.
  EXPECT_EQ(enemy_motion::target_keys(tables, scene, {0}, {}, 0x43FA0000u, 0)[0], 0u);
}

}  // namespace
}  // namespace tovel::battle
