// The effect host's lists as the area hears and shows them: effect music places the third
// ear and starts and stops music streams, the effect sounds come with their place, note
// and ear, and the effects' screen flashes take the near fade's free layers.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "area_fixture.h"
#include "tovel/battle/item.h"
#include "tovel/desktop/qrs_file.h"
#include "world_fakes.h"
#include "tovel/effect/host.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_effects.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/fx.h"
#include "tovel/world/fx.h"
#include "tovel/world/member_commands.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {


// This is 1.0f as a raw word, used as the fourth word of a place. The small whole numbers beside
// it in these tests are raw words too: they are copied through unchanged, so they need only be
// distinct.
constexpr std::uint32_t kEffectsOne = 0x3F800000u;

TEST(EffectSoundRequests, EachSoundIsPlacedNotedOrPlainAndNegativeIdsAreSkipped) {
  const Listener ear{.pos = {1, 2, 3, kEffectsOne}, .view = {}, .kind = 4};
  const ps2f::Vec4 at{10, 20, 30, kEffectsOne};
  struct Case {
    const char* name;
    // The fields are a placed flag, the place, the sound id and a note. The flag chooses the
    // placed request, which carries the ear and the note if there is one; without it, the note
    // decides between a noted and a plain sound. A negative id gives no request in either form.
    fx::EffectSound sound;
    std::vector<ModeRequest> want;
  } kCases[] = {
      {"placed", {1, at, 40, std::nullopt}, {request::Se3d{.n = 40, .pos = at, .note = std::nullopt, .ear = ear}}},
      {"placed with a note", {1, at, 41, std::uint8_t{72}},
       {request::Se3d{.n = 41, .pos = at, .note = std::int8_t{72}, .ear = ear}}},
      {"a note alone", {0, {}, 42, std::uint8_t{9}}, {request::SeNote{.n = 42, .note = 9}}},
      {"plain", {0, {}, 43, std::nullopt}, {request::Se{.n = 43}}},
      {"a negative id, placed", {1, at, -1, std::uint8_t{3}}, {}},
      {"a negative id, plain", {0, {}, -5, std::nullopt}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(effect_sound_requests(std::vector<fx::EffectSound>{c.sound}, ear), c.want);
  }
}

class AreaEffectsTest : public testing::AreaTest {
 protected:
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::assembled_town({.fx_fixture = true});
    // Requests raised while the town was put together are dropped, so the tests can compare the
    // whole list with what their own pass adds.
    scene->requests.clear();
    // The cast gives null if the world's effects are not a GameFx. raise() uses the pointer
    // without looking, so tests that call it assert it first.
    host = dynamic_cast<fx::GameFx*>(scene->world->fx.get());
    scene->listeners[0] = Listener{.pos = {5, 5, 5, kEffectsOne}, .view = {}, .kind = 2};
  }
  // Puts requests behind the host's pending ones, as a call's raised requests are.
  void raise(std::vector<effect::HostRequest> requests) {
    fx::FxCallCx cx;
    // The new list replaces whatever the effects held, and dispatch then moves it to the host's
    // pending list, which the passes empty.
    host->effects().requests = std::move(requests);
    host->dispatch(cx, {});
  }
  static effect::HostRequest flash(std::uint32_t frames, std::uint32_t colour) {
    return effect::HostRequest{{effect::tag::kScreenFlash, 0, 0, 0x44000000u, 0x43C00000u, frames, colour}};
  }
  std::unique_ptr<AreaScene> scene;
  fx::GameFx* host = nullptr;
};

TEST_F(AreaEffectsTest, MusicRecordsRunToTheirEndAndTheEarRecordMakesTheThirdEarHeard) {
  // The ear's view is put together from three fields: the value, the low half of the word, its
  // high half and the extra. Here 6, 8, 9 and 11 become the view {6, 8, 9, 11}.
  world::EffectResult ear{.kind = 0, .value = 6, .word = 0x0000000900000008ull, .extra = 11};
  ear.block = {100, 200, 300, kEffectsOne};
  // Kind 1 starts a track unless its value is negative, kind 2 stops the music, and kind 7 does
  // nothing. Kind -1 ends the list, so track 13 behind it is never started.
  const std::vector<world::EffectResult> music{
      {.kind = 1, .value = 12}, {.kind = 1, .value = -3}, ear, {.kind = 7}, {.kind = 2}, {.kind = -1},
      {.kind = 1, .value = 13}};
  effect_music_pass(*scene, music);
  const std::vector<ModeRequest> want{request::BgmStream{.track = 12}, request::BgmStreamStop{}};
  EXPECT_EQ(scene->requests, want);
  EXPECT_EQ(scene->listener_selector, 3u);
  const Listener third{.pos = {100, 200, 300, kEffectsOne}, .view = {6, 8, 9, 11}, .kind = 0};
  EXPECT_EQ(scene->listener(), third);
  // The world's effect hooks without an ending hand back nothing.
  scene->requests.clear();
  effect_music_pass(*scene);
  EXPECT_TRUE(scene->requests.empty());
}

TEST_F(AreaEffectsTest, SoundsComeInOrderWithTheEarAndFlashesTakeTheFreeNearFadeLayers) {
  ASSERT_NE(host, nullptr);
  // Three layers are busy already: the first flash takes the last, the second is lost.
  demo::ScreenFade& fade = scene->host.near_fade.fade;
  // A flash returns the layer it took, so these three fill layers 0 to 2 and leave layer 3 as the
  // last one free.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(fade.flash(30, 0x80FFFFFFu), i);
  raise({effect::HostRequest{{effect::tag::kSoundAt, 10, 20, 30, kEffectsOne, 56}}, flash(15, 0x80E0FFFFu),
         effect::HostRequest{{effect::tag::kSound, 44}}, effect::HostRequest{{effect::tag::kSoundWith, 45, 7}},
         effect::HostRequest{{effect::tag::kSoundAtWith, 1, 2, 3, kEffectsOne, 66, 48}}, flash(9, 0x80101010u),
         effect::HostRequest{{effect::tag::kSignal, 2}}, effect::HostRequest{{effect::tag::kScreen, 1, 2, 3, 4}}});
  // The signal and screen requests raised among the sounds must add nothing to the scene's
  // requests.
  effect_list_pass(*scene);
  const Listener ear = scene->listener();
  const std::vector<ModeRequest> want{
      request::Se3d{.n = 56, .pos = {10, 20, 30, kEffectsOne}, .note = std::nullopt, .ear = ear}, request::Se{.n = 44},
      request::SeNote{.n = 45, .note = 7},
      request::Se3d{.n = 66, .pos = {1, 2, 3, kEffectsOne}, .note = std::int8_t{48}, .ear = ear}};
  EXPECT_EQ(scene->requests, want);
  const demo::FadeLayer& taken = fade.layers[3];
  EXPECT_EQ(taken.from, 0x80E0FFFFu);
  // The flash fades to its own colour with the top byte cleared, so it thins out without changing
  // hue. The length of 15 shows that the first flash has the layer and not the later one of 9.
  EXPECT_EQ(taken.to, 0x00E0FFFFu);
  EXPECT_EQ(taken.flags, demo::FadeLayer::kActive | demo::FadeLayer::kEnd);
  EXPECT_EQ(taken.length, 15);
  // Every list was taken: nothing is heard or shown twice.
  EXPECT_TRUE(host->pending().empty());
  scene->requests.clear();
  effect_list_pass(*scene);
  EXPECT_TRUE(scene->requests.empty());
}

TEST_F(AreaEffectsTest, PulsesStartAndStopTheFieldUisPulseAndNegativeOnesLeaveIt) {
  ASSERT_NE(host, nullptr);
  ASSERT_NE(scene->field_ui, nullptr);
  // The first word is the pulse's frame count, taken from the signal's value. The rest is the same
  // for any pulse that is started.
  const fieldui::PulseRecord started{12, 6, {0x3F839581u, 0}, 0x50808080u, {}, 1, 0, 1};
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    fieldui::PulseRecord want;
  } kCases[] = {
      {"one frame starts it", {1}, {1, 6, {0x3F839581u, 0}, 0x50808080u, {}, 1, 0, 1}},
      {"the last of several holds", {5, 12}, started},
      {"a negative value leaves it", {12, 0xFFFFFFFFu}, started},
      {"0 stops its count only", {12, 0}, {0, 6, {0x3F839581u, 0}, 0x50808080u, {}, 1, 0, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->field_ui->pulse = {};
    std::vector<effect::HostRequest> raised;
    // The value is read as signed, so 0xFFFFFFFF is -1 and leaves a running pulse alone. In
    // contrast, 0 clears the count and keeps the rest of the record.
    for (std::uint32_t v : c.values) raised.push_back(effect::HostRequest{{effect::tag::kSignal, v}});
    raise(std::move(raised));
    effect_list_pass(*scene);
    EXPECT_EQ(scene->field_ui->pulse, c.want);
  }
  // A pulse of 0 on a record never started starts nothing.
  scene->field_ui->pulse = {};
  raise({effect::HostRequest{{effect::tag::kSignal, 0}}});
  effect_list_pass(*scene);
  EXPECT_EQ(scene->field_ui->pulse, fieldui::PulseRecord{});
}

TEST_F(AreaEffectsTest, AFrameHearsTheEffectsSoundsAfterTheNoticesOfTheWorldStep) {
  ASSERT_NE(host, nullptr);
  raise({effect::HostRequest{{effect::tag::kSound, 91}}});
  (void)scene->step(PadFrame{});
  // A whole frame may raise requests of its own, so the test counts the one sound it raised
  // instead of comparing the list. Exactly one also rules out its being heard twice.
  std::size_t heard = 0;
  for (const ModeRequest& r : scene->requests)
    if (const auto* se = std::get_if<request::Se>(&r); se && se->n == 91) ++heard;
  EXPECT_EQ(heard, 1u);
  EXPECT_TRUE(host->pending().empty());
}

namespace mc = world::member_command;

world::MemberCommandQueue queue(std::vector<world::MemberCommand> commands) {
  world::MemberCommandQueue q;
  q.commands.assign(commands.begin(), commands.end());
  q.member = 3, q.target = 9;
  q.wait = 5;  // a queue handed over starts without rest, whatever the world left here
  return q;
}

TEST_F(AreaEffectsTest, MemberQueuesPlayUpToTheirWaitsAndEndsAndLeaveWhenSpent) {
  ASSERT_NE(scene->field_ui, nullptr);
  scene->world->member_commands.push_back(queue({{mc::Wait{3}}, {mc::Sound{7}}, {mc::Sound{8}}}));
  // A negative id is played as sound 0 here, unlike an effect's sound, which is skipped. The note
  // is kept as a signed byte, so 200 becomes -56.
  scene->world->member_commands.push_back(
      queue({{mc::Sound{1}}, {mc::SoundNote{-4, 9}}, {mc::SoundNote{12, 200}}, {mc::FieldUi{61}},
             {battle::item::ItemStep{battle::item::step::Se{92}}}, {mc::End{}}, {mc::Sound{99}}}));
  // The set-up may already have traced something, so the size is kept to show that the item step
  // adds exactly one line.
  const auto trace_size = scene->host.trace.size();
  // Frame by frame: the first queue reads its wait, rests three frames, then plays on
  // the fourth; the second plays whole at once and its end drops what follows it.
  const std::vector<std::vector<ModeRequest>> want{
      {request::Se{.n = 1}, request::SeNote{.n = 0, .note = 9}, request::SeNote{.n = 12, .note = -56}},
      {}, {}, {},
      {request::Se{.n = 7}, request::Se{.n = 8}},
      {}};
  // The second queue is gone after the first pass, so the count is 1 from the start. The first
  // queue stays through its rest and leaves in frame 4, when its last two sounds are played.
  const std::vector<std::size_t> queues{1, 1, 1, 1, 0, 0};
  for (std::size_t frame = 0; frame < want.size(); ++frame) {
    SCOPED_TRACE(frame);
    scene->requests.clear();
    member_command_pass(*scene);
    EXPECT_EQ(scene->requests, want[frame]);
    EXPECT_EQ(scene->command_queues.size(), queues[frame]);
    // The first pass moves the queues from the world to the scene, and from then on the scene's
    // own list carries them between frames.
    EXPECT_TRUE(scene->world->member_commands.empty());
  }
  EXPECT_EQ(scene->field_ui->ctrl.open_request, 61);
  // The item step is traced and not played, which is why sound 92 is in no frame's requests.
  ASSERT_EQ(scene->host.trace.size(), trace_size + 1);
  EXPECT_EQ(scene->host.trace.back().text, "member item step not carried out: Se(92)");
}

TEST_F(AreaEffectsTest, LoopSoundsAreHeardByKindUntilTheirEndAndTheirFadeTakesAFreeLayer) {
  const Listener ear = scene->listener();
  // The first word of the place serves two uses: a placed sound passes it on as a coordinate,
  // while a fade record takes it as its colour.
  const ps2f::Vec4 at{0x80C0FFEEu, 2, 3, kEffectsOne};
  // Kind 2 is a plain sound, kind 3 a placed one that a negative id silences, kind 4 starts the
  // loop and kind 5 gives its place and rate. Kind 6 is a fade whose value is its length in
  // frames. Kinds 0, 1 and 9 add nothing, and kind -1 ends the list, so sound 34 is not heard.
  scene->world->loop_sounds = {
      {.kind = 0, .value = 1},  {.kind = 1, .value = 2},         {.kind = 2, .value = 31},
      {.kind = 3, .value = 32, .place = at}, {.kind = 3, .value = 0xFFFFFFFFu, .place = at},
      {.kind = 4},              {.kind = 5, .value = 0x3F000000u, .place = at},
      {.kind = 6, .value = 24, .place = at}, {.kind = 9, .value = 33}, {.kind = -1},
      {.kind = 2, .value = 34}};
  effect_list_pass(*scene);
  const std::vector<ModeRequest> want{
      request::Se{.n = 31}, request::Se3d{.n = 32, .pos = at, .note = std::nullopt, .ear = ear},
      request::TobjSeLoopStart{}, request::TobjSeLoop{.pos = at, .rate = 0x3F000000u, .ear = ear}};
  EXPECT_EQ(scene->requests, want);
  // The list is emptied whole, so a record behind the end mark is dropped and not kept for the
  // next frame.
  EXPECT_TRUE(scene->world->loop_sounds.empty());
  const demo::FadeLayer& fade = scene->host.near_fade.fade.layers[0];
  EXPECT_EQ(fade.from, 0x80C0FFEEu);
  EXPECT_EQ(fade.to, 0x00C0FFEEu);
  EXPECT_EQ(fade.length, 24);
  // With the four layers busy a loop's fade is lost, and its sounds are still heard.
  demo::ScreenFade& near = scene->host.near_fade.fade;
  // A negative return means that no layer was free, so the loop ends once the four are busy.
  while (near.flash(30, 0x80FFFFFFu) >= 0) {}
  const demo::ScreenFade before = near;
  scene->requests.clear();
  scene->world->loop_sounds = {{.kind = 6, .value = 8, .place = at}, {.kind = 2, .value = 35}};
  effect_list_pass(*scene);
  EXPECT_EQ(scene->requests, std::vector<ModeRequest>{request::Se{.n = 35}});
  // The layers must match the copy taken before the pass: a lost fade may not push out or shorten
  // one that is running.
  EXPECT_EQ(near.layers, before.layers);
}

// A town whose object set is the test's.
class SetArea final : public world::testing::BareArea {
 public:
  explicit SetArea(std::shared_ptr<const desktop::QrsFile> set) : set_(std::move(set)) {}
  // A null set is a valid answer and stands for an area without one, as the last case of the test
  // below needs.
  std::shared_ptr<const desktop::QrsFile> scene_file() const override { return set_; }

 private:
  std::shared_ptr<const desktop::QrsFile> set_;
};

TEST_F(AreaEffectsTest, TheMerchantsSceneSoundComesWhereTheSetNamesHisObject) {
  auto with_dummy = std::make_shared<desktop::QrsFile>();
  with_dummy->index.objects = {{"DMY_box", 0}, {"DMY_merchant6", 0}};
  // A dummy point is filed under its object's place in the index, so key 1 belongs to
  // "DMY_merchant6".
  with_dummy->objects.dummies[1] = qrs::DummyPoint{.position = {10.0f, 20.0f, 30.0f}};
  auto named_only = std::make_shared<desktop::QrsFile>(*with_dummy);
  // The copy keeps the object's name but loses its point, so the sound must still be asked for,
  // just without a place.
  named_only->objects.dummies.clear();
  auto other = std::make_shared<desktop::QrsFile>();
  other->index.objects = {{"DMY_merchant5", 0}};
  world::WorldState& w = *scene->world;
  w.area_record.code = 57;
  w.sound_word = 4;
  // These are 10, 20 and 30 as raw float words with 1.0 behind them, the form in which the dummy's
  // float position must reach the request.
  const ps2f::Vec4 stand{0x41200000u, 0x41A00000u, 0x41F00000u, kEffectsOne};
  struct Case {
    const char* name;
    std::shared_ptr<const desktop::QrsFile> set;
    std::int32_t override_word;
    bool heard;
    std::optional<std::int32_t> town;
    std::optional<ps2f::Vec4> breeder;
  } kCases[] = {
      {"named and placed", with_dummy, 0, true, 4, stand},
      {"the override names no town", with_dummy, 1, true, std::nullopt, stand},
      {"named without a place", named_only, 0, true, 4, std::nullopt},
      {"another merchant", other, 0, false, {}, {}},
      {"no set", nullptr, 0, false, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The pass finds the set through the world's area, so a fresh area is put in for each case.
    w.area = std::make_unique<SetArea>(c.set);
    w.sound_override = c.override_word;
    scene->requests.clear();
    merchant_sound_pass(*scene);
    if (!c.heard) {
      EXPECT_TRUE(scene->requests.empty());
      continue;
    }
    // What is not set here stays at its default and must do so in the request too. The town is the
    // world's sound word, 4, and an override of 1 leaves it out.
    SceneInput want;
    want.camera = scene->listener().pos;
    want.coryl = w.player_view().position;
    want.block = 57;
    want.town = c.town;
    want.breeder = c.breeder;
    EXPECT_EQ(scene->requests, std::vector<ModeRequest>{request::SceneSound{.input = want}});
  }
}

}  // namespace
}  // namespace tovel
