/*
 * Follows merchants from table row to walking character: the lookups by number, building and
 * placing them, their frames, and the requests and commands sent to them. A merchant is built from
 * a row, a model and a site, which registers a hit entry; later frames move, animate or remove
 * that same walker. The rig shares one recording hit set between building and frames, so the tests
 * can read the order of calls as well as the outcome. Much of the behaviour depends on the NPC
 * number and the volume together, which is why the cases vary both.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "hit_fakes.h"
#include "npc_fixtures.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/npc.h"

namespace tovel::world {
namespace {

using testing::CountingWalkerSteps;
using testing::RecordingHitSet;

std::uint32_t mbits(float f) { return std::bit_cast<std::uint32_t>(f); }
float mfloat(std::uint32_t b) { return std::bit_cast<float>(b); }

// Text 3 is the model's file name. Cut at the dot and lowered, it becomes the "npc_a" that the
// loader is asked for.
NpcRow merchant_row(std::int32_t npc) {
  NpcRow row;
  row.npc_number = npc;
  row.texts[3] = "NPC_A.BIN";
  return row;
}

// The order of this list fixes the clip indices checked later: the first set has 0 to 2, the
// second 3 to 5, and the third and fourth only an idle clip each, at 6 and 7. Adding a name
// anywhere but at the end shifts them.
QrsShare full_model() {
  return testing::clip_model({"ANM_ctr1nut0", "ANM_ctr1act0", "ANM_ctr1act2", "ANM_ctr2nut0", "ANM_ctr2act0",
                              "ANM_ctr2act2", "ANM_ctr3nut0", "ANM_ctr4nut0"},
                             {"CMP_trall"});
}

// Keeps everything a walker needs in one place. Set 1 is the default, so a merchant that follows
// the area's set takes the ctr2 clips.
struct MerchantRig {
  RecordingHitSet hits;
  CountingWalkerSteps steps;
  battle::Camera camera;
  MerchantRig() {
    // Looking along +x past the player at the origin.
    camera.presets[0].eye = {mbits(-100.0f), 0, 0, mbits(1.0f)};
    camera.presets[0].target = {mbits(100.0f), 0, 0, mbits(1.0f)};
  }
  MerchantSite site(std::uint8_t volume = 1, std::int32_t set = 1) {
    return {hits, set, {0, 0, 0, mbits(1.0f)}, volume};
  }
  NpcFrame frame() { return {camera, hits, steps, {0, 0, 0, mbits(1.0f)}}; }
  NpcWalker build(std::int32_t npc, std::uint8_t volume = 1, std::int32_t set = 1,
                  ps2f::Vec4 at = {mbits(100.0f), 0, 0, mbits(1.0f)}) {
    // A failed build is reported and a blank walker returned, so the test goes on and later checks
    // may fail as a result. The first message is the one to read.
    auto w = build_merchant(merchant_row(npc), full_model(), {at, {}}, {}, site(volume, set));
    if (!w) {
      ADD_FAILURE() << w.error();
      return {};
    }
    return std::move(*w);
  }
};

TEST(Merchants, DummyNamesFollowTheNpcNumber) {
  // Neighbouring numbers can differ: 3 takes merchant2 and 4 takes merchant5, while 177 and 179
  // have markers of their own among numbers that share ev04. 29 gets no name, although it can be
  // built.
  struct Case {
    std::int32_t n;
    std::optional<std::string> name;
  } cases[] = {{0, "DMY_merchant1"},   {3, "DMY_merchant2"},   {4, "DMY_merchant5"},
               {10, "DMY_merchant6"},  {11, "DMY_merchant1"},  {28, "DMY_merchant6"},
               {29, std::nullopt},     {175, "DMY_marker_ev04"}, {176, "DMY_marker_ev04"},
               {177, "DMY_marker_ev01"}, {178, "DMY_marker_ev04"}, {179, "DMY_marker_ev02"},
               {180, std::nullopt},    {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(merchant_dummy_name(c.n), c.name);
  }
}

TEST(Merchants, ClipSetsComeFromTheNumberOrTheAreasSet) {
  struct Case {
    std::int32_t n, set;
    // The result counts from 0, so 1 means the ctr2 clips. 29 and 158 ignore the area's set: 29
    // gives 0 even with set 3. 23 follows a set of 0, but with set 9, which has no clips, it falls
    // back to 1 by its number. 22 has no such fallback and gets none.
    std::optional<std::size_t> clips;
  } cases[] = {{29, 3, 0},  {158, 0, 1}, {5, 2, 2},  {23, 9, 1}, {24, 9, 1},          {25, 9, 2},
               {26, 9, 2},  {27, 9, 3},  {28, 9, 3}, {23, 0, 0}, {179, 9, 1},         {179, -1, 1},
               {30, 9, std::nullopt}, {22, 4, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{c.n, c.set}));
    EXPECT_EQ(merchant_clip_set(c.n, c.set), c.clips);
  }
}

TEST(Merchants, NamesAreCutAtTheirFirstDotAndLowered) {
  struct Case {
    // Only the first dot counts, so "A.B.C" gives "a", and a name that starts with a dot gives an
    // empty one.
    std::string_view in, out;
  } cases[] = {{"NPC_A.BIN", "npc_a"}, {"Merchant", "merchant"}, {"A.B.C", "a"}, {"", ""}, {".BIN", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(name_before_dot(c.in), c.out);
  }
}

TEST(Merchants, RowsPastTheTableAreAnError) {
  std::vector<qrNpcTable> rows(2);
  rows[1].e6 = 29;
  rows[1].e0 = "NPC_B.BIN";
  auto row = chara_row(rows, 1);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->npc_number, 29);
  EXPECT_EQ(row->texts[3], "NPC_B.BIN");
  // With two rows, 2 is the first index past the end. A negative index must be refused as well,
  // before the table is read.
  EXPECT_EQ(chara_row(rows, 2).error(), "npcTbl row 2");
  EXPECT_EQ(chara_row(rows, -1).error(), "npcTbl row -1");
}

TEST(Merchants, BuildingRegistersTheHitEntryBetweenTwoSettles) {
  for (std::uint8_t volume : {0, 1, 3}) {
    SCOPED_TRACE(volume);
    MerchantRig rig;
    // Has to be set before building, since building already asks for the ground.
    rig.hits.ground_z = mbits(12.0f);
    NpcWalker w = rig.build(10, volume);
    ASSERT_EQ(rig.hits.entries.size(), 1u);
    const chara::HitEntry& e = rig.hits.entries[0];
    // The entry's id is the NPC number plus 128: 10 gives 138 here, and 29 gives the 157 seen when
    // the entry is removed.
    EXPECT_EQ(e.id, 138);
    EXPECT_EQ(e.radius, mbits(35.0f));
    EXPECT_EQ(e.centre_height, mbits(120.0f));
    // The class depends only on whether this is the first volume, so 1 and 3 share a value.
    EXPECT_EQ(e.class_bits, volume == 0 ? 2u : 16u);
    EXPECT_EQ(e.registered, 1);
    EXPECT_EQ(e.mesh_mask, 0xFFFFFFFFu);
    EXPECT_EQ(e.body_mask, 0xFFFFFFFFu);
    // The walker was placed at z 0, and its entry stands at the ground's 12, so the settled height
    // reaches the hit entry too.
    EXPECT_EQ(e.position.z, mbits(12.0f));
    ASSERT_EQ(rig.hits.calls.size(), 3u);
    // The recorder keeps the order of calls: settle, register, settle again. For a move, the id
    // field holds the mask used, not the entry's id.
    EXPECT_EQ(rig.hits.calls[0].what, "move");
    EXPECT_EQ(rig.hits.calls[0].id, static_cast<std::int32_t>(chara::kWalkMask));
    EXPECT_EQ(rig.hits.calls[1].what, "add");
    EXPECT_EQ(rig.hits.calls[2].what, "move");
    EXPECT_EQ(w.clip.index, 3);  // ANM_ctr2nut0
    EXPECT_EQ(w.clip.speed, 256u);
    EXPECT_EQ(w.weight, mbits(1.0f));
    EXPECT_TRUE(w.keep_mode);
    EXPECT_FALSE(w.talkable);
    EXPECT_EQ(w.reaction_clip, "ANM_ctr2act2");
  }
}

TEST(Merchants, BuildFailuresNameWhatIsMissing) {
  MerchantRig rig;
  // With number 30 neither the number nor set 9 gives a clip set, so the build has nothing to
  // play.
  auto not_ported = build_merchant(merchant_row(30), full_model(), {}, {}, rig.site(1, 9));
  EXPECT_EQ(not_ported.error(), "merchant 30: not ported");
  // 29 needs the ctr1 idle clip whatever the area's set, and this model has only the ctr2 one.
  auto no_clip = build_merchant(merchant_row(29), testing::clip_model({"ANM_ctr2nut0"}), {}, {}, rig.site());
  EXPECT_EQ(no_clip.error(), "ANM_ctr1nut0");
  // Failures come before registration, so a failed build leaves no entry behind in the hit set.
  EXPECT_TRUE(rig.hits.entries.empty());

  std::vector<NamedPlacement> list;
  DummyLookup none = [](std::string_view name) -> Made<MerchantDummy> {
    return std::unexpected(std::string(name) + " is not in the area");
  };
  // 29 has no dummy name, so it fails before the lookup is of any use; 10 has one, and there the
  // lookup's own error comes back unchanged.
  EXPECT_EQ(place_merchant(merchant_row(29), full_model(), none, list, rig.site()).error(), "merchant 29: no dummy");
  EXPECT_EQ(place_merchant(merchant_row(10), full_model(), none, list, rig.site()).error(),
            "DMY_merchant6 is not in the area");

  ModelLoader failing = [](std::string_view file) -> Made<QrsShare> { return std::unexpected("not found: " + std::string(file)); };
  EXPECT_EQ(make_merchant_at_origin(failing, merchant_row(29), rig.site(), std::nullopt).error(), "not found: npc_a");
  ModelLoader bare = [](std::string_view) -> Made<QrsShare> { return testing::clip_model({"ANM_ctr1nut0"}); };
  EXPECT_EQ(make_merchant_at_origin(bare, merchant_row(29), rig.site(), std::nullopt).error(), "CMP_trall");
  EXPECT_TRUE(rig.hits.entries.empty());
}

TEST(Merchants, PlacementsComeFromTheDummyTheListOrTheEventMarkers) {
  MerchantRig rig;
  const NpcPlacement at_dummy{mbits(5.0f), mbits(6.0f), mbits(0.5f), 0};
  DummyLookup dummies = [&](std::string_view) -> Made<MerchantDummy> {
    return MerchantDummy{{mbits(5.0f), mbits(6.0f), 0, mbits(1.0f)}, at_dummy};
  };
  const NpcPlacement listed{mbits(7.0f), mbits(8.0f), mbits(0.25f), 0};
  std::vector<NamedPlacement> list{{"DMY_merchant6", listed}, {"DMY_marker_ev02", listed}};

  auto plain = place_merchant(merchant_row(10), full_model(), dummies, list, rig.site());
  ASSERT_TRUE(plain) << plain.error();
  // The list already names this merchant's dummy, and its placement wins over the one from the
  // lookup. Nothing is added.
  EXPECT_EQ(plain->placement, listed);
  EXPECT_EQ(list.size(), 2u);

  auto turned = place_merchant(merchant_row(179), full_model(), dummies, list, rig.site());
  ASSERT_TRUE(turned) << turned.error();
  // 179 ignores both the listed and the looked-up position: it stands at 0, 0 with a fixed angle
  // of -135 degrees. Its placement replaces the entry of the same name, so the list stays at two.
  EXPECT_EQ(turned->placement.x, 0u);
  EXPECT_EQ(turned->placement.y, 0u);
  EXPECT_NEAR(mfloat(turned->placement.angle), -0.75 * M_PI, 1e-5);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.back().name, "DMY_marker_ev02");
  EXPECT_EQ(list.back().placement, turned->placement);

  auto ev01 = place_merchant(merchant_row(177), full_model(), dummies, list, rig.site());
  ASSERT_TRUE(ev01) << ev01.error();
  // 177 keeps the dummy's position and changes only the angle, to 135 degrees. Its marker was not
  // listed before, so it is added at the end.
  EXPECT_EQ(ev01->placement.x, mbits(5.0f));
  EXPECT_NEAR(mfloat(ev01->placement.angle), 0.75 * M_PI, 1e-5);
  EXPECT_EQ(list.back().name, "DMY_marker_ev01");

  ModelLoader load = [](std::string_view) -> Made<QrsShare> { return full_model(); };
  auto origin = make_merchant_at_origin(load, merchant_row(29), rig.site(), listed);
  ASSERT_TRUE(origin) << origin.error();
  // The walker itself stands at the origin while the given placement is only stored, so the two
  // differ on purpose.
  EXPECT_EQ(origin->position, (ps2f::Vec4{0, 0, 0, mbits(1.0f)}));
  EXPECT_EQ(origin->placement, listed);
}

TEST(Merchants, OnlyWalkersNearerThan4600AreAnimated) {
  struct Case {
    float x;
    // The distance is taken from the player at the origin, not from the eye 100 behind, and
    // exactly 4600 is already too far. The last walker is near enough but behind the camera, so it
    // is not animated either.
    std::uint8_t animated;
  } cases[] = {{4600.0f, 0}, {4599.9f, 1}, {0.0f, 1}, {-4599.9f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    MerchantRig rig;
    NpcWalker w = rig.build(10, 1, 1, {mbits(c.x), 0, 0, mbits(1.0f)});
    const NpcPoseResult r = npc_walker_frame(w, rig.frame());
    EXPECT_EQ(r.animated, c.animated);
    EXPECT_EQ(w.pose.shown, c.animated == 1);
    // The view step runs even for a walker that is not animated; only the fade step and the clip
    // wait for that.
    EXPECT_EQ(rig.steps.views, 1);
    EXPECT_EQ(rig.steps.fades, c.animated);
    if (c.animated) {
      // One frame moves the clip on by its speed, 256.
      EXPECT_EQ(w.clip.time, 256u);
      EXPECT_EQ(w.pose.weights[1], mbits(1.0f));
    }
  }
}

TEST(Merchants, FadingOutHidesOnlyInModeFive) {
  for (std::int32_t mode : {4, 5}) {
    SCOPED_TRACE(mode);
    MerchantRig rig;
    NpcWalker w = rig.build(29);
    w.mode = mode;
    w.talkable = true;
    int finished_on = 0;
    // The limit leaves room beyond frame 142, so mode 4 is watched long enough to show that it
    // fades to weight 0 without hiding.
    for (int frame = 1; frame <= 160 && !finished_on; ++frame) {
      npc_walker_frame(w, rig.frame());
      if (w.hidden) finished_on = frame;
    }
    EXPECT_FALSE(w.talkable);
    EXPECT_EQ(w.weight, 0u);
    if (mode == 5) {
      EXPECT_EQ(finished_on, 142);
      // Hiding also takes the walker out of the hit set. In mode 4 the faded walker remains
      // registered and still takes part in hit tests.
      EXPECT_EQ(w.hit.registered, 0);
      EXPECT_TRUE(rig.hits.entries.empty());
      EXPECT_EQ(rig.hits.registrations().back(), (RecordingHitSet::Call{"remove", 157, 0}));
    } else {
      EXPECT_EQ(finished_on, 0);
      EXPECT_EQ(w.step, 2);
      EXPECT_EQ(rig.hits.entries.size(), 1u);
    }
  }
}

TEST(Merchants, ReactAndTurnSwitchToTheReactionClip) {
  MerchantRig rig;
  NpcWalker react = rig.build(158);
  react.mode = -5;
  react.weight = 0;
  npc_walker_frame(react, rig.frame());
  EXPECT_EQ(react.clip.index, 5);  // ANM_ctr2act2
  EXPECT_EQ(react.clip_kind, 2);
  // One and a half times the idle speed of 256.
  EXPECT_EQ(react.clip.speed, 384u);
  EXPECT_EQ(react.weight, mbits(1.0f));
  for (int i = 0; i < 31; ++i) npc_walker_frame(react, rig.frame());
  EXPECT_EQ(react.notes, (std::vector<NpcNote>{NpcNote::ActionBegun, NpcNote::ActionDone}));
  EXPECT_EQ(react.step, 2);

  NpcWalker turn = rig.build(29);
  turn.mode = -3;
  // 8192 units are an eighth of the full circle of 65536, or 45 degrees.
  turn.target_heading = battle::angle_to_radians(8192);
  npc_walker_frame(turn, rig.frame());
  EXPECT_EQ(turn.clip.index, 2);  // ANM_ctr1act2
  EXPECT_TRUE(ps2f::lt(0, turn.heading));
  int frames = 1;
  // The limit turns a turn that never ends into a failed check instead of a test that hangs.
  while (turn.mode == -3 && frames < 400) {
    npc_walker_frame(turn, rig.frame());
    ++frames;
  }
  EXPECT_EQ(turn.mode, 0);
  EXPECT_EQ(turn.step, 0);
  // The turn leaves mode -3 only with the clip at 0x7800 or later, which is 120 steps of 256, so
  // reaching the heading is not the only thing to look at when changing it.
  EXPECT_GT(turn.clip.time, 0x77FFu);
  npc_walker_frame(turn, rig.frame());  // mode 0 goes back to the idle clip
  EXPECT_EQ(turn.clip.index, 0);
  // The heading may end up to 16 units, about a tenth of a degree, off the target.
  EXPECT_NEAR(battle::radians_to_angle(turn.heading), 8192, 16);
}

TEST(Merchants, OtherNumbersOfLaterVolumesTakeNoControlOrProbe) {
  MerchantRig rig;
  // Same number and mode in both halves, so only the volume decides. In volume 1 the mode is not
  // acted on and the ground is not probed.
  NpcWalker idle = rig.build(11, 1);
  idle.mode = 2;
  npc_walker_frame(idle, rig.frame());
  EXPECT_EQ(idle.step, 0);
  EXPECT_EQ(idle.ground_frames, 0);
  NpcWalker first = rig.build(11, 0);
  first.mode = 2;
  npc_walker_frame(first, rig.frame());
  EXPECT_EQ(first.step, 1);
  EXPECT_EQ(first.ground_frames, 1);
}

// Records both ways out. A request at once gets the whole word, while a queued one arrives as its
// low 32 bits and the 16 above them.
class RecordingRequests final : public NpcRequests {
 public:
  bool now = false;
  std::vector<std::uint64_t> applied;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> queued;
  bool immediate() const override { return now; }
  void apply_now(std::uint64_t word) override { applied.push_back(word); }
  void queue(std::uint32_t low, std::uint16_t high) override { queued.emplace_back(low, high); }
};

TEST(Merchants, NpcRequestsPackTheirWordsAndRefuseOtherClasses) {
  std::vector<qrNpcTable> rows(3);
  rows[0].e6 = 40;
  rows[0].e8 = 11;
  rows[1].e6 = 29;
  rows[1].e8 = 10;
  rows[2].e6 = 41;
  rows[2].e8 = 10;
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint16_t row, value, extra;
    std::uint8_t volume;
    bool accepted;
    // The row is in bits 0 to 15, the value in 16 to 31, and bit 32 is set for kind 4. Bit 40
    // needs shop 11, a volume after the first and an extra of 0xFFFF together; the next two cases
    // each drop one of these. The fourth case packs to low 0x00020001 and high 1.
    std::uint64_t word;
  } cases[] = {
      {"kind 3, shop 11, bit 40", 3, 0, 7, 0xFFFF, 1, true, (1ull << 40) | (0ull << 32) | (7u << 16) | 0},
      {"kind 3 in the first volume", 3, 0, 7, 0xFFFF, 0, true, (7u << 16)},
      {"kind 3 without all ones", 3, 0, 7, 0x00FF, 1, true, (7u << 16)},
      {"kind 4 of NPC 29, shop 10", 4, 1, 2, 0xFFFF, 1, true, (1ull << 32) | (2u << 16) | 1},
      {"kind 4 of another NPC", 4, 2, 2, 0, 1, false, 0},
      {"kind 5", 5, 0, 0, 0, 1, false, 0},
      {"bit 15 of the row", 3, 0x8000, 0, 0, 1, false, 0},
      {"a row past the table", 3, 3, 0, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingRequests queued, at_once;
    at_once.now = true;
    EXPECT_EQ(queue_npc_request(queued, rows, c.volume, c.kind, c.row, c.value, c.extra), c.accepted);
    EXPECT_EQ(queue_npc_request(at_once, rows, c.volume, c.kind, c.row, c.value, c.extra), c.accepted);
    if (c.accepted) {
      ASSERT_EQ(queued.queued.size(), 1u);
      EXPECT_EQ(queued.queued[0].first, static_cast<std::uint32_t>(c.word));
      // Bit 40 of the word is bit 8 here, so the first case queues 0x0100 as its high part.
      EXPECT_EQ(queued.queued[0].second, static_cast<std::uint16_t>(c.word >> 32));
      EXPECT_EQ(at_once.applied, std::vector<std::uint64_t>{c.word});
    } else {
      // A refused request must reach neither path, so all checks have to come before the choice
      // between them.
      EXPECT_TRUE(queued.queued.empty());
      EXPECT_TRUE(at_once.applied.empty());
    }
  }
}

TEST(Merchants, ActorCommandsFaceTurnOrAct) {
  MerchantRig rig;
  NpcWalker w = rig.build(29, 1, 1, {0, 0, 0, mbits(1.0f)});
  const ps2f::Vec4 east{mbits(10.0f), 0, 0, mbits(1.0f)};
  // Command 8 needs both its third argument and a target to face; either one missing refuses it.
  // When accepted it turns at a fixed rate of 64.
  EXPECT_FALSE(npc_actor_command(w, {8, {0, 0, 0, 0}}, east));
  EXPECT_FALSE(npc_actor_command(w, {8, {0, 0, 1, 0}}, std::nullopt));
  EXPECT_TRUE(npc_actor_command(w, {8, {0, 0, 1, 0}}, east));
  EXPECT_EQ(w.view.turn_rate, 64u);
  EXPECT_EQ(w.view.target_angle, battle::heading(w.position, east));
  // Command 7 carries an angle and then a rate, and a rate of 0 is refused, since the turn would
  // never get anywhere.
  EXPECT_FALSE(npc_actor_command(w, {7, {100, 0, 0, 0}}, std::nullopt));
  EXPECT_TRUE(npc_actor_command(w, {7, {16384, 9, 0, 0}}, std::nullopt));
  EXPECT_EQ(w.view.turn_rate, 9u);
  EXPECT_EQ(w.view.target_angle, battle::angle_to_radians(16384));
  EXPECT_TRUE(npc_actor_command(w, {0, {5, 0, 0, 0}}, std::nullopt));
  EXPECT_EQ(w.mode, 5);
  EXPECT_FALSE(npc_actor_command(w, {3, {}}, std::nullopt));
  NpcWalker other = rig.build(10);
  // The same command that 29 just took is refused for 10, so the NPC number is checked as well as
  // the command.
  EXPECT_FALSE(npc_actor_command(other, {0, {5, 0, 0, 0}}, std::nullopt));
}

TEST(Merchants, TownNumbersEndAtFive) {
  EXPECT_TRUE(is_town_number(0));
  EXPECT_TRUE(is_town_number(5));
  EXPECT_FALSE(is_town_number(6));
}

}  // namespace
}  // namespace tovel::world
