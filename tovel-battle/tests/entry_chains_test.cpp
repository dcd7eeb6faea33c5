/*
 * Runs foes, circles and objects through chains 0, 1 and 2, which share one slot numbering. A test
 * builds its own EntryArea, spawns into it, steps the chains and then reads the walks, the foe
 * states, the scene's foe list and the events. Slots are given out in spawn order from 0, so the
 * expectations name them as plain numbers. Events pile up in one list until cleared, so a test
 * that compares the whole list clears it after spawning. MotionLog stands in for a foe's motion
 * where a test must decide what the foe does.
 */
#include <algorithm>
#include <bit>
#include <map>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/entry_kit.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace entry_chains_test {

using testkit::EntryArea;
using testkit::point;

// A foe of race 0; the weapon event of its spawn is left out.
Slot foe_at(EntryArea& a, float x, float y, std::int32_t kind = 1) {
  const Slot slot = entry::spawn_foe(a.chains, a.cx, a.hooks, a.at(x, y, 0, kind));
  a.cx.events.clear();
  return slot;
}

// A motion that logs the slots it runs and answers from a table.
struct MotionLog {
  std::vector<Slot> stepped;
  // An answer of 1 asks for the slot to be removed; a slot without an entry here answers 0 and
  // stays.
  std::map<Slot, std::int32_t> answers;
  // Raised by whichever slot is stepped next, then emptied, so a set of events happens once and
  // not once per foe.
  std::vector<enemy_motion::Event> events;
  enemy_motion::Step step() {
    // The closure holds a pointer to this MotionLog, so the log must outlive the BattleEntryObject
    // built from it. In return a test may refill answers or events between frames without building
    // new hooks.
    return [this](EntryCx&, Slot slot, EnemyState&, std::int32_t, enemy_motion::Sink& sink) {
      stepped.push_back(slot);
      for (const enemy_motion::Event& e : events) enemy_motion::apply_event(sink, slot, e);
      events.clear();
      const auto it = answers.find(slot);
      return it == answers.end() ? 0 : it->second;
    };
  }
};

TEST(EntryChains, LinkAndRemoveKeepEachChainWhole) {
  EntryArea a;
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) foe_at(a, x, 0);
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 1, 2, 3}));
  // Takes a middle entry, then the head, then the tail, since each relinks differently: 0 1 2 3
  // becomes 0 2 3, then 2 3, then 2.
  a.chains.remove(0, a.cx, 1);
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 2, 3}));
  a.chains.remove(0, a.cx, 0);
  a.chains.remove(0, a.cx, 3);
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{2}));
  EXPECT_EQ(a.chains.chains[0].head, a.chains.chains[0].tail);
  EXPECT_EQ(a.chains.chains[0].count, 1);
  // Removing again finds an empty entry and reports nothing.
  const std::size_t events = a.cx.events.size();
  // Must not count down a second time: count would fall from 1 to 0 while slot 2 is still linked.
  a.chains.remove(0, a.cx, 1);
  EXPECT_EQ(a.cx.events.size(), events);
  EXPECT_EQ(a.chains.chains[0].count, 1);
  // A removal reports the id and turns the volume off; the state leaves the list.
  EXPECT_EQ(a.cx.events.front(), (EntryEvent{.slot = 1, .kind = 7, .value = 1}));
  EXPECT_FALSE(a.states[1].present());
  EXPECT_EQ(a.world.lines("volume 1").back(), "volume 1 off");
}

TEST(EntryChainsStep, RemovingTheSlotBeingSteppedKeepsTheWalk) {
  EntryArea a;
  for (float x : {100.0f, 200.0f, 300.0f}) foe_at(a, x, 0);
  MotionLog motion;
  // Slot 0 is the head and is taken out while the walk stands on it. Slots 1 and 2 must still be
  // reached in the same frame, so the walk cannot depend on the links of an entry that is gone.
  motion.answers[0] = 1;
  BattleEntryObject hooks(a.hooks, motion.step());
  a.chains.step(a.cx, hooks);
  EXPECT_EQ(motion.stepped, (std::vector<Slot>{0, 1, 2}));
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{1, 2}));
  EXPECT_EQ(a.cx.events, (std::vector<EntryEvent>{{.slot = 0, .kind = 7, .value = 1}, {.slot = 0, .kind = 6}}));
  EXPECT_EQ(a.scene.foes, (std::vector<Slot>{1, 2}));
}

TEST(EntryChainsStep, AnEntryOutsideTheKeyIsNeverStepped) {
  EntryArea a;
  foe_at(a, 100, 0);
  EntryPlacement other = a.at(200, 0, 0, 1);
  // A key other than the area's own. The foe is still spawned and linked, but its volume goes off
  // again at once and in_key is 0.
  other.key = {1, 8, 0, 0};
  entry::spawn_foe(a.chains, a.cx, a.hooks, other);
  EXPECT_EQ(a.world.lines("volume 1"), (std::vector<std::string>{"volume 1 on", "volume 1 off"}));
  EXPECT_EQ(a.states[1].in_key, 0);
  MotionLog motion;
  BattleEntryObject hooks(a.hooks, motion.step());
  a.chains.step(a.cx, hooks);
  a.chains.step(a.cx, hooks);
  EXPECT_EQ(motion.stepped, (std::vector<Slot>{0, 0}));
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 1}));
  EXPECT_FALSE(a.scene.contains(1));
}

TEST(EntryPresence, FarEntriesParkByTheirGroupModeWord) {
  struct Case {
    const char* name;
    std::int32_t word;
    // Where the player stands each frame and whether the foe is listed after it.
    std::vector<std::pair<float, bool>> frames;
    // Kind 6 events over all frames. A foe reports one when it leaves the list, not for each frame
    // it is away, so two far frames in a row count 1, while far, near, far counts 2.
    std::size_t delistings;
  } kCases[] = {
      {"word 2 parks for good", 2, {{0, true}, {20000, false}, {20000, false}, {0, false}, {0, false}}, 1},
      {"word 0 comes back", 0, {{0, true}, {20000, false}, {20000, false}, {0, true}}, 1},
      {"word -1 comes back", -1, {{0, true}, {20000, false}, {0, true}, {20000, false}, {0, true}}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    EntryPlacement p = a.at(0, 0, 0, 1);
    p.group_word = c.word;
    entry::spawn_foe(a.chains, a.cx, a.hooks, p);
    for (const auto& [x, listed] : c.frames) {
      a.world.reference = point(x, 0);
      a.chains.step(a.cx, a.hooks);
      EXPECT_EQ(a.scene.contains(0), listed) << "player at " << x;
    }
    EXPECT_EQ(std::ranges::count(a.event_kinds(), 6), static_cast<std::ptrdiff_t>(c.delistings));
  }
}

TEST(EntryPresence, MeasuresDistanceAndBearingToThePlayer) {
  EntryArea a;
  // A 3-4-5 triangle with the player at the origin: the root of 9,000,000 + 16,000,000 is exactly
  // 5000, so the bits can be compared without a tolerance.
  foe_at(a, 3000, 4000);
  a.chains.step(a.cx, a.hooks);
  const EnemyState& s = a.states[0];
  EXPECT_EQ(s.distance, std::bit_cast<std::uint32_t>(5000.0f));
  EXPECT_EQ(s.near, 1);
  EXPECT_EQ(s.far, 0);
  EXPECT_EQ(s.bearing, entry::bearing_to_reference(a.world, point(3000, 4000)));
  // The offset is now 8000 by 4000, about 8944 away: past the near limit but short of the far one,
  // so both flags are 0.
  a.world.reference = point(-5000, 0);
  a.chains.step(a.cx, a.hooks);
  EXPECT_EQ(a.states[0].near, 0);
  EXPECT_EQ(a.states[0].far, 0);
}

// Distance and bearing follow the offset of every frame, and the distance the volume's
// root, however often an offset or a volume comes back.
TEST(EntryPresence, FollowsEachFramesOffsetAndRoot) {
  EntryArea a;
  const Slot slots[] = {foe_at(a, 3000, 4000), foe_at(a, -1234.5f, 777.25f)};
  // Works in ps2f on the raw bits, since host float arithmetic could round differently and the
  // distances must match bit for bit.
  const auto squares = [](const ps2f::Vec4& off) {
    return ps2f::add(ps2f::mul(off.x, off.x), ps2f::mul(off.y, off.y));
  };
  const std::uint32_t second = squares(point(-1234.5f, 777.25f));
  // The frames below tell volumes 0 and 2 apart only if their roots differ for at least one foe,
  // which is why the second foe has such uneven coordinates.
  ASSERT_NE(battle_sqrt(0, second), battle_sqrt(2, second)) << "the two roots must differ here";
  // The changes are mixed: the volume alone (second frame), the offset alone (third), both at once
  // (fourth), then pairs seen before. A distance kept from an earlier frame and looked up by only
  // one of the two would come out wrong.
  const struct {
    float x, y;
    std::uint8_t volume;
  } kFrames[] = {{0, 0, 0}, {0, 0, 2}, {500, -250, 2}, {0, 0, 0}, {500, -250, 0}, {0, 0, 2}, {0, 0, 0}};
  for (const auto& f : kFrames) {
    SCOPED_TRACE(::testing::Message() << "player at " << f.x << ", " << f.y << ", volume " << int{f.volume});
    a.world.reference = point(f.x, f.y);
    a.tables.volume = f.volume;
    a.chains.step(a.cx, a.hooks);
    for (const Slot slot : slots) {
      const ps2f::Vec4& at = a.scene.at(slot).pos;
      const ps2f::Vec4 off = a.world.near_point(at);
      EXPECT_EQ(a.states[slot].distance, battle_sqrt(f.volume, squares(off)));
      EXPECT_EQ(a.states[slot].bearing, entry::bearing_to_reference(a.world, at));
    }
  }
}

TEST(EntryPresence, TurnsTheShortWayInCappedSteps) {
  struct Case {
    const char* name;
    std::int16_t target;
    // For the positive steps here the turn is the remaining angle times 16 over the step: 1000 *
    // 16 / 160 = 100. A step of 1 would turn 32768 * 16, which is held at 24576.
    std::int16_t step;
    std::int32_t heading;
    // The step drops to 0 once the target is reached, as with -16384 * 16 / 16. A turn that falls
    // short of its target keeps the step for the next frame.
    std::int16_t step_after;
  } kCases[] = {
      {"half a circle turns positive, capped", -32768, 1, 24576, 1},
      {"a quarter back turns negative", -16384, 16, -16384, 0},
      {"a small step by the divisor", 1000, 160, 100, 160},
      {"a step of 0 does not turn", 1000, 0, 0, 0},
      {"a negative step turns by 16 times", 10, -1, 160, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    foe_at(a, 100, 0);
    a.states[0].target_heading = c.target;
    a.states[0].turn_step = c.step;
    a.chains.step(a.cx, a.hooks);
    EXPECT_EQ(a.states[0].heading, angle_to_radians(c.heading));
    EXPECT_EQ(a.states[0].turn_step, c.step_after);
  }
}

TEST(EntryPresence, FadesInAndOut) {
  EntryArea a;
  foe_at(a, 100, 0);
  EnemyState& s = a.states[0];
  s.fade_mode = 1;
  // One frame moves alpha by 1 / 4: 0.5 + 0.25 = 0.75, whose bits are 0x3F400000. Both words get
  // it, though the second began at 0. The next frame reaches 1.0 and clears the mode.
  s.fade_frames = 4;
  s.alpha = {std::bit_cast<std::uint32_t>(0.5f), 0};
  a.chains.step(a.cx, a.hooks);
  EXPECT_EQ(s.alpha, (std::array<std::uint32_t, 2>{0x3F400000u, 0x3F400000u}));
  a.chains.step(a.cx, a.hooks);
  EXPECT_EQ(s.alpha[1], ps2f::kOne);
  EXPECT_EQ(s.fade_mode, 0);
  // Down to exactly 0 the fade goes on; below it, it ends at 0.
  s.fade_mode = 2;
  s.fade_frames = 1;
  a.chains.step(a.cx, a.hooks);
  EXPECT_EQ(s.alpha[0], 0u);
  EXPECT_EQ(s.fade_mode, 2);
  // The mode is still 2 and the frames still 1, so this step gives 0.5 - 1.0 = -0.5, which is held
  // at 0 and ends the fade.
  s.alpha = {std::bit_cast<std::uint32_t>(0.5f), 0};
  a.chains.step(a.cx, a.hooks);
  EXPECT_EQ(s.alpha, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(s.fade_mode, 0);
}

TEST(EnemyMotionEvents, CountDefeatsHeldAt99) {
  EntryArea a;
  std::vector<enemy_motion::Record> records;
  enemy_motion::Sink sink{&a.world, &a.save, &a.tables, &records, {1, 2, 3, 4}};
  struct Case {
    std::uint8_t before, after;
  } kCases[] = {{0, 1}, {98, 99}, {99, 99}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.before});
    a.save.set_u8(entry_save::kDefeats + 12, c.before);
    enemy_motion::apply_event(sink, 0, {.kind = 5, .foe_kind = 12});
    EXPECT_EQ(entry_save::defeats(a.save, a.tables, 12), c.after);
    EXPECT_EQ(entry_save::defeat_values(a.save, a.tables, 12), (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    // Each kind has four 16-bit values in 8 bytes, so the last one of kind 12 lies at 27120 + 96 +
    // 6 and must hold 4.
    EXPECT_EQ(a.save.u16_at(27120 + 8 * 12 + 6), 4);
  }
  // Drops and summons become records; any other kind is the world's command.
  enemy_motion::Event summon{.kind = 8, .value = 9};
  summon.placement.kind = 44;
  enemy_motion::apply_event(sink, 0, {.kind = 7});
  enemy_motion::apply_event(sink, 0, summon);
  enemy_motion::Event other{.kind = 30};
  other.command.head.kind = 24;
  enemy_motion::apply_event(sink, 2, other);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, enemy_motion::Record::Kind::Drop);
  EXPECT_EQ(records[1].kind, enemy_motion::Record::Kind::Summon);
  EXPECT_EQ(records[1].placement.kind, 44);
  EXPECT_EQ(records[1].value, 9);
  EXPECT_EQ(a.world.log.back(), "post 2 24");
}

TEST(EnemyMotionEvents, SummonsAndDropsComeBackAsEntries) {
  EntryArea a;
  EntryPlacement p = a.at(100, 0, 0, 1);
  p.group_kind = 1;
  entry::spawn_foe(a.chains, a.cx, a.hooks, p);
  a.cx.events.clear();
  MotionLog motion;
  enemy_motion::Event summon{.kind = 8, .value = 7};
  summon.placement = a.at(500, 0, 0, 2);
  // The summon stands before the drop, so the new foe takes slot 1 and the dropped object slot 2,
  // though they join different chains.
  motion.events = {summon, {.kind = 7}};
  BattleEntryObject hooks(a.hooks, motion.step());
  // The first draw decides about the drop: 4 divided by 4 leaves 0 and drops, the 5 used further
  // down leaves 1 and does not. The second draw, 3, picks the object's kind, 3 & 1 = 1.
  a.use_random(std::make_unique<testkit::ScriptedRand>(std::vector<std::uint32_t>{4, 3}));
  a.chains.step(a.cx, hooks);
  // The summoned foe arrives withdrawn with its value; the drop is an object of kind 3 & 1.
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0, 1}));
  EXPECT_EQ(a.scene.at(1).state, 1);
  EXPECT_EQ(a.states[1].summon, 7);
  EXPECT_EQ(a.chains.walk(2), (std::vector<Slot>{2}));
  EXPECT_EQ(a.chains.boxed(2)->placement.kind, 1);
  EXPECT_EQ(a.chains.boxed(2)->placement.group_word, 1);
  // The summoned foe's own weapon table comes first.
  EXPECT_EQ(a.event_kinds(), (std::vector<std::uint8_t>{8, 17, 4, 3}));
  EXPECT_EQ(a.cx.events[1].slot, 1u);
  EXPECT_EQ(a.cx.events[3].value, 215);
  EXPECT_EQ(a.cx.events[2].position, point(100, 0));
  // Three draws in four drop nothing.
  a.cx.events.clear();
  motion.events = {{.kind = 7}};
  a.use_random(std::make_unique<testkit::ScriptedRand>(std::vector<std::uint32_t>{5}));
  a.chains.step(a.cx, hooks);
  EXPECT_TRUE(a.cx.events.empty());
}

TEST(EntryChains, PruneKeepsWhatStaysAndSnapshotRestoresAtNewSlots) {
  EntryArea a;
  EntryPlacement circle = a.at(0, 0, 1, 15);
  circle.ground = -1;
  foe_at(a, 100, 0);
  entry::spawn_circle(a.chains, a.cx, circle);
  entry::spawn_object(a.chains, a.cx, a.hooks, a.at(300, 0, 1, 4));
  a.chains.step(a.cx, a.hooks);
  const EntryChains before = a.chains;
  const std::vector<EnemyState> states = a.states;
  const EntryChains::Snapshot saved = a.chains.snapshot(a.cx);
  EXPECT_EQ(saved.slots, (std::array<std::vector<Slot>, 3>{{{0}, {1}, {2}}}));
  const auto heads = a.chains.prune(a.cx, true);
  EXPECT_EQ(heads, (std::array<std::optional<Slot>, 3>{}));
  const std::vector<Slot> restored = a.chains.restore(a.cx, saved);
  // The old slots 0 to 2 are not used again, so whoever holds an old slot must translate it. The
  // returned list runs chain by chain in the order of saved.slots: 0 becomes 3, 1 becomes 4, 2
  // becomes 5.
  EXPECT_EQ(restored, (std::vector<Slot>{3, 4, 5}));
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{3}));
  EXPECT_EQ(a.chains.walk(1), (std::vector<Slot>{4}));
  EXPECT_EQ(a.chains.walk(2), (std::vector<Slot>{5}));
  EXPECT_EQ(a.states[3], states[0]);
  EXPECT_EQ(a.chains.entries[4], before.entries[1]);
  EXPECT_EQ(a.chains.entries[5], before.entries[2]);
  EXPECT_EQ(a.scene.at(3).pos, a.scene.at(0).pos);
  // A copy shares nothing: changing the restored box leaves the snapshot's alone.
  a.chains.boxed(5)->id = 99;
  EXPECT_EQ(std::get<ObjectEntry>(saved.lists[2][0].entry).state->id, 0);
}

TEST(EntryChains, PruneTakesTheEntriesThatDoNotStay) {
  EntryArea a;
  EntryPlacement staying = a.at(100, 0, 0, 1);
  EntryPlacement leaving = staying;
  // The placement is otherwise the same as the staying foe's, so the group word alone decides. It
  // is 2, the word that also parks a far foe for good.
  leaving.group_word = 2;
  entry::spawn_foe(a.chains, a.cx, a.hooks, staying);
  entry::spawn_foe(a.chains, a.cx, a.hooks, leaving);
  entry::spawn_circle(a.chains, a.cx, a.at(0, 0, 1, 15));
  entry::spawn_object(a.chains, a.cx, a.hooks, a.at(1, 0, 1, 4));
  entry::spawn_object(a.chains, a.cx, a.hooks, a.at(2, 0, 1, 4));
  // Slot 4 is now fading out and does not stay; the object in slot 3, which is not, does.
  a.chains.boxed(4)->fade_mode = 2;
  const auto heads = a.chains.prune(a.cx, false);
  EXPECT_EQ(heads, (std::array<std::optional<Slot>, 3>{0, 2, 3}));
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0}));
  EXPECT_EQ(a.chains.walk(1), (std::vector<Slot>{2}));
  EXPECT_EQ(a.chains.walk(2), (std::vector<Slot>{3}));
}

TEST(EntryChains, RemovesAFoeByIdAndClearsADrop) {
  EntryArea a;
  foe_at(a, 100, 0, 5);
  foe_at(a, 200, 0, 6);
  EXPECT_EQ(a.chains.remove_foe_by_id(a.cx, 9), std::nullopt);
  EXPECT_EQ(entry::remove_by_id(a.chains, a.cx, 6), Slot{1});
  EXPECT_EQ(a.chains.walk(0), (std::vector<Slot>{0}));
  a.states[0].placement.group_kind = 3;
  entry::clear_drop(a.chains, a.states, std::nullopt);
  EXPECT_EQ(a.states[0].placement.group_kind, 3);
  entry::clear_drop(a.chains, a.states, Slot{0});
  EXPECT_EQ(a.states[0].placement.group_kind, 0);
  // A boss-side or party-side id is not an encounter.
  a.scene.at(0).head().flags = 0x80;
  // The id is still 5 and only the flags changed, so a matching id alone is not enough.
  EXPECT_EQ(a.chains.remove_foe_by_id(a.cx, 5), std::nullopt);
}

TEST(EntryPark, DelistsOnceUnlessFlagged) {
  EntryArea a;
  foe_at(a, 100, 0);
  a.scene.enlist(0);
  std::uint8_t flag = 0;
  entry::park(flag, a.scene, a.cx.events, 0, 1);
  EXPECT_FALSE(a.scene.contains(0));
  EXPECT_EQ(flag, 1);
  a.scene.enlist(0);
  // The flag is 1 from the first call, so the foe stays listed after being enlisted again, and no
  // second kind 6 event appears.
  entry::park(flag, a.scene, a.cx.events, 0, 0);
  EXPECT_TRUE(a.scene.contains(0));
  EXPECT_EQ(a.event_kinds(), (std::vector<std::uint8_t>{6}));
}

TEST(EntryCx, PlacingEventsNameTheirBodiesBesideTheList) {
  EntryArea a;
  const EntryBody turned{.rotation = {1, 2, 3, 0}, .scale = {4, 5, 6, 0}, .look = {7, 8}};
  const EntryBody looked{.look = {9, 10}};
  a.cx.push_placing({.slot = 2, .kind = 21, .position = {11, 12, 13, 0}, .number = 3}, turned);
  // A plain event in between makes event index and body number differ: events[2] names the second
  // body, not a third.
  entry::push_event(a.cx.events, {.slot = 2, .kind = 16, .index = 4});
  a.cx.push_placing({.slot = 5, .kind = 32}, looked);
  ASSERT_EQ(a.cx.events.size(), 3u);
  EXPECT_EQ(a.cx.body_of(a.cx.events[0]), turned);
  EXPECT_EQ(a.cx.body_of(a.cx.events[2]), looked);
  // An event that names no body reads one of zeros, as a placing event made without one.
  EXPECT_EQ(a.cx.body_of(a.cx.events[1]), EntryBody{});
  // The event itself is kept as it was pushed.
  EXPECT_EQ(a.cx.events[0].position, (ps2f::Vec4{11, 12, 13, 0}));
  EXPECT_EQ(a.cx.events[0].number, 3u);
  EXPECT_EQ(a.cx.events[2].slot, 5u);
}

TEST(EntryCxDeathTest, AnEventNamingABodyPastTheListStops) {
  EntryArea a;
  EXPECT_DEATH((void)a.cx.body_of(EntryEvent{.kind = 21, .body = 1}), "an entry event names body 1 of the call's 0");
}

TEST(EntryChainsDeathTest, BrokenEntriesStop) {
  EntryArea a;
  a.chains.cover(0);
  a.scene.slots.push_back(Chara::new_foe(testkit::sample_foe(0x20)));
  // EXPECT_DEATH runs its statement in a child process, so the state here is unchanged afterwards
  // and the steps below build on each other. Slot 0 is covered at this point but holds no entry
  // yet.
  EXPECT_DEATH(a.chains.match_key(a.cx, 0), "an entry object");
  a.chains.entries[0] = FoeEntry{};
  a.states.resize(1);
  EXPECT_DEATH(a.chains.match_key(a.cx, 0), "an enemy's state");
  a.chains.link(0, 0);
  EXPECT_DEATH(a.chains.remove(0, a.cx, 0), "an enemy's state");
  // A part whose block is lent out cannot be saved.
  a.scene.slots.push_back(Chara::new_inline({}, {}));
  a.scene.at(0).foe()->shared = SharedParam{SharedState::Elsewhere, 1, {}};
  EXPECT_DEATH(a.chains.snapshot(a.cx), "a shared param read without Scene::lend");
}

}  // namespace entry_chains_test
}  // namespace tovel::battle

namespace tovel::battle {
namespace entry_chains_test {

TEST(GimmickWorld, KeepsAPointNearThePlayerAndDraws) {
  EntryArea a;
  a.world.reference = point(100, 0);
  GimmickWorld world(a.cx);
  // The recording world does not wrap: near then back is the offset itself.
  EXPECT_EQ(world.keep_near(point(300, 50)), point(200, 50));
  // The two reads differ, so each call takes a fresh draw.
  EXPECT_EQ(world.next_random(), 0u);
  EXPECT_EQ(world.next_random(), 1u);
}

}  // namespace entry_chains_test
}  // namespace tovel::battle
