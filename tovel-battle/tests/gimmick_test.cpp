/*
 * Runs gimmicks through the real spawning path and then steps them frame by frame. Stage builds an
 * area with its hooks and places rows of the gimmick table; a test marks a slot as hit, steps it
 * and reads what came of it. The results show in three places: the requests the gimmicks append to
 * the shared list in GimmickArea, the GimmickState of the entry, and words of the save data.
 * Worlds with overridden answers decide what is seen, heard or stood on. The request list grows
 * until a test clears it, so what a check sees depends on the last clear. The final test records a
 * whole area over 600 frames and compares it with a stored transcript.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>

#include "support/entry_kit.h"
#include "tovel/battle/gimetc.h"
#include "tovel/battle/gimmick.h"
#include "tovel/battle/spawn.h"

namespace tovel::battle {
namespace {

using testkit::EntryArea;

// A world in which every gimmick is on screen.
class SeenWorld final : public EntryWorld {
 public:
  bool on_screen(const ps2f::Vec4& /*point*/) override { return true; }
};

// The area's rows 0 to 44 with the gimmick kinds of their entries.
void name_rows(GimmickTable& table) {
  // The bounds are cumulative, so the order of the branches matters: i <= 18 is reached only by 17
  // and 18, i <= 21 by 19 to 21. Everything from 38 on becomes an idol.
  for (std::size_t i = 0; i < table.gimmicks.size(); ++i) {
    std::optional<EntryFunc>& f = table.gimmicks[i].func;
    if (i <= 14) f = EntryFunc::GimBox;
    else if (i == 15) f = EntryFunc::GimCircle;
    else if (i == 16) f = EntryFunc::GimPgFlag;
    else if (i <= 18) f = EntryFunc::GimSymbol;
    else if (i <= 21) f = EntryFunc::GimEtc;
    else if (i <= 37) f = EntryFunc::GimFood;
    else f = EntryFunc::GimIdol;
  }
}

// The order of the members matters: hooks is built from inner and gimmicks and so must be declared
// after them. The area, the gimmicks and the hooks end up pointing at one another inside this
// object, so a Stage must stay where it was built; a copy would still point into the first.
struct Stage {
  EntryArea area;
  SeenWorld seen;
  GimmickArea gimmicks;
  DefaultEntryObject inner;
  BattleEntryObject hooks{inner, enemy_motion::FoeFrame{}, gimmicks.stepper(), gimmicks.builder()};

  // The rows get their kinds before anything is placed, since the builder picks a gimmick by them.
  // The pointer back to hooks can only be set here, once hooks exists.
  Stage() {
    name_rows(area.gimmicks);
    area.cx.world = &seen;
    gimmicks.hooks = &hooks;
  }
  // Mode, kind, key and ground are overwritten whatever the caller put there; kind carries the
  // table row. The remaining fields, such as group_kind and save_bit, go through as given. As the
  // key is taken from this stage, one placement can be reused in another stage.
  Slot place(std::int32_t row, EntryPlacement p) {
    p.mode = 1;
    p.kind = row;
    p.key = area.chains.key;
    p.ground = 0;
    return entry::spawn_object(area.chains, area.cx, hooks, p);
  }
  // Without entry words of its own: no trap, and a switch not yet used.
  Slot place(std::int32_t row) {
    // Rows stand 100 apart along x, so row 0 is at the origin and row 20 at 2000.
    EntryPlacement p = area.at(100.0f * static_cast<float>(row), 0, 1, row);
    p.group_kind = -1;
    return place(row, p);
  }
  // Only for slots that carry a gimmick, so not for rows 15 and 16. The reference leads to the
  // live state in the chain, and a test may keep it and see what later steps change.
  const GimmickState& state(Slot s) const {
    return *dynamic_cast<const GimmickState*>(area.chains.boxed(s)->gimmick.get());
  }
  // Writes what a landed hit leaves on the slot; nothing happens until the next step reads it. In
  // these tests kind 11 opens a gimmick, 12 removes a trap and 3 does neither.
  void hit(Slot s, std::uint16_t kind) {
    Chara& c = area.scene.at(s);
    c.motion_flags |= 8;
    c.affect_kind = kind;
  }
  // Steps this one gimmick directly, past the chain. The answer is 0 while it goes on, 1 when it
  // has finished, and kNotHandled for a slot without a gimmick.
  std::int32_t step(Slot s) { return gimmick::step(gimmicks, area.chains, area.cx, s); }
  // Steps until the gimmick answers 1, at most `frames` frames; the frames it took.
  std::int32_t frames_to_finish(Slot s, std::int32_t frames) {
    // Frames are counted from 1. The limit keeps a gimmick that does not finish from hanging the
    // test, and -1 then fails the comparison with the expected count.
    for (std::int32_t n = 1; n <= frames; ++n)
      if (step(s) == 1) return n;
    return -1;
  }
  // The kinds in the order of sending, covering everything since the list was last cleared.
  std::vector<std::uint8_t> kinds() const {
    std::vector<std::uint8_t> out;
    for (const GimmickRequest& r : gimmicks.requests) out.push_back(r.kind);
    return out;
  }
};

TEST(BattleGimmickObjects, RowsNameTheirKindAndOtherEntriesAreOrdinaryObjects) {
  Stage s;
  // One row from each stretch set by name_rows, plus the rows just before the first and just after
  // the last, which answer None and do not read past the table.
  struct Case {
    std::int32_t row;
    GimmickKind kind;
  } const kCases[] = {{0, GimmickKind::Box},     {15, GimmickKind::None},  {16, GimmickKind::None},
                      {18, GimmickKind::Symbol}, {20, GimmickKind::Water}, {22, GimmickKind::Food},
                      {44, GimmickKind::Switch}, {-1, GimmickKind::None},  {45, GimmickKind::None}};
  for (const Case& c : kCases) EXPECT_EQ(gimetc::kind_of(s.area.gimmicks, c.row), c.kind) << c.row;
  // A circle-kind row (type 3) and a flag row (type 8) build plain objects, whose step
  // goes on to the ordinary one.
  for (const std::int32_t row : {15, 16}) {
    const Slot slot = s.place(row);
    EXPECT_FALSE(s.area.chains.boxed(slot)->gimmick) << row;
    EXPECT_EQ(s.step(slot), gimmick::kNotHandled) << row;
  }
}

// What a gimmick looks like right after spawning, before any step. The same placement field is
// read by kind: group_kind is the trap of a box, but tells a switch whether it was used, and -1
// means neither.
TEST(BattleGimmickObjects, BuildersGiveEachKindItsModelAndStart) {
  Stage s;
  const GimmickState& box = s.state(s.place(0));
  EXPECT_EQ(box.kind, GimmickKind::Box);
  EXPECT_EQ(box.model, "ANM_xgbbox00");
  EXPECT_EQ(box.display, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(box.fade, (std::array<std::int16_t, 2>{1, 10}));
  EXPECT_EQ(box.placement, (std::array<std::uint32_t, 4>{0xFFFFFFFFu, 0xFFFFFFFFu, 0, ps2f::kOne}));
  EXPECT_FALSE(std::get<GimmickBoxBody>(box.body).glow) << "the glow templates are not ported";
  // A symbol of row 18 has no model; food has its hexadecimal number.
  EXPECT_EQ(s.state(s.place(18)).model, "");
  EXPECT_EQ(s.state(s.place(37)).model, "ANM_xgfood0fa");
  // A switch whose word says it was used starts raised and out of the scene.
  EntryPlacement used = s.area.at(0, 0, 1, 40);
  used.group_kind = 0;
  const GimmickState& sw = s.state(s.place(40, used));
  EXPECT_EQ(sw.phase, 2);
  EXPECT_EQ(sw.model, "ANM_xgswnut1");
  EXPECT_EQ(sw.removed, 1);
  // The last digit of a switch's model tells its state: 0 before use as here, 1 for the used one
  // above.
  EXPECT_EQ(s.state(s.place(41)).model, "ANM_xgslnut0");
  // A trapped box of trap kind 1 keeps 156 as its entry value; its slot answers hits.
  EntryPlacement trapped = s.area.at(0, 0, 1, 1);
  trapped.group_kind = 1;
  const Slot t = s.place(1, trapped);
  EXPECT_EQ(s.area.scene.at(t).skill, 156);
  EXPECT_EQ(s.area.scene.at(t).reaction, 4);
}

TEST(BattleGimmicks, AHitWithoutAnOpeningLeavesEveryKindIdle) {
  // A plain box, a container, the virus, a symbol, food and a switch, each in a stage of its own
  // so that no request leaks into the next row.
  for (const std::int32_t row : {0, 2, 6, 18, 22, 40}) {
    Stage s;
    const Slot slot = s.place(row);
    for (std::int32_t n = 0; n < 60; ++n) {
      // The hit comes after five idle frames and is followed by more than fifty, so a late
      // reaction would show as well.
      if (n == 5) s.hit(slot, 3);
      EXPECT_EQ(s.step(slot), 0) << row;
    }
    EXPECT_EQ(s.state(slot).phase, 0) << row;
    EXPECT_EQ(std::ranges::count(s.kinds(), 6), 0) << row << ": still in the scene";
  }
}

// Holds both the requests of the opening frame, in order, and the length of the whole performance.
// The order is part of the check: the box leaves the scene before its effect is sent, the
// container only after it.
TEST(BattleGimmicks, OpeningTimetables) {
  struct Case {
    std::int32_t row;
    std::int32_t frames;  // from the opening hit to the answer 1
    std::vector<std::uint8_t> first;
  } const kCases[] = {
      // The plain box: removal, its effect 73 and request 22, 30 frames open, a 30-frame fade.
      {0, 60, {6, 3, 22}},
      // A container: effect 86 and request 25, removal, a 5-frame fade.
      {2, 6, {3, 25, 6}},
      // The virus: removal, 28 frames, sound 75 and request 26, a 30-frame fade.
      {6, 58, {6}},
      // Food: removal and request 19, 21 frames, then effect 77 and a 30-frame fade.
      {22, 52, {6, 19}},
      // The plain symbol: removal, effect 35, request 35 and the hand-over, 31 frames.
      {18, 32, {6, 3, 35, 200, 32}},
  };
  for (const Case& c : kCases) {
    Stage s;
    const Slot slot = s.place(c.row);
    // One idle step first, then a clear, so that the list holds nothing but the frame of the hit.
    s.step(slot);
    s.gimmicks.requests.clear();
    s.hit(slot, 11);
    s.step(slot);
    std::vector<std::uint8_t> first = s.kinds();
    EXPECT_EQ(first, c.first) << c.row;
    // The frame of the hit was already stepped above, hence the + 1. For the plain box 59 further
    // frames make 60, the 30 open and the 30 of the fade. A gimmick that does not finish gives -1
    // + 1 = 0 and fails.
    EXPECT_EQ(s.frames_to_finish(slot, 200) + 1, c.frames) << c.row;
  }
}

// Row 17 is a symbol like row 18, but keeps 40 sparks. Where row 18 answers 1 after 32 frames,
// this one stays in phase 2 and goes on answering 0.
TEST(BattleGimmicks, TheSymbolWithSparksKeepsThemGoingAndNeverFinishes) {
  Stage s;
  const Slot slot = s.place(17);
  const auto& body = std::get<GimmickSymbolBody>(s.state(slot).body);
  EXPECT_EQ(s.state(slot).model, "ANM_xgsymbol");
  ASSERT_EQ(body.particles.size(), 40u);
  // Without an attached effect each spark grows for a frame and fades for one: after the
  // warm-up only the last one is still fading.
  EXPECT_EQ(std::ranges::count(body.particles, std::uint8_t{1}, &GimmickParticle::active), 1);
  s.step(slot);
  EXPECT_EQ(std::ranges::count(s.kinds(), 34), 1) << "the fading spark's request";
  s.hit(slot, 11);
  for (std::int32_t n = 0; n < 100; ++n) EXPECT_EQ(s.step(slot), 0);
  EXPECT_EQ(s.state(slot).phase, 2);
}

// Removing the trap finishes the box in the very frame of the hit, with no time spent open and no
// fade, where an opening takes 60 frames. The foe it held enters the foes' chain in the same step.
TEST(BattleGimmicks, ATrappedBoxOpenedByATrapRemovalReleasesItsFoe) {
  Stage s;
  EntryPlacement p = s.area.at(0, 0, 1, 1);
  p.group_kind = 0;
  s.area.encounter.mark_kind(s.area.tables, 5);
  const Slot slot = s.place(1, p);
  s.hit(slot, 12);
  EXPECT_EQ(s.step(slot), 1);
  EXPECT_EQ(s.kinds(), (std::vector<std::uint8_t>{6, 23, 18}));
  EXPECT_EQ(s.gimmicks.requests[2].value, 104);
  EXPECT_EQ(s.area.chains.chains[EntryChains::kFoes].count, 1) << "its foe entered";
}

TEST(BattleGimmicks, AnOpenedTrappedBoxSpringsItsTrap) {
  Stage s;
  EntryPlacement p = s.area.at(0, 0, 1, 1);
  p.group_kind = 2;
  const Slot slot = s.place(1, p);
  s.hit(slot, 11);
  s.step(slot);
  // The trap comes first with 29, 200, 3 and 24, and then the box opens as a plain one does, with
  // 6, 3 and 22. The indexes used below rest on this order.
  EXPECT_EQ(s.kinds(), (std::vector<std::uint8_t>{29, 200, 3, 24, 6, 3, 22}));
  EXPECT_EQ(s.gimmicks.requests[1].value, 25);
  EXPECT_EQ(s.gimmicks.requests[1].words[1], 162u) << "the trap's entry value";
  EXPECT_EQ(s.gimmicks.requests[3].words, (std::array<std::uint32_t, 4>{0, 0, 4, 0}));
}

TEST(BattleGimmicks, ATemporaryBoxFadesAwayAndKeepsItsSaveBit) {
  Stage s;
  // Each area has 24 bytes of flags, and this is the first word of area 7. It is filled with ones
  // so that a cleared bit shows.
  s.area.save.set_u32(16588 + 24 * 7, 0xFFFFFFFFu);
  EntryPlacement p = s.area.at(0, 0, 1, 0);
  p.save_bit = 3;
  p.group_mode = 1;
  // A group_word of 2 makes the box temporary, 0 makes it permanent.
  p.group_word = 2;
  const Slot slot = s.place(0, p);
  // Nobody hits it: it waits out 901 frames and then takes the 30-frame fade. As it was not
  // opened, its bit must still be set afterwards.
  EXPECT_EQ(s.frames_to_finish(slot, 2000), 901 + 30);
  EXPECT_TRUE(area_flag(s.area.save, 7, 3));
  // A permanent one opened clears its bit.
  Stage k;
  k.area.save.set_u32(16588 + 24 * 7, 0xFFFFFFFFu);
  p.group_word = 0;
  const Slot kept = k.place(0, p);
  k.hit(kept, 11);
  k.step(kept);
  // The bit is cleared in the frame of the opening, not when the box has faded. Bit 2 next to it
  // stays, so only the box's own flag is touched.
  EXPECT_FALSE(area_flag(k.area.save, 7, 3));
  EXPECT_TRUE(area_flag(k.area.save, 7, 2));
}

// Unlike the other kinds a used switch does not end: its step still answers 0 after 300 frames.
// Only its slot is taken out of the scene, so from then on entry and scene disagree about it,
// which code going over the entries has to expect.
TEST(BattleGimmicks, ASwitchStaysAnEntryWhileItsSlotLeavesTheScene) {
  Stage s;
  const Slot slot = s.place(44);
  s.hit(slot, 11);
  std::vector<std::uint8_t> seen;
  for (std::int32_t n = 0; n < 300; ++n) {
    EXPECT_EQ(s.step(slot), 0);
    if (n == 0) seen = s.kinds();
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{3, 23, 6, 32})) << "element 6's effect and request 23";
  EXPECT_EQ(s.gimmicks.requests[0].value, 164);
  EXPECT_EQ(s.state(slot).phase, 2);
  EXPECT_EQ(s.state(slot).model, "ANM_xgstnut1");
  // The list is not cleared in this test, so these counts cover the whole run: one removal, not
  // one a frame.
  EXPECT_EQ(std::ranges::count(s.kinds(), 6), 1) << "removed once";
  EXPECT_EQ(std::ranges::count(s.kinds(), 28), 1) << "request 28 until it is seen again";
  EXPECT_FALSE(s.area.scene.contains(slot));
}

TEST(BattleGimmicks, TheWaterPerformsBetweenItsOpeningsAndRecordsItsPlace) {
  Stage s;
  // The word recorded at the end is made of these two: 2 << 29 with the area code below it, which
  // is small enough not to reach those bits.
  s.area.cx.tag_word = 2;
  s.area.cx.area_code = 7001002;
  const Slot slot = s.place(20);
  EXPECT_EQ(s.state(slot).model, "ANM_xgwater1a");
  // Steps the given frames, none of which may finish the water, and answers the phase reached.
  auto run = [&](std::int32_t frames) {
    for (std::int32_t n = 0; n < frames; ++n) EXPECT_EQ(s.step(slot), 0);
    return s.state(slot).phase;
  };
  s.hit(slot, 11);
  s.step(slot);
  ASSERT_GE(s.gimmicks.requests.size(), 3u);
  EXPECT_EQ(s.gimmicks.requests[0].value, 85);
  EXPECT_EQ(s.gimmicks.requests[1].value, 216);
  EXPECT_EQ(s.gimmicks.requests[2].value, 217);
  // Phase 1 lasts 61 frames, 2 rises for 91, then 3 waits for the next opening.
  EXPECT_EQ(run(59), 1);
  EXPECT_EQ(run(1), 2);
  EXPECT_EQ(run(91), 3);
  EXPECT_EQ(run(200), 3);
  struct Leg {
    std::int32_t frames, phase;
  } const kLegs[] = {{31, 5}, {80, 7}, {31, 9}, {91, 11}};
  // Each leg needs a hit of its own; the frames given are just enough to reach the phase named.
  // After the last leg one more step finishes the water without another hit.
  for (const Leg& leg : kLegs) {
    s.hit(slot, 11);
    EXPECT_EQ(run(leg.frames), leg.phase) << leg.phase;
  }
  EXPECT_EQ(s.step(slot), 1);
  // The list of places starts here and has its counter 400 bytes further on, room for 100 words.
  // This first place sits at the start and moves the counter to 1.
  EXPECT_EQ(s.area.save.u32_at(26076), 2u << 29 | 7001002u);
  EXPECT_EQ(s.area.save.u16_at(26476), 1);
}

// A world that hears every gimmick, half way between its sound's far and near bounds.
class HearingWorld final : public EntryWorld {
 public:
  bool on_screen(const ps2f::Vec4& /*point*/) override { return true; }
  bool near_listener(const ps2f::Vec4& /*point*/) override { return heard; }
  std::uint32_t camera_approach(const ps2f::Vec4& /*point*/, std::uint32_t /*a*/, std::uint32_t /*b*/,
                                std::uint32_t far, std::uint32_t near) override {
    // Keeps the bounds it was asked with, far before near, so that a test can check what the
    // gimmick passed on. The answer is 0.5 whatever the point.
    bounds = {far, near};
    return std::bit_cast<std::uint32_t>(0.5f);
  }
  bool heard = true;
  std::array<std::uint32_t, 2> bounds{};
};

// Boxes and the virus send request 31 with a sound number, food sends 21 and a switch 32. Each row
// runs once heard and once unheard, and the unheard run must lack the request, except for the
// switch.
TEST(BattleGimmicks, HeardObjectsSendTheirOwnSounds) {
  struct Case {
    std::int32_t row;
    std::uint8_t kind;
    std::int32_t value;
  } const kCases[] = {{0, 31, 5}, {13, 31, 5}, {6, 31, 3}, {22, 21, 0}, {38, 32, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    for (const bool heard : {true, false}) {
      Stage s;
      HearingWorld w;
      w.heard = heard;
      s.area.cx.world = &w;
      const Slot slot = s.place(c.row);
      // Drops what the placing may have sent, so that the request found below comes from the one
      // step.
      s.gimmicks.requests.clear();
      s.step(slot);
      const auto it = std::ranges::find(s.gimmicks.requests, c.kind, &GimmickRequest::kind);
      // A switch sends its request 32 whether it is heard or not, so this row goes on to the
      // checks below in both runs.
      if (!heard && c.kind != 32) {
        EXPECT_EQ(it, s.gimmicks.requests.end()) << "out of the listener's range";
        continue;
      }
      ASSERT_NE(it, s.gimmicks.requests.end());
      EXPECT_EQ(it->slot, slot);
      if (c.kind != 31) continue;
      EXPECT_EQ(it->value, c.value);
      // The approach answers 0.5 and the strength sent is 0.5 as well, so these sounds play at a
      // volume of 1.
      EXPECT_EQ(it->words[0], std::bit_cast<std::uint32_t>(0.5f)) << "the distance answer times the volume";
      EXPECT_EQ(w.bounds, (std::array<std::uint32_t, 2>{std::bit_cast<std::uint32_t>(7000.0f),
                                                         std::bit_cast<std::uint32_t>(600.0f)}));
    }
  }
}

// Ground that rises a tenth of a unit a unit along x.
class SlopeWorld final : public EntryWorld {
 public:
  bool on_screen(const ps2f::Vec4& /*point*/) override { return true; }
  std::uint32_t ground_height(const ps2f::Vec4& p, std::uint32_t /*mask*/) override {
    return std::bit_cast<std::uint32_t>(std::bit_cast<float>(p.x) * 0.1f);
  }
};

// Beyond 1000.0 the food walks on along its heading; within that distance it sends request 20
// once, stops and turns to the player. Both start at the origin, so the player has to be moved
// away before the first step, or the food would find him near at once.
TEST(BattleGimmicks, FoodShiesFromAFarPlayerAndWaitsForANearOne) {
  Stage s;
  SlopeWorld slope;
  s.area.cx.world = &slope;
  // A box's slot stands in for the player; the food faces along +x (heading pi/2).
  const Slot player = s.place(0);
  EntryPlacement p = s.area.at(0, 0, 1, 22);
  p.group_kind = -1;
  p.heading = std::bit_cast<std::uint32_t>(1.5707964f);
  const Slot food = s.place(22, p);
  s.area.cx.player_slot = player;
  auto food_x = [&] { return std::bit_cast<float>(s.area.scene.at(food).pos.x); };
  auto player_at = [&](float x) { s.area.scene.at(player).pos = testkit::point(x, 0); };
  player_at(-3000.0f);
  for (int n = 0; n < 120; ++n) s.step(food);
  EXPECT_GT(food_x(), 20.0f) << "it walks on along its heading, away from him";
  // The slope gives a tenth of x as the height, so z follows x only if the food asks for the
  // ground where it now stands.
  EXPECT_FLOAT_EQ(std::bit_cast<float>(s.area.scene.at(food).pos.z), food_x() * 0.1f) << "on the ground";
  EXPECT_EQ(std::ranges::count(s.kinds(), 20), 0);
  const auto& body = std::get<GimmickFoodBody>(s.state(food).body);
  EXPECT_EQ(body.stopped, 0);
  // He comes within 1000.0: it tells the world once, stops and turns to him.
  player_at(food_x() - 900.0f);
  s.gimmicks.requests.clear();
  // Long enough for the turn to come to its end, so the heading checked below is the final one.
  for (int n = 0; n < 200; ++n) s.step(food);
  EXPECT_EQ(std::ranges::count(s.kinds(), 20), 1);
  EXPECT_EQ(body.stopped, 1);
  const float still = food_x();
  for (int n = 0; n < 30; ++n) s.step(food);
  EXPECT_FLOAT_EQ(food_x(), still);
  EXPECT_NEAR(std::bit_cast<float>(body.heading), -1.5707964f, 0.01f) << "facing -x";
}

// A symbol with sparks sends its transform as request 36, one without as 37, and neither sends the
// other's.
TEST(BattleGimmicks, TheSymbolSendsItsTransformWhileItRises) {
  for (const std::int32_t row : {17, 18}) {
    SCOPED_TRACE(row);
    Stage s;
    const Slot slot = s.place(row);
    s.hit(slot, 11);
    s.gimmicks.requests.clear();
    // The list is cleared before the frame of the hit, and 40 frames outlast the rise of 31, so
    // the count below takes in the whole rise.
    for (int n = 0; n < 40; ++n) s.step(slot);
    const std::uint8_t kind = row == 17 ? 36 : 37;
    std::vector<ps2f::Mat4> turns;
    for (const GimmickRequest& r : s.gimmicks.requests) {
      if (r.kind != kind) continue;
      ASSERT_TRUE(r.transform);
      turns.push_back(*r.transform);
    }
    // Every frame of the 31 of its rise with sparks, every other one without.
    ASSERT_EQ(turns.size(), row == 17 ? 31u : 15u);
    const auto& light = std::get<GimmickSymbolBody>(s.state(slot).body).light;
    // The fourth row of the matrix is the translation and must match the light's place in x and z.
    // The first row holds the rotation, which has to differ from one sending to the next.
    EXPECT_EQ(turns[0][3].x, light.x);
    EXPECT_EQ(turns[0][3].z, light.z);
    EXPECT_NE(turns[0][0].x, turns[1][0].x) << "turned anew each time";
    EXPECT_EQ(std::ranges::count(s.kinds(), row == 17 ? 37 : 36), 0);
  }
}

TEST(BattleGimmicks, TheWaterSwaysWhileItWaitsAndIsHeardWithItsLights) {
  Stage s;
  HearingWorld w;
  s.area.cx.world = &w;
  const Slot slot = s.place(20);
  s.hit(slot, 11);
  // The way to phase 3 is 61 + 91 = 152 frames, counted with the frame of the hit.
  for (int n = 0; n < 152; ++n) s.step(slot);
  ASSERT_EQ(s.state(slot).phase, 3);
  const auto& water = std::get<GimmickWaterBody>(s.state(slot).body);
  // Both start outside what a scale can reach, so the first scale read replaces them.
  float low = 2.0f, high = 0.0f;
  int rests = 0;
  for (int n = 0; n < 600; ++n) {
    // Cleared in each frame, so after the loop the list holds the last frame only, which is what
    // the checks on sound and lights look at.
    s.gimmicks.requests.clear();
    s.step(slot);
    for (const std::uint32_t sc : water.scales) {
      low = std::min(low, std::bit_cast<float>(sc));
      high = std::max(high, std::bit_cast<float>(sc));
    }
    if (water.period == 0) ++rests;
    EXPECT_LE(std::abs(std::bit_cast<float>(water.bob)), 20.0f);
  }
  // The scales must really move, past 2 percent to both sides, yet stay within 1 - 0.2 and 1 +
  // 0.2. A period of 0 marks the rest between two waves.
  EXPECT_LT(low, 0.98f);
  EXPECT_GT(high, 1.02f);
  EXPECT_GE(low, 0.8f) << "a waiting wave is at most 0.2";
  EXPECT_LE(high, 1.2f);
  EXPECT_GT(rests, 0) << "each wave dies away before the next";
  // The last frame's sound and lights.
  const auto sound = std::ranges::find(s.gimmicks.requests, std::uint8_t{39}, &GimmickRequest::kind);
  ASSERT_NE(sound, s.gimmicks.requests.end());
  EXPECT_EQ(sound->words[0], water.heading);
  const auto lit = std::ranges::find(s.gimmicks.requests, std::uint8_t{1}, &GimmickRequest::kind);
  ASSERT_NE(lit, s.gimmicks.requests.end());
  ASSERT_TRUE(lit->lights);
  const ps2f::Vec4 at = s.area.scene.at(slot).pos;
  EXPECT_FLOAT_EQ(std::bit_cast<float>((*lit->lights)[0].position.z), std::bit_cast<float>(at.z) + 30.0f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>((*lit->lights)[1].position.z), std::bit_cast<float>(at.z) + 100.0f);
  EXPECT_EQ((*lit->lights)[0].colour, 0x8080FFu);
  // The light carries its radius squared: 1500 * 1500 = 2250000.
  EXPECT_EQ((*lit->lights)[1].radius_sq, std::bit_cast<std::uint32_t>(2250000.0f));
}

// The heading here is the plain mathematical angle in degrees, 0 along +x and 90 along +y, without
// the quarter turn that the battle headings add. The direction need not have length 1: (0, -2, -2)
// gives a pitch of -45 and a heading of -90. Straight up has no planar part and answers a heading
// of 0.
TEST(BattleGimmickObjects, LightAnglesAreDegreesOfTheDirection) {
  struct Case {
    float x, y, z, pitch, heading;
  } const kCases[] = {
      {1, 0, 0, 0, 0}, {0, 1, 0, 0, 90}, {0, 0, 1, 90, 0}, {-1, 0, 0, 0, 180}, {1, 1, 0, 0, 45}, {0, -2, -2, -45, -90},
  };
  for (const Case& c : kCases) {
    const auto a = gimetc::light_angles(testkit::point(c.x, c.y, c.z));
    EXPECT_NEAR(std::bit_cast<float>(a[0]), c.pitch, 1e-3f) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(std::bit_cast<float>(a[1]), c.heading, 1e-3f) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(a[2], 0u);
  }
}

// The 16-bit word is the index for the next place, not a count. Recording 5 twice moves it once,
// then 6 to 104 add 99 more; the hundred entries are full and the index returns to 0, with 104 in
// the last entry, 99.
TEST(BattleGimmickObjects, TheWaterListNeverRepeatsAndWrapsAfterAHundred) {
  SaveData save = SaveData::zeroed();
  gimetc::record_water_place(save, 5);
  gimetc::record_water_place(save, 5);
  EXPECT_EQ(save.u16_at(26476), 1);
  for (std::uint32_t w = 6; w < 105; ++w) gimetc::record_water_place(save, w);
  EXPECT_EQ(save.u16_at(26476), 0);
  EXPECT_EQ(save.u32_at(26076 + 4 * 99), 104u);
  gimetc::record_water_place(save, 700);
  EXPECT_EQ(save.u32_at(26076), 700u) << "the 101st new place overwrites the first";
}

// A code is four characters with the first in the lowest byte. Its letter picks a category and a
// table, and the answer is category * 65536 plus the row where the code was found: H012 sits in
// row 2 and gives 6 * 65536 + 2. Without a matching row the low three bytes of the code are added
// in place of the row, and an unknown letter such as Q gives 0.
TEST(BattleGimmickObjects, ItemCodesByCategoryLetter) {
  Tables tables = testkit::entry_tables();
  tables.head.resize(3);
  tables.head[2].code = 'H' | '0' << 8 | '1' << 16 | '2' << 24;
  tables.items[0].resize(1);
  tables.items[0][0].code = 'R' | '0' << 8 | '0' << 16 | '3' << 24;
  tables.weapons[1].resize(1);
  tables.weapons[1][0].code = '2' | '0' << 8 | '0' << 16 | '7' << 24;
  struct Case {
    std::uint32_t code, item;
  } const kCases[] = {
      {'Q' | '0' << 8 | '0' << 16 | '1' << 24, 0},
      {'H' | '0' << 8 | '1' << 16 | '2' << 24, 6 * 65536 + 2},
      {'H' | '9' << 8 | '9' << 16 | '9' << 24, 6 * 65536 + ('H' | '9' << 8 | '9' << 16)},
      {'R' | '0' << 8 | '0' << 16 | '3' << 24, 10 * 65536},
      {'2' | '0' << 8 | '0' << 16 | '7' << 24, 1 * 65536},
      {'A' | '0' << 8 | '0' << 16 | '1' << 24, 7 * 65536 + ('A' | '0' << 8 | '0' << 16)},
  };
  for (const Case& c : kCases) EXPECT_EQ(gimetc::item_code_by_cat_id(tables, c.code), c.item) << std::hex << c.code;
}

TEST(BattleGimmickObjects, RandomSourcesAnglesAndAreaObjects) {
  GimmickArea a;
  // The shared source starts from 0x1100: subtract 25939, keep 16 bits, then rotate them left by
  // 2. The cast drops what the shift pushes out at the top.
  const std::uint32_t v = (0x1100u - 25939u) & 0xFFFF;
  EXPECT_EQ(a.draw(), static_cast<std::uint16_t>(v << 2 | v >> 14));
  GimmickRand r;
  // The state starts at 0 and becomes state * 6364136223846793005 + 1, and the answer is the 31
  // bits from bit 32 up. The first state is therefore 1, with nothing that high, which makes the
  // first draw 0.
  EXPECT_EQ(r.next_u32(), 0u);
  EXPECT_EQ(r.next_u32(), static_cast<std::uint32_t>(((6364136223846793005ull + 1) >> 32) & 0x7FFFFFFF));
  // 3.0 + 1.0 leaves the half turn and comes back by a full one.
  const float wrapped = std::bit_cast<float>(gimetc::angle_add_wrapped(std::bit_cast<std::uint32_t>(3.0f), ps2f::kOne));
  EXPECT_NEAR(wrapped, 4.0f - 6.2831853f, 1e-5f);
  SaveData save = SaveData::zeroed();
  EXPECT_TRUE(gimetc::area_object_available(save, 17));
  // This one bit makes both 17 and 23 unavailable, while 5 does not depend on it.
  save.set_u32(21868, 1u << 30);
  EXPECT_FALSE(gimetc::area_object_available(save, 17));
  EXPECT_FALSE(gimetc::area_object_available(save, 23));
  EXPECT_TRUE(gimetc::area_object_available(save, 5));
}

TEST(BattleGimmicksDeathTest, ASlotPastTheSceneStops) {
  Stage s;
  const Slot slot = s.place(0);
  // The entry is still in its chain, but the scene has lost its slots, so the slot number now lies
  // past the end. The step must stop the process there and not read on.
  s.area.scene = Scene{};
  EXPECT_DEATH(s.step(slot), "past the scene");
}

// One of each gimmick, opened, switched and eaten over 600 frames: the requests by frame
// and the area's save words afterwards.
std::vector<std::string> area_transcript() {
  Stage s;
  // The six words of area 7 are filled with ones, so the flags cleared by openings show in the
  // save lines at the end.
  for (std::size_t w = 0; w < 6; ++w) s.area.save.set_u32(16588 + 24 * 7 + 4 * w, 0xFFFFFFFFu);
  std::vector<Slot> slots;
  for (const std::int32_t row : {0, 2, 6, 13, 18, 22, 38, 20}) {
    EntryPlacement p = s.area.at(100.0f * static_cast<float>(row), 50.0f, 1, row);
    p.group_kind = -1;
    // Each gimmick gets its row as its flag, so no two share a bit and the save lines tell which
    // of them were opened.
    p.save_bit = row;
    p.group_mode = 1;
    p.group_word = 0;
    slots.push_back(s.place(row, p));
  }
  std::vector<std::string> lines;
  for (std::int32_t frame = 0; frame < 600; ++frame) {
    const auto turn = static_cast<std::size_t>(frame / 60);
    // One gimmick is hit in each stretch of 60 frames, in the order placed: the box at frame 10,
    // the next at 70, and the water last at 430.
    if (frame % 60 == 10 && turn < slots.size()) s.hit(slots[turn], 11);
    s.gimmicks.requests.clear();
    // Steps the whole chain through the hooks, as opposed to Stage::step, which calls one gimmick
    // directly. Finished entries are thus dealt with by the chain itself.
    s.area.chains.step(s.area.cx, s.hooks);
    // Requests of kinds 32 and 21 are left out, so a change in those does not show in the
    // transcript.
    for (const GimmickRequest& r : s.gimmicks.requests)
      if (r.kind != 32 && r.kind != 21) lines.push_back(fmt::format("{} {}", frame, describe(r)));
  }
  for (std::size_t w = 0; w < 6; ++w)
    lines.push_back(fmt::format("save {:08x}", s.area.save.u32_at(16588 + 24 * 7 + 4 * w)));
  return lines;
}

TEST(BattleGimmicks, AnAreaOfEachGimmickMatchesItsGoldenTranscript) {
  const std::vector<std::string> lines = area_transcript();
  // Running the whole thing a second time must give the same lines, since each Stage starts its
  // random sources afresh. Without that a comparison with a stored file would mean nothing.
  EXPECT_EQ(area_transcript(), lines);
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/gimmicks_600.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  // The stored file is only read. On a difference this run's lines go to the temporary directory
  // for comparing, and a golden file that cannot be opened reads as empty and fails the same way.
  if (golden != lines) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/gimmicks_600.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the requests differ from the golden ones; this run's are in " TOVEL_TEST_TMP "/gimmicks_600.txt";
  }
}

}  // namespace
}  // namespace tovel::battle
