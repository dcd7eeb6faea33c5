/*
 * Checks battle commands first as plain records and then as entries in the queue of a boss's
 * context. The record tests walk the BattleCommand variant by index at compile time and use each
 * record's fields() to change, compare and print it. The queue tests push through the context and
 * read back its commands and notes. A cue that carries a position makes push_command read the
 * camera and queue a snapshot ahead of it, so those tests depend on the camera's selector, its
 * borrow state and the boss context being set.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "boss/record_traits.h"
#include "support/battle_kit.h"
#include "support/boss_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/boss/command.h"
#include "tovel/battle/boss/ctx.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::kBossSlot;
using testkit::pt;

using namespace record_traits;

// Changes one value so that it differs from what it was.
template <class T>
void bump(T& v) {
  if constexpr (std::is_same_v<T, ps2f::Vec4>) {
    v.x ^= 1;
  } else if constexpr (std::is_same_v<T, ps2f::Mat4>) {
    v[3].y ^= 1;
  } else if constexpr (std::is_same_v<T, std::string>) {
    v += 'x';
  } else if constexpr (std::is_integral_v<T>) {
    // Flipping the lowest bit changes any value without overflowing, where adding one could at the
    // top of the range. The cast undoes the promotion to int for narrow types.
    v = static_cast<T>(v ^ 1);
  } else if constexpr (IsOptional<T>::value) {
    // An empty optional becomes engaged with a default value; an engaged one stays engaged and has
    // its content changed. Either way it no longer equals what it was.
    if (v) {
      bump(*v);
    } else {
      v.emplace();
    }
  } else if constexpr (IsVector<T>::value) {
    // Growing the list works for an empty vector too, which has no element to change.
    v.emplace_back();
  } else if constexpr (IsArray<T>::value) {
    bump(v[0]);
  } else {
    // A nested record: its first field that takes part in equality.
    std::apply([](const auto& first, const auto&...) { bump(const_cast<std::remove_cvref_t<decltype(first)>&>(first)); },
               v.fields());
  }
}

// The tuple from fields() refers to the record's own members, so the changes land in v. Casting
// const away is allowed here because v itself is not const.
template <class T>
void bump_all(T& v) {
  std::apply([](const auto&... f) { (bump(const_cast<std::remove_cvref_t<decltype(f)>&>(f)), ...); }, v.fields());
}

// Runs one alternative of the variant through copying, comparison, kind lookup and printing, with
// one record left at its defaults and one that has every field changed.
template <std::size_t K>
void check_kind() {
  using T = std::variant_alternative_t<K, BattleCommand>;
  SCOPED_TRACE(std::string(command_name(K)));
  T filled{};
  bump_all(filled);
  const BattleCommand plain{std::in_place_index<K>, T{}};
  const BattleCommand full{std::in_place_index<K>, filled};
  const BattleCommand copy = full;
  EXPECT_EQ(copy, full);
  EXPECT_EQ(command_kind(copy), K);
  const std::string text = describe(full);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix
  // such as "0 " followed by the name of kind 0.
  EXPECT_EQ(text.rfind(std::to_string(K) + " " + std::string(command_name(K)), 0), 0u) << text;
  constexpr std::size_t kFields = std::tuple_size_v<decltype(T{}.fields())>;
  // A record without fields has nothing to change, so its filled and plain forms are equal and the
  // checks for a difference would fail.
  if constexpr (kFields > 0) {
    EXPECT_NE(full, plain);
    EXPECT_NE(describe(full), describe(plain));
  }
  // Every field on its own makes a difference.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          // Starting from the filled record bumps this field a second time. An integer returns to
          // its default, an optional changes inside and a vector gets a second element, so each
          // still differs from the filled one.
          T changed = filled;
          auto& field = std::get<I>(changed.fields());
          bump(const_cast<std::remove_cvref_t<decltype(field)>&>(field));
          EXPECT_NE(BattleCommand(std::in_place_index<K>, changed), full) << "field " << I;
        }(),
        ...);
  }(std::make_index_sequence<kFields>{});
}

TEST(BattleCommandRecord, EveryKindIsBuiltCopiedComparedAndPrinted) {
  // Every index below kCommandKinds gets its own check_kind, so a kind added to that count is
  // tested without touching this line.
  [&]<std::size_t... K>(std::index_sequence<K...>) { (check_kind<K>(), ...); }(std::make_index_sequence<kCommandKinds>{});
  EXPECT_EQ(command_name(kCommandKinds), "?");
  EXPECT_NE(BattleCommand(cmd::Kind0{}), BattleCommand(cmd::Kind1{}));
}

// The second number of an entry, the slot, is compared only when the tag is 2: {1, 4, 7, 8} equals
// {1, 9, 7, 8}, but with tag 2 the same pair differs. Length, tag and the remaining values count
// in every case.
TEST(BattleCommandRecord, SubjectListsCountASlotOnlyUnderTagTwo) {
  struct Case {
    const char* name;
    SubjectList a, b;
    bool equal;
  } kCases[] = {
      {"two tag-1 entries on different slots", {{1, 4, 7, 8}}, {{1, 9, 7, 8}}, true},
      {"two tag-2 entries on different slots", {{2, 4, 7, 8}}, {{2, 9, 7, 8}}, false},
      {"tags differ", {{1, 4, 7, 8}}, {{2, 4, 7, 8}}, false},
      {"a value differs", {{0, 0, 7, 8}}, {{0, 0, 7, 9}}, false},
      {"lengths differ", {{0, 0, 0, 0}}, {}, false},
      {"both empty", {}, {}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(equal_subject_lists(c.a, c.b), c.equal);
    // The same rule has to hold when the list sits inside a command, and again when that command
    // is wrapped in another, so no level may fall back to comparing the slots directly.
    cmd::SkillStarted x, y;
    x.subjects = c.a;
    y.subjects = c.b;
    EXPECT_EQ(BattleCommand(x) == BattleCommand(y), c.equal);
    EXPECT_EQ(BattleCommand(cmd::SkillStartedBy{x, 5}) == BattleCommand(cmd::SkillStartedBy{y, 5}), c.equal);
  }
}

TEST(BattleCommandRecord, EffectStartsPlaceTheirFieldsAtTheKindsAlignment) {
  std::array<std::uint8_t, 48> placement{};
  placement.fill(0xAB);
  BossFight f;
  f.ctx.push_effect(placement, 0x0102030405060708ull);
  std::array<std::uint8_t, 32> small{};
  small.fill(0xCD);
  f.ctx.push_effect9(small, -2);
  f.ctx.push_effect10(small);
  f.ctx.push_effect7_pair(77, 3);
  // Four calls give five commands, because push_effect7_pair queues two.
  ASSERT_EQ(f.ctx.commands.size(), 5u);
  const auto& e11 = std::get<cmd::EffectStart>(f.ctx.commands[0]);
  EXPECT_EQ(e11.kind(), 11u);
  EXPECT_EQ(e11.request[4], 0);  // the padding before a 64-bit kind's fields
  EXPECT_EQ(e11.request[8], 0xAB);
  // The 48 placement bytes fill 8 to 55, and the 64-bit number follows at 56 with its low byte,
  // 0x08, first.
  EXPECT_EQ(e11.request[55], 0xAB);
  EXPECT_EQ(e11.request[56], 0x08);
  const auto& e9 = std::get<cmd::EffectStart>(f.ctx.commands[1]);
  EXPECT_EQ(e9.kind(), 9u);
  // This kind's fields start at byte 4 with no padding: the 32 bytes fill 4 to 35, and -2 follows
  // at 36 with low byte 0xFE.
  EXPECT_EQ(e9.request[4], 0xCD);
  EXPECT_EQ(e9.request[36], 0xFE);
  EXPECT_EQ(std::get<cmd::EffectStart>(f.ctx.commands[2]).request[8], 0xCD);
  const auto& first = std::get<cmd::EffectStart>(f.ctx.commands[3]);
  const auto& second = std::get<cmd::EffectStart>(f.ctx.commands[4]);
  EXPECT_EQ(first.kind(), 7u);
  EXPECT_EQ(first.request[8], 2);
  EXPECT_EQ(first.request[13], 0);
  EXPECT_EQ(second.request[13], 1);  // 256
  EXPECT_EQ(second.request[16], 77);
  EXPECT_EQ(second.request[24], 3);
}

// Selectors 0 and 1 both mean preset 0, selector 2 means preset 1, and 3 or more means preset 2. A
// marked cue gets a snapshot only in its placed form, with a first value of 0.
TEST(BattleCommandQueue, APositionalCueFollowsASnapshotOfTheSelectedPreset) {
  struct Case {
    const char* name;
    std::uint8_t selector;
    BattleCommand command;
    std::size_t preset;  // 3: no snapshot
  } kCases[] = {
      {"cue at selector 0", 0, cmd::CueAt{pt(1, 2), 40}, 0},
      {"cue at selector 1", 1, cmd::CueAt{pt(1, 2), 40}, 0},
      {"cue at selector 2", 2, cmd::CueAt{pt(1, 2), 40}, 1},
      {"cue at selector 3", 3, cmd::CueAt{pt(1, 2), 40}, 2},
      {"cue at selector 9", 9, cmd::CueAt{pt(1, 2), 40}, 2},
      {"cue with a byte", 2, cmd::CueAtByte{pt(1, 2), 40, 1}, 1},
      {"marked cue placed", 0, cmd::CueMarked{0, pt(1, 2), 0, 40}, 0},
      {"marked cue with a byte", 0, cmd::CueMarked{1, {}, 5, 40}, 3},
      {"plain cue", 0, cmd::Cue{40}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    f.mark_presets();
    f.camera.borrow_mut()->camera.selector = c.selector;
    f.ctx.push_command(c.command);
    if (c.preset == 3) {
      ASSERT_EQ(f.ctx.commands.size(), 1u);
      EXPECT_EQ(f.ctx.commands[0], c.command);
      continue;
    }
    ASSERT_EQ(f.ctx.commands.size(), 2u);
    // mark_presets gives each preset its own values, so a wrong choice shows: selector 2 picks
    // preset 1, whose eye is (2, 0), target (0, 2) and number 11.
    const float k = static_cast<float>(c.preset + 1);
    EXPECT_EQ(f.ctx.commands[0], BattleCommand(cmd::CameraSnapshot{pt(k, 0), pt(0, k),
                                                                   static_cast<std::uint32_t>(10 + c.preset)}));
    EXPECT_EQ(f.ctx.commands[1], c.command);
    // A borrow left open after the push would stop the next code that writes the camera.
    EXPECT_FALSE(f.camera.borrowed());
  }
}

TEST(BattleCommandQueue, ACueTakesTheCurrentSlotsPosition) {
  BossFight f;
  f.boss().pos = pt(5, 6, 7);
  f.ctx.push_cue(232);
  // The cue was pushed with a number alone; the first command is the snapshot its position brings
  // with it.
  ASSERT_EQ(f.ctx.commands.size(), 2u);
  EXPECT_EQ(f.ctx.commands[1], BattleCommand(cmd::CueAt{pt(5, 6, 7), 232}));
}

TEST(BattleCommandQueue, AHundredThousandCommandsDrainInPushOrder) {
  BossFight f;
  for (std::int32_t i = 0; i < 100000; ++i) f.ctx.push_command(cmd::Kind52{i});
  ASSERT_EQ(f.ctx.commands.size(), 100000u);
  Commands drained = std::move(f.ctx.commands);
  for (std::int32_t i = 0; i < 100000; ++i) {
    // FAIL leaves the test at the first wrong entry, where an EXPECT could print up to 100000
    // failures.
    if (std::get<cmd::Kind52>(drained[static_cast<std::size_t>(i)]).value != i) FAIL() << "out of order at " << i;
  }
}

TEST(BattleCommandQueue, InflictAppendsTheEffectsNotesAfterTheQueuedOnes) {
  BossFight f;
  f.ctx.notes.push_back(note::Critical{Who::chara(2)});
  // What the effect writes on its own.
  Scene scene = f.scene;
  Notes alone;
  AffectEnv env;
  env.boss = &f.ctx.settings;
  env.party = &f.party;
  testkit::SteadyRand rand;
  // Runs the effect on a copy of the scene with its own random source, before the context changes
  // the real one. The result serves as the expected notes and hit points.
  affect::inflict(f.tables.skills, scene, env, 1, kBossSlot, 1, EffectPayload{120, 0, 0}, rand, alone);
  // With no notes the comparison loop below would pass without checking anything.
  ASSERT_FALSE(alone.empty());
  f.ctx.inflict(1, 1, 120);
  ASSERT_EQ(f.ctx.notes.size(), alone.size() + 1);
  EXPECT_EQ(f.ctx.notes[0], BattleNote(note::Critical{Who::chara(2)}));
  for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(f.ctx.notes[i + 1], alone[i]);
  EXPECT_EQ(f.member(1).hp, scene.at(1).hp);
}

TEST(BattleCommandQueue, ThePartyIsAllDownOnlyWhenNoMemberStandsOrRevives) {
  struct Case {
    const char* name;
    std::uint16_t a, b;
    bool down;
  } kCases[] = {
      {"both withdrawn", 1, 1, true},
      {"one reviving", 1, 5, false},
      {"one active", 1, 0, false},
      {"both out", 4, 2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    // The middle place is empty, so the check has to pass over a gap and still look at the member
    // after it.
    f.party = Party{{Slot{0}, std::nullopt, Slot{2}}, {10, Party::kNoId, 12}, 2};
    f.member(0).state = c.a;
    f.member(2).state = c.b;
    EXPECT_EQ(f.ctx.party_all_down(), c.down);
  }
}

TEST(BattleCommandQueue, ATargetIsAliveWhenListedAndActive) {
  BossFight f;
  f.member(1).state = 1;
  // Takes slot 2 out of the scene's list, which tests a missing member; slot 1 above is still
  // listed but not active.
  f.scene.party.erase(f.scene.party.begin() + 2);
  EXPECT_TRUE(f.ctx.target_alive(Slot{0}));
  EXPECT_FALSE(f.ctx.target_alive(Slot{1}));
  EXPECT_FALSE(f.ctx.target_alive(Slot{2}));
  EXPECT_FALSE(f.ctx.target_alive(std::nullopt));
  EXPECT_EQ(f.ctx.distance_2d(pt(0, 0), pt(3, 4)), testkit::f32(5.0f));
}

TEST(BattleCommandQueueDeathTest, ACueOutsideABossFightStops) {
  BossFight f;
  f.ctx.settings.context = nullptr;
  // A marked cue with a first value of 1 takes no snapshot, so it is queued even without a boss
  // context. The CueAt below needs the camera and stops.
  f.ctx.push_command(cmd::CueMarked{1, {}, 0, 4});
  EXPECT_EQ(f.ctx.commands.size(), 1u);
  EXPECT_DEATH(f.ctx.push_command(cmd::CueAt{pt(0, 0), 4}), "a boss's context");
  EXPECT_DEATH(f.ctx.boss_context(), "a boss's context");
  EXPECT_DEATH(f.ctx.boss_camera_write(), "a boss's context");
}

TEST(BattleCommandQueueDeathTest, ASnapshotWhileTheCameraIsWrittenStops) {
  BossFight f;
  // Held to the end of the test, so the snapshot's read of the camera meets an open write.
  auto writing = f.camera.borrow_mut();
  EXPECT_DEATH(f.ctx.push_command(cmd::CueAt{pt(0, 0), 4}), "already mutably borrowed");
}

}  // namespace
}  // namespace tovel::battle
