/*
 * Steps an area's mount and dismount by hand over a quiet town whose mount services are a
 * recording fake, then checks states, queued requests and trace lines. mount_state runs from 0
 * (darkening) through 1 (brightening) to 2 (nothing under way); ride_state is 0 while riding, 1
 * and 2 through the two fades of a dismount, and -1 with no ride. Both wait on a layer of the
 * area's near fade, which the tests complete themselves instead of stepping real frames. The last
 * two tests turn to the field UI's own layers, which the world's casts fade through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "mount_fakes.h"
#include "tovel/data/log.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_ride.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/ride.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// SetUp writes this mask into the save and the tests pass the same bit as the press, so the two
// have to stay equal for a press to count as cancel.
constexpr std::uint32_t kCancel = 0x40;

class AreaRideTest : public testing::AreaTest {
 protected:
  // Tests with several cases call this again in mid-body, which replaces the scene and points
  // mount at the new fake; a reference into the old scene must not be kept across it.
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::quiet_town();
    scene->world->save_record.save.set_u16(SaveData::kCancelMask, kCancel);
    auto owned = std::make_unique<world::testing::RecordingMount>();
    // The Moggle's model never loads here, which the area reports and rides on.
    owned->load_error = "the Moggle's model is not ported yet";
    // Taken before the move below empties the owner. The world owns the fake from then on, so this
    // pointer is good only while the scene keeps its mount services.
    mount = owned.get();
    scene->world->mount_services = std::move(owned);
  }
  std::vector<std::string> traces() const {
    std::vector<std::string> out;
    for (const TraceLine& t : scene->host.trace) out.push_back(t.text);
    return out;
  }
  demo::ScreenFade& fade() { return scene->host.near_fade.fade; }
  // The fade of layer n has run its course.
  void finish_layer(std::uint32_t n) {
    // A layer counts as finished once its counter reaches its length. The flags stay set, so the
    // code under test still has to release the layer itself.
    demo::FadeLayer& l = fade().layers[n];
    l.counter = l.length;
  }
  // A rider in a field, past its first 31 frames.
  void riding_in_a_field() {
    scene->world->place.kind = 1;
    scene->world->ride.riding = 1;
    scene->riding_byte = 1;
    scene->ride_state = 0;
    // 31 is already enough: a cancel on the very next step is taken.
    scene->ride_counter = 31;
  }

  std::unique_ptr<AreaScene> scene;
  world::testing::RecordingMount* mount = nullptr;
};

TEST_F(AreaRideTest, AMountDarkensStowsLoadsBrightensAndSwitchesTheMusic) {
  world::WorldState& w = *scene->world;
  ASSERT_TRUE(mount_moggle(*scene, 2));
  EXPECT_EQ(w.ride.riding, 1);
  EXPECT_EQ(w.ride.ride_transition, 1);
  EXPECT_EQ(scene->field_ui->ctrl.menu_ban, 1);
  EXPECT_EQ(scene->field_ui->ctrl.allow_state, 3);
  EXPECT_EQ(scene->requests,
            (std::vector<ModeRequest>{request::PgBgm{pg_bgm::Riding{true}}, request::PgBgm{pg_bgm::Init{}}}));
  EXPECT_EQ(scene->mount_state, 0u);
  EXPECT_EQ(scene->mount_layer, 0u);
  EXPECT_EQ(scene->mount_target, 2u);
  EXPECT_EQ(fade().layers[0].to, kBlack);
  EXPECT_EQ(traces(), std::vector<std::string>{"mogglesu 2"});
  // Emptied so that the last check of this test sees only what the steps ask for, not the two
  // requests of the mount itself.
  scene->requests.clear();

  step_mount(*scene);
  EXPECT_EQ(scene->mount_state, 0u) << "the screen is not black yet";
  finish_layer(0);
  step_mount(*scene);
  EXPECT_EQ(scene->mount_state, 1u);
  EXPECT_EQ(scene->ride_state, 0);
  EXPECT_EQ(scene->ride_counter, 0);
  // Guards the back() below, which is undefined on an empty log.
  ASSERT_FALSE(mount->log.empty());
  EXPECT_EQ(mount->log.back(), "load moggle2 CMP_trall") << "stowed, then loaded";
  // A failed load costs one warning and nothing else: the state has already gone on to 1 and the
  // brightening follows as usual.
  EXPECT_EQ(log::ConsoleLog::take(),
            std::vector<std::string>{"WARN: the Moggle: moggle2: the Moggle's model is not ported yet"});
  EXPECT_EQ(fade().layers[0].from, kBlack);
  EXPECT_EQ(fade().layers[0].to, 0u);
  step_mount(*scene);
  EXPECT_EQ(scene->mount_state, 1u) << "the screen is not clear yet";
  finish_layer(0);
  step_mount(*scene);
  EXPECT_EQ(scene->mount_state, 2u);
  // Zero flags give the layer back; left active, it would stay taken for later fades.
  EXPECT_EQ(fade().layers[0].flags, 0u);
  EXPECT_EQ(w.ride.ride_transition, 0);
  EXPECT_EQ(scene->requests, std::vector<ModeRequest>{request::BgmStream{0}});
}

TEST_F(AreaRideTest, TheMoggleIsRefusedWhereRidingIsNotAllowedAndMountsWithEveryLayerBusy) {
  // The volume matters only in a town: 0 refuses and 3 mounts there, while a field mounts even at
  // 0 and a dungeon refuses even at 3. A ride under way refuses in a field too.
  struct Case {
    const char* name;
    std::int32_t place_kind;
    std::uint8_t volume, riding;
    bool mounts;
  } kCases[] = {
      {"a field", 1, 0, 0, true},
      {"a town past the first volume", 0, 3, 0, true},
      {"a town of the first volume", 0, 0, 0, false},
      {"a dungeon", 2, 3, 0, false},
      {"riding already", 1, 3, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A case that mounts leaves the riding flag, a trace line and mount_state 0 behind, which
    // would spoil the next case.
    SetUp();
    scene->world->place.kind = c.place_kind;
    scene->world->volume = c.volume;
    scene->world->ride.riding = c.riding;
    EXPECT_EQ(mount_moggle(*scene, 5), c.mounts);
    EXPECT_EQ(traces(), std::vector<std::string>{c.mounts ? "mogglesu 5" : "mogglesu 5 refused"});
    EXPECT_EQ(scene->mount_state, c.mounts ? 0u : 2u);
  }

  SetUp();
  for (demo::FadeLayer& l : fade().layers) l.flags = demo::FadeLayer::kActive;
  ASSERT_TRUE(mount_moggle(*scene, 1));
  // The field is unsigned, so "no layer" is stored as -1 wrapped round and needs the cast to
  // compare.
  EXPECT_EQ(static_cast<std::int32_t>(scene->mount_layer), -1);
  // One step for each wait, 0 to 1 and 1 to 2, with no finish_layer between them.
  step_mount(*scene);
  step_mount(*scene);
  EXPECT_EQ(scene->mount_state, 2u) << "with no layer the mount does not wait";
}

TEST_F(AreaRideTest, ACancelInTheFirstThirtyOneFramesIsIgnored) {
  riding_in_a_field();
  scene->ride_counter = 0;
  // Presses at counters 0 to 30 are swallowed but still counted as frames, which leaves the
  // counter at 31.
  for (int i = 0; i < 31; ++i) step_ride(*scene, kCancel);
  EXPECT_EQ(scene->ride_state, 0);
  EXPECT_EQ(scene->ride_counter, 31);
  step_ride(*scene, 0);
  EXPECT_EQ(scene->ride_state, 0) << "no press";
  step_ride(*scene, kCancel);
  EXPECT_EQ(scene->ride_state, 1);
  EXPECT_EQ(traces(), std::vector<std::string>{"mogglesu exit"});
}

TEST_F(AreaRideTest, GettingOffInATownOrUnderTheLockEndsAtOnce) {
  for (const bool lock : {false, true}) {
    SCOPED_TRACE(lock ? "under the lock" : "in a town");
    SetUp();
    riding_in_a_field();
    // Each case changes one condition alone: the lock is tried in a field, the town without the
    // lock.
    if (lock) scene->world->link.ride_lock = 1;
    else scene->world->place.kind = 0;
    step_ride(*scene, kCancel);
    EXPECT_EQ(scene->ride_state, -1);
    EXPECT_EQ(scene->mount_state, 2u);
    EXPECT_EQ(scene->world->ride.riding, 0);
    EXPECT_TRUE(traces().empty()) << "neither \"mogglesu exit\" nor \"mogglesu off\"";
    // End carries 1 when the ride is cut short, against 0 after a dismount that ran its fades.
    EXPECT_EQ(scene->requests, (std::vector<ModeRequest>{request::PgBgm{pg_bgm::End{1}},
                                                         request::PgBgm{pg_bgm::Riding{false}}}));
  }
}

TEST_F(AreaRideTest, ADismountFadesOutRestoresFadesBackAndEndsWithItsMusic) {
  riding_in_a_field();
  step_ride(*scene, kCancel);
  ASSERT_EQ(scene->ride_state, 1);
  ASSERT_EQ(scene->ride_counter, 0);
  step_ride(*scene, 0);
  EXPECT_EQ(scene->ride_state, 1) << "the screen is not black yet";
  finish_layer(0);
  step_ride(*scene, 0);
  EXPECT_EQ(scene->ride_state, 2);
  // Back from the 3 that a mount sets.
  EXPECT_EQ(scene->field_ui->ctrl.allow_state, 1);
  EXPECT_EQ(fade().layers[0].to, 0u);
  finish_layer(0);
  // The helper starts the ride without mount_moggle, so the ban a mount would have set is put in
  // by hand; otherwise the 0 checked below would prove nothing.
  scene->field_ui->ctrl.menu_ban = 1;
  step_ride(*scene, 0);
  EXPECT_EQ(scene->ride_state, -1);
  EXPECT_EQ(scene->field_ui->ctrl.menu_ban, 0);
  EXPECT_EQ(fade().layers[0].flags, 0u);
  EXPECT_EQ(scene->requests, (std::vector<ModeRequest>{request::PgBgm{pg_bgm::End{0}},
                                                       request::PgBgm{pg_bgm::Riding{false}}}));
  EXPECT_EQ(traces(), (std::vector<std::string>{"mogglesu exit", "mogglesu off"}));
}

TEST_F(AreaRideTest, ALeaveWhileRidingEndsTheRideBeforeTheChangeOfScene) {
  world::WorldState& w = *scene->world;
  riding_in_a_field();
  w.step_phase = 2;
  w.events = {{.tag = 5}};
  const std::vector<ModeRequest> got = scene->take_requests();
  // Only the first three are compared, since the order of ending the ride before leaving is the
  // point and further requests may follow them.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], ModeRequest{request::PgBgm{pg_bgm::End{1}}});
  EXPECT_EQ(got[1], ModeRequest{request::PgBgm{pg_bgm::Riding{false}}});
  EXPECT_EQ(got[2], ModeRequest{request::ChangeScene{scene_of(w.place)}});
  EXPECT_EQ(scene->ride_state, -1);
}

// A cast that darkens the screen on its first frame and notes what the fade answers.
class FadingCast final : public world::Cast {
 public:
  world::CastType type_id() const override { return world::CastType::Npc; }
  void update(world::CastUpdate& frame) override {
    // Counted before the check for fades, so a test can tell a cast that never ran from one that
    // was handed no fades.
    ++frames;
    if (!frame.fades) return;
    // The layer stays -1 until a fade gets one, so a start refused for want of a free layer is
    // tried again next frame.
    if (layer < 0) layer = frame.fades->start_fade(12, kBlack);
    else busy.push_back(frame.fades->fade_busy(layer));
  }
  std::int32_t layer = -1;
  int frames = 0;
  std::vector<bool> busy;
};

TEST_F(AreaRideTest, TheCastsFadesInTheWorldsFrameAreTheFieldUisLayers) {
  world::WorldState& w = *scene->world;
  auto owned = std::make_unique<FadingCast>();
  FadingCast& cast = *owned;
  w.cast.put(std::move(owned));
  w.step_phase = 2, w.step_count = 5;
  (void)scene->step(PadFrame{});
  (void)scene->step(PadFrame{});
  ASSERT_GE(cast.frames, 1) << "the world's frame runs the cast";
  ASSERT_EQ(cast.layer, 0);
  const demo::FadeLayer& l = scene->field_ui->ctrl.fade.layers[0];
  EXPECT_NE(l.flags & demo::FadeLayer::kActive, 0u);
  EXPECT_EQ(l.to, kBlack);
  EXPECT_EQ(l.length, 12);
  // Sized from the record itself because the number of cast updates is not fixed here; two steps
  // are well short of the twelve frames.
  EXPECT_EQ(cast.busy, std::vector<bool>(cast.busy.size(), true)) << "the fade runs its twelve frames";
  EXPECT_EQ(scene->host.near_fade.fade.layers[0].flags, 0u) << "not the area's own near fade";
}

TEST(FieldUiFades, TheWorldsFadesRunOverTheFieldUisLayers) {
  demo::ScreenFade fade;
  FieldUiFades hooks(fade);
  EXPECT_EQ(hooks.start_fade(20, kBlack), 0);
  EXPECT_EQ(hooks.start_fade(10, kBlack), 1);
  EXPECT_TRUE(hooks.fade_busy(0));
  // Written straight into the layer: the hooks work on this same object, so they see 20 of 20 and
  // call it done.
  fade.layers[0].counter = 20;
  EXPECT_FALSE(hooks.fade_busy(0));
  hooks.fade_in(0, 8, 0);
  EXPECT_EQ(fade.layers[0].from, kBlack);
  EXPECT_EQ(fade.layers[0].to, 0u);
  EXPECT_EQ(fade.layers[0].length, 8);
  EXPECT_EQ(hooks.layer_running(0), (std::pair<bool, std::int32_t>{true, 0}));
  hooks.end_fade(1);
  EXPECT_EQ(fade.layers[1].flags, 0u);
  // The lowest free layer is handed out: 1 was just cleared, so it comes before the unused 2.
  EXPECT_EQ(hooks.start_fade(5, 7), 1) << "a cleared layer is free again";

  // 4 is the first number past the four layers, and -1 is what start_fade answers when none is
  // free, so a caller may hand it straight back. Such numbers read as not running, and starting or
  // ending them must do no harm.
  for (std::int32_t n : {4, -1, 100}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(hooks.layer_running(n), (std::pair<bool, std::int32_t>{false, 0}));
    EXPECT_FALSE(hooks.fade_busy(n));
    hooks.start_layer(n, 5, 1);
    hooks.end_fade(n);
  }
  (void)hooks.start_fade(1, 0), (void)hooks.start_fade(1, 0);
  // Layers 0 and 1 are still held from above and the two starts before this take 2 and 3.
  EXPECT_EQ(hooks.start_fade(1, 0), -1) << "all four layers busy";
}

}  // namespace
}  // namespace tovel
