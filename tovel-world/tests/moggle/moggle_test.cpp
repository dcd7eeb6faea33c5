/*
 * The creature's life outside its frame-by-frame movement is checked here: clip names, creation
 * from a save record, playing clips, commands, riding, effect requests and the tables built from
 * world data. MoggleWorld supplies the inputs that make reads, and CommandedMoggle adds a finished
 * creature and a camera. Commands change the creature's state directly and leave work for its
 * owner as tagged requests. Several tests fill save records with random words, because make has to
 * cope with any record and the creature may write back only what belongs to it.
 */
#include "tovel/world/moggle/mod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "moggle_models.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/savedata.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/moggle/behaviour.h"

namespace tovel::moggle {
namespace {

using testing::clip_prop;
using testing::f;
using testing::point;

struct MoggleNameCase {
  AnimKey key;
  std::int32_t slot;
  std::optional<std::string> name;
};

TEST(MoggleAnimName, NamesClipsByStageAndForm) {
  // The key's variant picks the rule: 0 names by stage, 1 by form. For form 6 with slot 10, the
  // quarter is 10 / 4 = 2, so the form becomes 8 and its digit 9, while 10 % 4 = 2 picks run0.
  // Form 7 with the same slot would become 9, past the last form, and has no name.
  const MoggleNameCase cases[] = {
      {{0, 0, 0}, 0, "ANM_cdganut0"},   {{0, 1, 0}, 4, "ANM_cdgaevo0"},  {{0, 1, 8}, 8, "ANM_cdgbnut0"},
      {{0, 2, 0}, 0, "ANM_cdgbnut0"},   {{0, 3, 0}, 10, "ANM_cdg0run0"}, {{0, 4, 0}, 11, "ANM_cdg0wal0"},
      {{0, 0, 0}, 5, std::nullopt},     {{0, 2, 0}, 7, std::nullopt},    {{0, 0, 0}, 12, std::nullopt},
      {{0, 0, 0}, -1, std::nullopt},
      // By form: form 0 is "0", form 1 takes the digit 2; the slot's quarter adds to it.
      {{1, 0, 0}, 0, "ANM_cdg0nut0"},   {{1, 0, 1}, 0, "ANM_cdg2nut0"},  {{1, 0, 8}, 3, "ANM_cdg9wal0"},
      {{1, 0, 0}, 5, "ANM_cdg2nut1"},   {{1, 0, 6}, 10, "ANM_cdg9run0"}, {{1, 0, 7}, 10, std::nullopt},
      {{1, 0, 9}, 0, std::nullopt},     {{1, 0, ~0ull}, 0, std::nullopt}, {{1, 0, 0}, 12, std::nullopt},
  };
  for (const MoggleNameCase& c : cases)
    EXPECT_EQ(Moggle::anim_name(c.key, c.slot), c.name)
        << "variant " << c.key.variant << " stage " << c.key.stage << " form " << c.key.form << " slot " << c.slot;
  // The digit 1 never appears after the stem.
  for (std::uint64_t n = 0; n < 9; ++n)
    for (std::int32_t s = 0; s < 12; ++s)
      if (auto name = Moggle::anim_name({1, 0, n}, s)) {
        // The stem ANM_cdg is seven characters long, so index 7 is the letter or digit right after
        // it.
        EXPECT_NE((*name)[7], '1') << *name;
      }
}

struct MoggleWorld {
  world::testing::RecordingHitSet hits;
  testing::MapMarkers markers;
  SaveData save = SaveData::zeroed();
  MoggleTableRef table = testing::sample_table();
  // ANM_default must stay first, since a creature without a clip name is expected on index 0.
  // Clips such as ANM_cdg3nut0 and ANM_cdgaevo0 are left out because tests rely on their absence.
  PropRef small = clip_prop({"ANM_default", "ANM_cdganut0", "ANM_cdganut1", "ANM_cdgaeat0", "ANM_cdgawal0",
                             "ANM_cdg0nut0", "ANM_cdg2nut0", "ANM_cdgbnut0"});
  PropRef adult = clip_prop({"ANM_cdgbnut0", "ANM_cdgbwal0"});

  // The inputs point at this world's own members, so the world has to be alive while make uses
  // them. Tests set up the save, markers and hits first and then ask for inputs.
  MoggleInputs inputs(std::int16_t id, std::int32_t slot) {
    MoggleInputs in;
    in.table = table;
    in.adult = adult;
    in.markers = &markers;
    in.hits = &hits;
    in.save = &save;
    in.slot = slot;
    in.row.id = id;
    in.body = small;
    // This differs from the marker points used below, so a test can tell a creature left where it
    // was placed from one moved to its waypoint.
    in.position = point(5, 5);
    in.value = 3;
    return in;
  }
};

TEST(MoggleMake, FormCreaturesStartOnTheirFormClip) {
  MoggleWorld w;
  const auto m145 = Moggle::make(w.inputs(145, 0));
  ASSERT_TRUE(m145);
  // Id 145 is form 0 with digit 0, and id 146 is form 1 with digit 2. Id 147 would need digit 3.
  EXPECT_EQ(m145->main.clip, *w.small->file->find("ANM_cdg0nut0"));
  EXPECT_EQ(m145->main_found, 1);
  EXPECT_EQ(m145->state, 9);
  EXPECT_EQ(m145->kind, 1);
  EXPECT_EQ(m145->form, 0);
  const auto m146 = Moggle::make(w.inputs(146, 0));
  ASSERT_TRUE(m146);
  EXPECT_EQ(m146->main.clip, *w.small->file->find("ANM_cdg2nut0"));
  // Form 2's clip is missing: no creature.
  EXPECT_FALSE(Moggle::make(w.inputs(147, 0)));
}

TEST(MoggleMake, NamelessKeysStartOnTheDefaultClip) {
  MoggleWorld w;
  // Id 100 is no form at all (form -55 as unsigned has no name): the model's own clip.
  const auto m = Moggle::make(w.inputs(100, 0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->main.clip, 0u);
  EXPECT_EQ(m->main_found, 0);
  MoggleWorld empty;
  // A model without clips has no first clip to fall back on, so make gives no creature.
  empty.small = clip_prop({});
  EXPECT_FALSE(Moggle::make(empty.inputs(100, 0)));
}

TEST(MoggleMake, OwnCreaturesWalkTheirSlotsMarkers) {
  struct Case {
    std::int32_t slot;
    std::string_view first, second;
    std::int32_t camera;
  };
  // Slots 4 and 5 use the same first two markers as slot 0, but their camera index is 0 where slot
  // 0 has -1.
  const Case cases[] = {{0, "DMY_marker01", "DMY_marker02", -1}, {1, "DMY_marker34", "DMY_marker35", 0},
                        {2, "DMY_marker27", "DMY_marker26", 1},  {3, "DMY_marker118", "DMY_marker119", 2},
                        {4, "DMY_marker01", "DMY_marker02", 0},  {5, "DMY_marker01", "DMY_marker02", 0}};
  for (const Case& c : cases) {
    MoggleWorld w;
    w.markers.points[std::string(c.first)] = point(100, 0);
    w.markers.points[std::string(c.second)] = point(100, 200);
    const auto m = Moggle::make(w.inputs(200, c.slot));
    ASSERT_TRUE(m) << c.slot;
    ASSERT_EQ(m->waypoints.size(), 3u);
    EXPECT_EQ(m->waypoints[0], point(100, 0)) << c.slot;
    // The third marker is missing: the default point.
    EXPECT_EQ(m->waypoints[2], point(0, 0)) << c.slot;
    EXPECT_EQ(m->waypoint, 1u);
    EXPECT_EQ(m->target, point(100, 200));
    // The creature starts on the second marker, which is also its first target, so it has already
    // arrived when it begins to roam.
    EXPECT_EQ(m->position, point(100, 200));
    // The heading is measured from the placed position (5, 5), not from the marker where the
    // creature ends up.
    EXPECT_EQ(m->heading, battle::heading(point(5, 5), point(100, 200)));
    EXPECT_EQ(m->state, 3);
    EXPECT_EQ(m->previous_state, 3);
    EXPECT_EQ(m->camera_index, c.camera) << c.slot;
    EXPECT_EQ(m->main.clip, *w.small->file->find("ANM_cdganut0"));
  }
}

TEST(MoggleMake, ReadsTheSaveRecordAndRegistersItsBody) {
  // Runs with both selector values, because the kind of volume decides ground_follow and the class
  // bits of the body.
  for (const std::uint8_t volume : {0, 1}) {
    MoggleWorld w;
    w.hits.selector_byte = volume;
    // The record is 24 bytes: stage at 0, growth at 2, five stats from 4, three form flags from 14
    // and a 32-bit mood at 20.
    const std::size_t at = saved_offset(2);
    w.save.set_u16(at, 3);
    w.save.set_u16(at + 2, 29);
    for (std::size_t i = 0; i < 5; ++i) w.save.set_u16(at + 4 + 2 * i, static_cast<std::uint16_t>(i + 1));
    // Replaces the first stat with the lowest 16-bit value, to show that stats are read as signed
    // and that the difference wraps.
    w.save.set_u16(at + 4, 0x8000);
    // Offset 16 is the middle flag, so a read shifted by one word would show up in form_flags.
    w.save.set_u16(at + 16, 1);
    w.save.set_u32(at + 20, 5);
    const auto m = Moggle::make(w.inputs(200, 2));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->stage, 3);
    EXPECT_EQ(m->growth, 29);
    EXPECT_EQ(m->stats, (std::array<std::int16_t, 5>{-32768, 2, 3, 4, 5}));
    // 10 - (-32768) wraps at 16 bits.
    EXPECT_EQ(m->differences, (std::array<std::int16_t, 5>{-32758, 3, 17, 11, 0}));
    EXPECT_EQ(m->form_flags, (std::array<std::int16_t, 3>{0, 1, 0}));
    EXPECT_EQ(m->mood, 5);
    EXPECT_EQ(m->body_scale, f(1.2f));
    EXPECT_EQ(m->outcome, 0xFFFF);
    EXPECT_EQ(m->ground_follow, volume);
    ASSERT_EQ(w.hits.entries.size(), 1u);
    const chara::HitEntry& e = w.hits.entries[0];
    EXPECT_EQ(e.id, 643);
    EXPECT_EQ(e.radius, f(65.0f));
    EXPECT_EQ(e.centre_height, f(60.0f));
    EXPECT_EQ(e.class_bits, volume ? 16u : 2u);
    // The body is compared with the creature's final position, so it has to be registered at the
    // waypoint and not at the placed point.
    EXPECT_EQ(e.position, m->position);
    EXPECT_EQ(m->body.registered, 1);
    EXPECT_EQ(m->adult_pose->clip, *w.adult->file->find("ANM_cdgbnut0"));
  }
}

TEST(MoggleMake, ScalesByStage) {
  const std::pair<std::uint16_t, float> cases[] = {{0, 1.0f}, {1, 1.5f}, {2, 1.0f}, {3, 1.2f}, {4, 1.0f}};
  for (const auto& [stage, scale] : cases) {
    MoggleWorld w;
    w.save.set_u16(saved_offset(1), stage);
    auto in = w.inputs(200, 1);
    const auto m = Moggle::make(in);
    ASSERT_TRUE(m) << stage;
    EXPECT_EQ(m->body_scale, f(scale)) << stage;
    // Only x, y and z take the stage's scale; w stays 1.
    EXPECT_EQ(m->model_scale, (ps2f::Vec4{f(scale), f(scale), f(scale), f(1.0f)}));
  }
}

TEST(MoggleSaved, RecordsRoundTripAndSlotsClamp) {
  std::mt19937 gen(7);
  SaveData save = SaveData::zeroed();
  // Clearing the low bit keeps the writes on even offsets, so i = 7 writes at 6 again. The fixed
  // generator seed makes a failure repeatable.
  for (std::size_t i = 0; i < SaveData::kSize; ++i) save.set_u16(i & ~std::size_t{1}, static_cast<std::uint16_t>(gen()));
  const SaveData before = save;
  // Whatever the words hold, a record that is read and written back has to come out bit for bit
  // the same.
  for (std::int32_t s = 0; s < 5; ++s) write_saved(save, s, read_saved(save, s));
  // Comparing the whole block also shows that the writes did not spill outside the records.
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
  // Slots below 0 use record 0 and slots above 4 use record 4, which lies 4 * 24 = 96 bytes
  // further on.
  EXPECT_EQ(saved_offset(-3), 8596u);
  EXPECT_EQ(saved_offset(4), 8596u + 96u);
  EXPECT_EQ(saved_offset(9), 8596u + 96u);

  MoggleWorld w;
  w.save = before;
  // The rest of the record is random; the mood alone gets a small known value before the creature
  // is made from it.
  w.save.set_u32(saved_offset(1) + 20, 6);
  const auto m = Moggle::make(w.inputs(200, 1));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->saved(), read_saved(w.save, 1));
}

TEST(MoggleSaved, AnySaveBlockGivesACreatureOrNone) {
  std::mt19937 gen(11);
  for (int round = 0; round < 200; ++round) {
    MoggleWorld w;
    for (std::int32_t s = 0; s < 5; ++s)
      for (std::size_t b = 0; b < kSavedSize; b += 2)
        w.save.set_u16(saved_offset(s) + b, static_cast<std::uint16_t>(gen()));
    // The range is -1 to 5, one past each end of the valid slots, so the clamping is tested as
    // well.
    const auto slot = static_cast<std::int32_t>(gen() % 7) - 1;
    if (auto m = Moggle::make(w.inputs(static_cast<std::int16_t>(140 + gen() % 80), slot))) {
      // Slots from -1 to 12 go past both ends too, while the stage is whatever random value the
      // save gave. The main clip must still index an existing clip.
      m->play(static_cast<std::int32_t>(gen() % 14) - 1, m->stage);
      EXPECT_LT(m->main.clip, w.small->file->anims.size());
    }
  }
}

TEST(MogglePlay, RestartsOrKeepsTheMainPose) {
  MoggleWorld w;
  auto m = Moggle::make(w.inputs(200, 1));
  ASSERT_TRUE(m);
  // A time and an event are planted so that a restart, which clears both, can be told from a pose
  // that was kept.
  m->main.time = 500;
  m->events[0] = {1, 2};
  m->play(3, 0);
  EXPECT_EQ(m->main.clip, *w.small->file->find("ANM_cdgawal0"));
  EXPECT_EQ(m->main.time, 0u);
  EXPECT_TRUE(m->events[0].empty());
  EXPECT_EQ(m->main_found, 1);
  EXPECT_EQ(m->anim_slot, 3);
  // The evolving clip is missing: the pose stays, the flag clears.
  m->main.time = 77;
  m->play(4, 1);
  EXPECT_EQ(m->main.clip, *w.small->file->find("ANM_cdgawal0"));
  EXPECT_EQ(m->main.time, 77u);
  EXPECT_EQ(m->main_found, 0);
  // A negative slot is taken as 0.
  m->play(-4, 0);
  EXPECT_EQ(m->anim_slot, 0);
  EXPECT_EQ(m->main.clip, *w.small->file->find("ANM_cdganut0"));
  // The adult pose is replaced or removed.
  m->play(3, 2);
  ASSERT_TRUE(m->adult_pose);
  EXPECT_EQ(m->adult_pose->clip, *w.adult->file->find("ANM_cdgbwal0"));
  EXPECT_EQ(m->key, (AnimKey{0, 2, 0}));
  // The adult model has no clip for this request, so its pose is dropped, unlike the main pose,
  // which is kept when its clip is missing.
  m->play(2, 3);
  EXPECT_FALSE(m->adult_pose);
  // Without a form model the form pose is removed; with one it plays the form's clip.
  m->form = 12;
  // Form 12 is past the last form, so the key holds 8, which is why the model below needs digit 9.
  m->play(0, 4);
  EXPECT_FALSE(m->form_pose);
  EXPECT_EQ(m->key, (AnimKey{1, 4, 8}));
  m->form_model = clip_prop({"ANM_cdg9nut0"});
  m->play(0, 4);
  ASSERT_TRUE(m->form_pose);
  EXPECT_EQ(m->form_pose->clip, 0u);
}

struct CommandedMoggle {
  MoggleWorld w;
  Moggle m;
  battle::Camera camera;
  // w is declared before m because members are built in that order and make already reads the
  // world.
  explicit CommandedMoggle(std::int16_t id = 200, std::int32_t slot = 2) : m(*Moggle::make(w.inputs(id, slot))) {}
};

TEST(MoggleCommand, TalkAndFeedCodes) {
  CommandedMoggle c;
  // Growth above 0 lets the talk command show the stored mood. With growth 0 it shows 2, and at
  // stage 4 it shows 7.
  c.m.growth = 4;
  c.m.stored_mood = 5;
  c.m.mood = 9;
  c.m.show_mood = 1;
  c.m.command(0, 0, 0, c.camera);
  EXPECT_EQ(c.m.state, 3);
  EXPECT_EQ(c.m.mood, 0);
  c.m.command(15, 0, 0, c.camera);
  EXPECT_EQ(c.m.state, 2);
  EXPECT_EQ(c.m.mood, 5);
  c.m.growth = 0;
  c.m.command(15, 0, 0, c.camera);
  EXPECT_EQ(c.m.mood, 2);
  c.m.stage = 4;
  c.m.command(15, 0, 0, c.camera);
  EXPECT_EQ(c.m.mood, 7);
  // A leftover sub_step shows that ending the talk also rewinds the state's progress.
  c.m.sub_step = 5;
  c.m.command(14, 0, 0, c.camera);
  EXPECT_EQ(c.m.state, 0);
  EXPECT_EQ(c.m.sub_step, 0);
  EXPECT_EQ(c.m.mood, 0);
  c.m.bubble_frames = 40;
  c.m.show_mood = 1;
  c.m.command(19, 7, 3, c.camera);
  EXPECT_EQ(c.m.state, 6);
  EXPECT_EQ(c.m.food, 7);
  EXPECT_EQ(c.m.amount, 3);
  EXPECT_EQ(c.m.eating, 1);
  EXPECT_EQ(c.m.show_mood, 0);
  EXPECT_EQ(c.m.bubble_frames, 0);
  EXPECT_EQ(c.m.last_command, 19);
  // Codes 0, 15 and 19 were accepted with request 8; 14 raises none.
  std::size_t accepted = 0;
  for (const MoggleRequest& r : c.m.requests) accepted += r.tag == 8;
  // One from code 0, three from code 15 and one from code 19.
  EXPECT_EQ(accepted, 5u);
}

TEST(MoggleCommand, BusyCreaturesOnlyStoreTheCodeButStillRide) {
  CommandedMoggle c;
  // State 8 stands for a busy creature: codes are only remembered, with no request, mood or food
  // change. Code 11 is the exception and is obeyed at once.
  c.m.state = 8;
  const Moggle before = c.m;
  for (const std::int32_t code : {0, 14, 15, 19, 3}) {
    c.m.command(code, 1, 1, c.camera);
    EXPECT_EQ(c.m.last_command, code);
    EXPECT_EQ(c.m.state, 8);
    EXPECT_TRUE(c.m.requests.empty());
    EXPECT_EQ(c.m.mood, before.mood);
    EXPECT_EQ(c.m.food, before.food);
  }
  c.m.command(11, 0, 0, c.camera);
  EXPECT_EQ(c.m.ridden, 1);
  EXPECT_EQ(c.m.state, 4);
}

TEST(MoggleRide, MountingPlacesTheCreatureAndTheCamera) {
  CommandedMoggle c(200, 3);  // camera index 2
  c.camera.selector = 0;
  c.m.toggle_ride(c.camera);
  const MoggleTable& t = *c.w.table;
  // The selector is the camera index plus one, so index 2 uses preset 2 and selector 3.
  EXPECT_EQ(c.camera.selector, 3);
  EXPECT_EQ(c.camera.presets[2].eye, t.eyes[2]);
  EXPECT_EQ(c.camera.presets[2].target, t.looks[2]);
  EXPECT_EQ(c.m.position, t.ride_positions[2]);
  // The collision body has to move together with the creature, or it would stay behind at the old
  // place.
  EXPECT_EQ(c.m.body.position, t.ride_positions[2]);
  EXPECT_EQ(c.m.heading, battle::heading_quantized(t.ride_positions[2], t.ride_looks[2]));
  ASSERT_EQ(c.m.requests.size(), 1u);
  EXPECT_EQ(c.m.requests[0].tag, 10);
  // The creature faces from its ride position to the look point. The request holds the opposite
  // heading, from the look point back to the creature.
  EXPECT_EQ(static_cast<std::uint32_t>(c.m.requests[0].words[0]),
            battle::heading_quantized(t.ride_looks[2], t.ride_positions[2]));
  EXPECT_EQ(c.m.requests[0].point, t.ride_looks[2]);
  // The second toggle returns the camera to preset selector 1.
  c.m.toggle_ride(c.camera);
  EXPECT_EQ(c.camera.selector, 1);
  EXPECT_EQ(c.m.ridden, 0);
  // At this stage dismounting adds no request, so the count stays at the one from mounting.
  EXPECT_EQ(c.m.requests.size(), 1u);
}

TEST(MoggleRide, CameraIndexIsClampedAndChangedCreaturesDismountWithARequest) {
  CommandedMoggle c(200, 0);  // camera index -1
  c.m.toggle_ride(c.camera);
  EXPECT_EQ(c.m.position, c.w.table->ride_positions[0]);
  // The stage changes while the creature is ridden. At stage 4 the second toggle also sets
  // dismounted and raises request 11.
  c.m.stage = 4;
  c.m.activity_step = 7;
  c.m.toggle_ride(c.camera);
  EXPECT_EQ(c.m.dismounted, 1);
  EXPECT_EQ(c.m.requests.back().tag, 11);
}

TEST(MoggleCommand, FormCreaturesPickAMoodFromTheirRow) {
  // Returns the same value on each call, so the expected mood does not depend on how many draws
  // are made.
  struct FixedRand final : Rand {
    std::uint32_t value = 0;
    std::uint32_t next_u32() override { return value; }
  };
  struct Case {
    std::int32_t form;
    std::uint32_t draw;
    std::uint8_t mood;
  };
  // Forms 9 and -1 lie just outside the valid forms 0 to 8 and give mood 7 here.
  const Case cases[] = {{0, 1, 9}, {0, 7, 12}, {2, 2, 10}, {8, 3, 14}, {8, 4, 7}, {9, 1, 7}, {-1, 2, 7}};
  for (const Case& k : cases) {
    CommandedMoggle c(145, 0);
    FixedRand rand;
    rand.value = k.draw;
    c.m.form = k.form;
    c.m.command_form(15, c.camera, rand);
    EXPECT_EQ(c.m.mood, k.mood) << k.form << " " << k.draw;
    EXPECT_EQ(c.m.state, 2);
    // Unlike command, command_form accepts the talk without raising request 8.
    EXPECT_TRUE(c.m.requests.empty());
  }
  CommandedMoggle c(145, 0);
  FixedRand rand;
  c.m.command_form(14, c.camera, rand);
  EXPECT_EQ(c.m.mood, 7);
  EXPECT_EQ(c.m.state, 0);
  // Form creatures do not take food: the code leaves the state at 0.
  c.m.command_form(19, c.camera, rand);
  EXPECT_EQ(c.m.state, 0);
  c.m.command_form(11, c.camera, rand);
  EXPECT_EQ(c.m.ridden, 1);
}

TEST(MoggleEffects, AppendTagTwoRequests) {
  CommandedMoggle c;
  const ps2f::Vec4 at = point(1, 2), dir = point(0, 1);
  c.m.footstep_dust(at, dir);
  c.m.effect_at(at, dir);
  c.m.splash(at, dir);
  c.m.crumbs(f(0.5f), at, dir);
  // Listed in the order of the calls above. The first word is a float's bit pattern, fixed for the
  // first three effects and passed in by the caller for crumbs.
  const std::array<std::array<std::int32_t, 3>, 4> words{{{static_cast<std::int32_t>(f(3.0f)), 10, 1},
                                                          {static_cast<std::int32_t>(f(4.0f)), 10, 109},
                                                          {static_cast<std::int32_t>(f(10.0f)), 30, 1},
                                                          {static_cast<std::int32_t>(f(0.5f)), 5, 114}}};
  ASSERT_EQ(c.m.requests.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c.m.requests[i].tag, 2);
    EXPECT_EQ(c.m.requests[i].words, words[i]);
    EXPECT_EQ(c.m.requests[i].point, at);
    EXPECT_EQ(c.m.requests[i].direction, dir);
  }
}

TEST(MoggleTables, TheTableTakesThePeopleRowsFrom145AndTheWorldGroupsCameraRows) {
  World world;
  test::add_moggle_places(world);
  static const std::vector<std::string_view> kClips{"ANM_cdganut0", "ANM_cdganut1"};
  struct Case {
    const char* name;
    // Rows are taken from index 145 and stop at 13 or at the end of the table: 150 people leave
    // 150 - 145 = 5, and 145 leave none.
    std::size_t people, rows;
  } kCases[] = {
      {"a whole people table: forms 0 to 8, then stages 0 to 3", 184, 13},
      {"one that ends inside the forms", 150, 5},
      {"one that ends before them", 145, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<qrNpcTable> people(c.people);
    for (std::size_t r = 0; r < people.size(); ++r) {
      // Only row 150 has its own file name, so a table that started at the wrong row would show it
      // at some place other than n = 5.
      people[r].e0 = r == 150 ? "CDOGBOD5.BIN" : "XOTHER.BIN";
      people[r].entry.anm = kClips;
      people[r].entry.clut = "TEX_cdog";
      // Both numbers carry the row index, so each sound can be traced to its source: n = 5 expects
      // 150 and 1150.
      people[r].e4 = static_cast<std::uint32_t>(r);
      people[r].e5 = static_cast<std::uint32_t>(1000 + r);
    }
    const MoggleTable t = make_table(world, people);
    ASSERT_EQ(t.rows.size(), c.rows);
    for (std::size_t n = 0; n < t.rows.size(); ++n) {
      SCOPED_TRACE(n);
      const auto r = static_cast<std::int32_t>(145 + n);
      EXPECT_EQ(t.rows[n].id, r) << "its row of the people table, as a placement names it";
      EXPECT_EQ(t.rows[n].file, n == 5 ? "CDOGBOD5.BIN" : "XOTHER.BIN");
      EXPECT_EQ(t.rows[n].clip, "ANM_cdganut0");
      EXPECT_EQ(t.rows[n].texture, "TEX_cdog");
      EXPECT_EQ(t.rows[n].sounds, (std::array<std::int32_t, 2>{r, 1000 + r}));
    }
    // Builds four consecutive values from a base. The bases differ by 100 between groups and by 10
    // between rows, so row 2 of the eyes is 120 to 123 and a mix-up cannot pass.
    const auto row = [](float b) { return ps2f::Vec4{f(b), f(b + 1), f(b + 2), f(b + 3)}; };
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const float at = 10.0f * static_cast<float>(i);
      EXPECT_EQ(t.eyes[i], row(100 + at));
      EXPECT_EQ(t.looks[i], row(200 + at));
      EXPECT_EQ(t.ride_positions[i], row(300 + at));
      EXPECT_EQ(t.ride_looks[i], row(400 + at));
    }
  }
}

// Whatever bytes the five records and the form counters hold, a creature is made or not,
// lives through frames, a feed and a talk, and writes back only its own record.
TEST(MoggleMake, AnySaveBytesGiveACreatureOrNone) {
  std::mt19937 bytes(20261228);
  int made = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    MoggleWorld w;
    // Fills all five records, so the creature's neighbours hold random data too and a stray write
    // is likely to change it.
    for (std::size_t at = kSavedBase; at < kSavedBase + kSavedSize * kSavedSlots; at += 2)
      w.save.set_u16(at, static_cast<std::uint16_t>(bytes()));
    for (std::size_t k = 0; k < static_cast<std::size_t>(kForms); ++k)
      w.save.set_u16(kFormCounts + 2 * k, static_cast<std::uint16_t>(bytes()));
    // Ids 145 and 153 are the first and last forms, 154 is just past them, and 200 is a creature
    // that belongs to a slot.
    const std::int16_t ids[] = {145, 149, 153, 154, 200};
    const std::int32_t slots[] = {-3, 0, 2, 4, 9};
    // The two indices step like digits in base 5, so 25 rounds cover each pairing of id and slot,
    // and 60 rounds cover each at least twice.
    auto m = Moggle::make(w.inputs(ids[round % 5], slots[(round / 5) % 5]));
    if (!m) continue;
    ++made;
    battle::Camera camera;
    Lcg64 random(static_cast<std::uint64_t>(round));
    Mt19937 rand;
    MoggleContext ctx{.camera = &camera, .hits = &w.hits, .world_random = &random, .effect_random = &rand,
                      .save = &w.save, .player = point(0, 0)};
    const SaveData before = w.save;
    for (int frame = 0; frame < 40; ++frame) {
      if (frame == 5) m->command(3, round % 16, 3, camera);
      if (frame == 20) m->command(1, 0, 0, camera);
      m->update(ctx);
    }
    // saved_offset clamps, so a creature made with slot -3 or 9 still owns one of the five
    // records.
    const std::size_t own = saved_offset(m->slot);
    for (std::size_t at = 0; at < before.bytes().size(); ++at) {
      const bool in_record = at >= own && at < own + kSavedSize;
      // The form counters are shared by the slots, so they may change as well as the creature's
      // own record.
      const bool in_counters = at >= kFormCounts && at < kFormCounts + 2 * static_cast<std::size_t>(kForms);
      if (!in_record && !in_counters) {
        ASSERT_EQ(w.save.bytes()[at], before.bytes()[at]) << at;
      }
    }
  }
  // Rounds without a creature are skipped, so this makes sure that enough of them really ran the
  // frames.
  EXPECT_GT(made, 20);
}

}  // namespace
}  // namespace tovel::moggle
