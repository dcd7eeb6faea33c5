// The scene specials' framework: keys folded from scene names, the 34 kinds and their
// set-ups, the order cues are taken in, the base's wash, fades, noise and its draws from
// the player's random state, the cursors of the turn marks and the frame actions.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "special_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"

namespace tovel::stream {
namespace {

using test_special::dump_draw;
using test_special::name_bytes;
using test_special::special_scene;

// The scene and the specials hold floats as their 32-bit patterns, so expected values are turned
// into bits and compared exactly, without a tolerance.
std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// The order matters: objects are numbered as they are listed here. The tests below expect the
// first four names at indices 0 to 3 and take the id of OBJ_sfp7bac2 from index 4, so new names
// belong at the end.
constexpr std::string_view kExemptNames[] = {"OBJ_se1_6bac1", "OBJ_se1_6clo1_1", "OBJ_se1_6clo1_2", "OBJ_se1_6moo1",
                                              "OBJ_sfp7bac2",  "EXT_se1_6bac1",   "EXT_se1_6clo1_1", "EXT_se1_6clo1_2",
                                              "OBJ_se1_6flo1", "LYR_jm"};

// A name folds to a seven-character key, and the hundreds digit decides how far: str7123 becomes
// str7100, str8867 becomes str8800, but str8245 goes down to str8000. str8045 stays whole and so
// finds no kind, and the short str001 passes through unchanged.
TEST(SpecialKey, FoldsSceneNames) {
  const struct {
    std::string_view name, key;
    std::optional<std::uint8_t> kind;
  } cases[] = {
      {"str0580p", "str0580", 19}, {"str7123", "str7100", 17}, {"str7250", "str7200", std::nullopt},
      {"str8867", "str8800", 18},  {"str8245", "str8000", 14}, {"str8045", "str8045", std::nullopt},
      {"str001", "str001", std::nullopt}, {"str9205", "str9205", 33}, {"str0885", "str0885", 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(special_key(name_bytes(c.name)), c.key);
    EXPECT_EQ(special_kind_of(special_key(name_bytes(c.name))), c.kind);
  }
}

TEST(SpecialKinds, RowsHoldTheirKeysAndExemptNames) {
  using Keys = std::vector<std::string_view>;
  // The position in this list is the kind number, so the order must match the table: str0580
  // stands at index 19, the kind that the folding test expects for it. A kind may answer to
  // several keys.
  const Keys keys[] = {{"str0001"}, {"str0090"}, {"str0110"}, {"str0120"}, {"str0130"}, {"str0150"},
                       {"str0240"}, {"str0250"}, {"str0300"}, {"str0301"}, {"str0305"}, {"str0350"},
                       {"str0570"}, {"str0610"}, {"str8000", "str9102"}, {"str9104"},
                       {"str9101", "str9201", "str9301"}, {"str7100"}, {"str8800"}, {"str0580"}, {"str0581"},
                       {"str0710"}, {"str0770"}, {"str0780"}, {"str0820"}, {"str0821"}, {"str0880", "str0885"},
                       {"str0932"}, {"str1040"}, {"str1041"}, {"str1050"}, {"str1070"}, {"str1090"},
                       {"str9204", "str9205", "str9206"}};
  ASSERT_EQ(std::size(keys), special_kinds.size());
  const Keys k0001{"OBJ_se1_6bac1", "OBJ_se1_6clo1_1", "OBJ_se1_6clo1_2", "OBJ_se1_6moo1"}, k0150{"OBJ_sfp7bac2"},
      k0581{"EXT_se1_6bac1", "EXT_se1_6clo1_1", "EXT_se1_6clo1_2"};
  for (std::size_t k = 0; k < special_kinds.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& row = special_kinds[k];
    Keys got;
    // Rows with fewer keys than the array has room for are padded with empty ones, which are
    // skipped here.
    for (const auto key : row.keys)
      if (!key.empty()) got.push_back(key);
    EXPECT_EQ(got, keys[k]);
    const Keys exempt(row.exempt.begin(), row.exempt.end());
    // Kinds 5, 11 and 13 share one exempt list, kinds 0 and 20 have their own, and the other rows
    // must have an empty one.
    EXPECT_EQ(exempt, k == 0 ? k0001 : (k == 5 || k == 11 || k == 13) ? k0150 : k == 20 ? k0581 : Keys{});
    EXPECT_TRUE(row.set_up && row.step);
    EXPECT_EQ(row.view.has_value(), k == 4 || k == 15 || k == 33);
  }
}

TEST(SpecialKinds, EveryRowSetsItsSceneUp) {
  // Fields left at their defaults are expectations too: no fog, no exempt objects and an unchanged
  // view rectangle. A new kind needs a row here, or the check on seen kinds after the loop fails.
  const struct {
    std::uint8_t kind;
    std::string_view key;
    float slope = 0, offset = 0, low = 0, high = 0;
    std::array<std::uint8_t, 3> colour{};
    std::size_t exempt = 0;
    bool view = false;  // the view rectangle changes
  } rows[] = {
      {0, "str0001", -0.0204f, 408.0f, 0, 255, {0, 0, 0}, 4},
      {1, "str0090", -0.0375f, 262.5f, 0, 255, {0, 30, 20}},
      {2, "str0110", -0.0375f, 262.5f, 0, 255, {0, 30, 20}},
      {3, "str0120"},
      {4, "str0130", 0, 0, 0, 0, {}, 0, true},
      {5, "str0150", -0.033346f, 288.346f, 38.25f, 255, {112, 72, 20}, 1},
      {6, "str0240"}, {7, "str0250"}, {8, "str0300"}, {9, "str0301"}, {10, "str0305"},
      {11, "str0350", -0.033346f, 288.346f, 38.25f, 255, {112, 72, 20}, 1},
      {12, "str0570"},
      {13, "str0610", -0.033346f, 288.346f, 38.25f, 255, {112, 72, 20}, 1},
      {14, "str8000"}, {14, "str9102"},
      {15, "str9104", -0.017f, 280.5f, 76.5f, 255, {30, 30, 30}, 0, true},
      {16, "str9101"}, {16, "str9201"}, {16, "str9301"}, {17, "str7100"}, {18, "str8800"},
      {19, "str0580"},
      {20, "str0581", -0.01275f, 637.5f, 0, 255, {0, 0, 0}, 3},
      {21, "str0710"},
      {22, "str0770", -0.031875f, 255.0f, 127.5f, 255, {0, 80, 140}},
      {23, "str0780", -0.031875f, 255.0f, 127.5f, 255, {0, 80, 140}},
      {24, "str0820"}, {25, "str0821"},
      {26, "str0880", -0.03825f, 255.0f, 102.0f, 255, {90, 20, 120}},
      {26, "str0885", -0.03825f, 255.0f, 102.0f, 255, {90, 20, 120}},
      {27, "str0932", -0.040263f, 263.05f, 102.0f, 255, {10, 20, 25}},
      {28, "str1040"}, {29, "str1041"}, {30, "str1050"}, {31, "str1070"}, {32, "str1090"},
      {33, "str9204", -0.017f, 280.5f, 76.5f, 255, {30, 30, 30}, 0, true},
      {33, "str9205", -0.017f, 280.5f, 76.5f, 255, {30, 30, 30}, 0, true},
      {33, "str9206", -0.017f, 280.5f, 76.5f, 255, {30, 30, 30}, 0, true},
  };
  std::vector<bool> seen(special_kinds.size(), false);
  const SpecialTables tables;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    // Creating a special writes fog, exempt objects and the view rectangle into the scene, so each
    // row gets a fresh one; a shared scene would carry one kind's set-up into the next row.
    auto fx = special_scene(r.key, kExemptNames);
    const auto before = fx.scene.view_rect;
    std::uint64_t random = 1;
    auto s = SceneSpecial::create(name_bytes(r.key), fx.files, fx.scene, tables, random);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, r.kind);
    seen[r.kind] = true;
    // The upper limit tells the fogged rows apart because it is 255 in each of them, while the
    // lower limit is 0 for some, such as str0001.
    const bool fogged = r.high != 0;
    EXPECT_EQ(fx.scene.fog.present, fogged);
    if (fogged) {
      EXPECT_EQ(fx.scene.fog.slope, bits_of(r.slope));
      EXPECT_EQ(fx.scene.fog.offset, bits_of(r.offset));
      EXPECT_EQ(fx.scene.fog.low, bits_of(r.low));
      EXPECT_EQ(fx.scene.fog.high, bits_of(r.high));
      EXPECT_EQ(fx.scene.fog.colour, r.colour);
    }
    // The scene holds the objects of several kinds' exempt lists at once, so this count also shows
    // that a kind picks up its own names only: 4 for str0001, 1 for str0150.
    EXPECT_EQ(fx.scene.fog_exempt.size(), r.exempt);
    EXPECT_EQ(fx.scene.view_rect != before, r.view);
    // Kind 0 alone registers a second model; the next test shows that it is the floor object
    // OBJ_se1_6flo1.
    EXPECT_EQ(fx.scene.second_models.size(), r.kind == 0 ? 1u : 0u);
    // Every kind steps without cues from its first frame.
    (void)s->step(fx.queries(), {}, 0, 100, false, random);
  }
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << "kind " << k << " has no case";
  // The view rectangles written into the scene.
  auto fx = special_scene("str0130", kExemptNames);
  std::uint64_t random = 1;
  ASSERT_TRUE(SceneSpecial::create(name_bytes("str0130"), fx.files, fx.scene, tables, random));
  EXPECT_EQ(fx.scene.view_rect, (std::array<std::uint32_t, 8>{0, bits_of(48), bits_of(512), bits_of(288), bits_of(256),
                                                              bits_of(192), bits_of(0.75f), bits_of(0.75f)}));
  // str0001's exempt objects are those four, found by name.
  auto first = special_scene("str0001", kExemptNames);
  ASSERT_TRUE(SceneSpecial::create(name_bytes("str0001"), first.files, first.scene, tables, random));
  EXPECT_EQ(first.scene.fog_exempt, (std::set<std::size_t>{0, 1, 2, 3}));
}

// The two cases differ only in whether LYR_jm is given a slot. With one, the wash is on at layer
// 2; without one, it stays off and keeps the default layer, although the object itself is still in
// the file.
TEST(SpecialKinds, Str0001WashesAtTheLayerOfItsLayerObject) {
  const struct {
    bool slotted;
    bool wash_on;
    std::int16_t layer;
  } cases[] = {{true, true, 2}, {false, false, kSpecialLayer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slotted);
    test::StreamFileBuilder f("str0001");
    const auto lyr = f.object("LYR_jm"), floor = f.object("OBJ_se1_6flo1");
    f.placed(floor, 0, floor).group(900, {floor});
    if (c.slotted) f.slots({{0, lyr}});
    f.frames(10).mark(0).mark(kEndMark);
    auto qrs = desktop::QrsFile::parse("str0001", f.build());
    ASSERT_TRUE(qrs);
    std::vector<StreamFile> files{StreamFile::make("str0001", *qrs)};
    auto scene = StreamScene::build(files, 0, 0);
    std::uint64_t random = 1;
    auto s = SceneSpecial::create(name_bytes("str0001"), files, scene, {}, random);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->base.wash_on, c.wash_on);
    EXPECT_EQ(s->base.wash_layer, c.layer);
    // The colour is the same in both cases, so set-up fills the wash in even when it is left off.
    // The top byte, 0x58, is the alpha.
    EXPECT_EQ(s->base.wash.colour, 0x58808080u);
    EXPECT_EQ(scene.second_models, (std::set<ObjectRef>{{0, floor}}));
    // The fade-in from black over 30 frames, and the wash drawn only at the found layer.
    const auto draw = s->step({files, &scene}, {}, 0, 10, false, random);
    // The fade is drawn in both cases and comes after the wash in the draw list.
    const std::vector<std::int16_t> layers =
        c.wash_on ? std::vector<std::int16_t>{c.layer, kFadeLayer} : std::vector<std::int16_t>{kFadeLayer};
    EXPECT_EQ(test_special::layers_of(draw), layers);
    EXPECT_EQ(s->base.fade.frame, 1u);
  }
}

// Of ten cues, numbered 1 to 10 by object, only the first eight count, and they are taken from the
// last of those to the first. The marks therefore run 8, 7 and so on down to 1, and cues 9 and 10
// leave nothing.
TEST(SpecialCues, TheFirstEightFromTheLast) {
  auto fx = special_scene("str0150", kExemptNames);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0150"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s);
  std::vector<StreamCue> cues;
  for (std::int32_t i = 1; i <= 10; ++i) cues.push_back({500, i});
  (void)s->step(fx.queries(), cues, 5, 100, false, random);
  std::vector<std::int32_t> objects;
  for (const auto& m : s->value_marks) {
    objects.push_back(m.object);
    EXPECT_EQ(m.value, bits_of(160.0f));
  }
  EXPECT_EQ(objects, (std::vector<std::int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(SpecialCues, BlackToTheEndOnTheLastFrame) {
  const struct {
    std::string_view key;
    // The fade lasts as long as the frames that remain: from frame 40 to 90 that is 50. On the
    // last frame nothing remains, and the kinds part ways: str0770 fades in 1 frame, str0130 in
    // 90.
    std::uint32_t frame, last, frames;
  } cases[] = {{"str0770", 90, 90, 1}, {"str0130", 90, 90, 90}, {"str0770", 40, 90, 50}, {"str0130", 40, 90, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.key, c.frame));
    auto fx = special_scene(c.key, kExemptNames);
    std::uint64_t random = 1;
    auto s = SceneSpecial::create(name_bytes(c.key), fx.files, fx.scene, {}, random);
    ASSERT_TRUE(s);
    const StreamCue cue{899, 0};
    (void)s->step(fx.queries(), {&cue, 1}, c.frame, c.last, false, random);
    EXPECT_TRUE(s->base.fade.active);
    EXPECT_EQ(s->base.fade.frames, c.frames);
    // The target is black with alpha 0x80 in the top byte.
    EXPECT_EQ(s->base.fade.to, 0x80000000u);
  }
}

std::uint32_t wash_alpha(const SceneSpecial& s) { return s.base.wash.colour >> 24; }

TEST(SpecialWash, HoldsFadesAndHides) {
  auto fx = special_scene("str0250", kExemptNames);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0250"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s);
  const StreamCue wash{5, 0}, fade{6, 0};
  // Fade 15 / 0x5555 with hold 0: shown at full strength until the wash fade cue.
  (void)s->step(fx.queries(), {&wash, 1}, 1, 500, false, random);
  // Forty steps are well beyond the 15 fade frames, so a wash that counted down by itself would be
  // gone by now.
  for (int i = 0; i < 40; ++i) (void)s->step(fx.queries(), {}, 2, 500, false, random);
  EXPECT_EQ(s->base.wash.mode, 1);
  EXPECT_EQ(wash_alpha(*s), 0x50u);
  auto draw = s->step(fx.queries(), {&fade, 1}, 3, 500, false, random);
  EXPECT_EQ(s->base.wash.mode, 2);
  // The step that takes the fade cue already spends one of the 15 frames: 14 x 0x5555 is 305830,
  // and shifted right by 12 that gives 74, or 0x4A, down from the held 0x50.
  EXPECT_EQ(wash_alpha(*s), std::uint32_t((14 * 0x5555) >> 12));
  ASSERT_FALSE(draw.empty());
  EXPECT_EQ(draw.front().first, kSpecialLayer);
  // These are the 14 frames left after the cue's own step. The last of them brings the mode to 0,
  // and from then on the step draws nothing.
  for (int i = 0; i < 14; ++i) (void)s->step(fx.queries(), {}, 4, 500, false, random);
  EXPECT_EQ(s->base.wash.mode, 0);
  EXPECT_TRUE(s->step(fx.queries(), {}, 5, 500, false, random).empty());

  // A wash fade after a plain wash hides it at once; its fade frames count on below 0.
  auto plain = special_scene("str0090", kExemptNames);
  auto p = SceneSpecial::create(name_bytes("str0090"), plain.files, plain.scene, {}, random);
  ASSERT_TRUE(p);
  (void)p->step(plain.queries(), {&wash, 1}, 1, 500, false, random);
  EXPECT_EQ(wash_alpha(*p), 0x6Cu);
  (void)p->step(plain.queries(), {&fade, 1}, 2, 500, false, random);
  EXPECT_EQ(wash_alpha(*p), 0u);
  (void)p->step(plain.queries(), {}, 3, 500, false, random);
  // The cue's own step takes the count to -1 and the next one to -2. The mode stays at 2 although
  // the alpha is already 0, so mode and visibility have to be checked separately.
  EXPECT_EQ(p->base.wash.fade_frames, -2);
  EXPECT_EQ(p->base.wash.mode, 2);
}

TEST(SpecialBase, AHeldSceneFreezesTheTimersAndTheNoiseButDraws) {
  auto fx = special_scene("str0110", kExemptNames);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0110"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s);
  // Cues are taken from the last, so the noise restart, written second, runs before the wash.
  const StreamCue cues[] = {{5, 0}, {1, 0}};  // noise restarted, then the held wash
  (void)s->step(fx.queries(), cues, 1, 500, false, random);
  // The hold drops by one in each step that is not held: it is 9 here, still 9 after five held
  // steps, and 8 after the next free one.
  EXPECT_EQ(s->base.wash.hold, 9);
  const auto blocks = s->base.blocks;
  // The random state is saved along with the blocks because jittering the noise draws from it; an
  // unchanged state proves that held steps take no draws at all.
  const std::uint64_t state = random;
  for (int i = 0; i < 5; ++i) {
    const auto draw = s->step(fx.queries(), {}, 2, 500, true, random);
    // Nine entries are the wash and the eight noise blocks: holding the scene stops their motion
    // but not their drawing.
    EXPECT_EQ(test_special::layers_of(draw), (std::vector<std::int16_t>(9, kSpecialLayer)));
  }
  EXPECT_EQ(s->base.wash.hold, 9);
  EXPECT_EQ(random, state);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(s->base.blocks[k].block.first_row, blocks[k].block.first_row);
    EXPECT_EQ(s->base.blocks[k].block.offsets, blocks[k].block.offsets);
  }
  (void)s->step(fx.queries(), {}, 3, 500, false, random);
  EXPECT_EQ(s->base.wash.hold, 8);
  EXPECT_NE(random, state);
}

TEST(SpecialRandom, DrawsInTheirFixedOrder) {
  std::uint64_t state = 1;
  // This pins the first value drawn from state 1, so a change to the generator or to how its state
  // becomes a result shows up here.
  EXPECT_EQ(special_draw(state), 1481765933u);
  // A noise restart takes four draws for each of the eight blocks.
  std::uint64_t random = 7;
  auto base = SpecialBase::make(random);
  // The copy is taken after the base is made, so any draws spent on making it do not enter the
  // count. From here on the two states must advance by the same number of draws.
  std::uint64_t replay = random;
  base.start_noise(random);
  for (int i = 0; i < 32; ++i) (void)lcg64_next(replay);
  EXPECT_EQ(random, replay);
  // A frame jitters every block (a draw a line) and restarts, with four more, each block
  // whose life runs out.
  bool restarted = false;
  for (int frame = 0; frame < 20; ++frame) {
    // The prediction reads the blocks before the step changes them. A restarted block is jittered
    // first, so its old line count decides the number of draws, not the one that the restart gives
    // it.
    std::uint64_t expected = random;
    for (const auto& b : base.blocks) {
      // The line count is limited to 0 to 32: a count of 40 would cost 32 draws and a negative one
      // none.
      for (int j = 0; j < std::clamp<int>(b.block.line_count, 0, 32); ++j) (void)lcg64_next(expected);
      // A life of 1 runs out in this frame and restarts the block; a life of 2 drops to 1 and
      // carries on.
      if (b.life - 1 <= 0) {
        restarted = true;
        for (int j = 0; j < 4; ++j) (void)lcg64_next(expected);
      }
    }
    (void)base.step(false, random);
    ASSERT_EQ(random, expected) << "frame " << frame;
  }
  // Without this, the loop could pass with no block ever running out, and the four extra draws
  // would go untested.
  EXPECT_TRUE(restarted);
}

TEST(SpecialMarks, Str0120TakesTurnsByTwoCursors) {
  auto fx = special_scene("str0120", kExemptNames);
  SpecialTables tables;
  // The eight rows turn by 90, 180 and so on up to 720 degrees about the first axis, so that value
  // tells which row a cursor has reached.
  for (int i = 0; i < 8; ++i) tables.hit_rot_0120a.push_back({bits_of(90.0f * float(i + 1)), 0, bits_of(180.0f)});
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0120"), fx.files, fx.scene, tables, random);
  ASSERT_TRUE(s);
  const StreamCue both[] = {{601, 21}, {610, 20}};  // 610 first, then 601
  (void)s->step(fx.queries(), both, 1, 500, false, random);
  ASSERT_EQ(s->turn_marks.size(), 2u);
  EXPECT_EQ(s->turn_marks[0].object, 20);
  EXPECT_EQ(s->turn_marks[1].object, 21);
  EXPECT_EQ(s->turn_marks[0].rotation, s->turn_marks[1].rotation);  // each cursor's row 0
  EXPECT_EQ(s->turn_marks[0].rotation[0], radians(bits_of(90.0f)));
  EXPECT_EQ(s->turn_marks[0].rotation[2], 0x40490FD9u);  // pi x 180 / 180, truncated twice
  EXPECT_EQ(s->base.wash.hold, 1);  // 610's wash, hold 2, one frame down
  // Cue 612 moves on the cursor whose row 0 is already used: object 30 gets row 1, at 180 degrees,
  // and object 36 gets row 7, at 720. Object 37 finds no row left and gets a zero rotation, while
  // its mark is still made.
  for (std::int32_t i = 0; i < 8; ++i) {
    const StreamCue next{612, 30 + i};
    (void)s->step(fx.queries(), {&next, 1}, 2, 500, false, random);
  }
  EXPECT_EQ(s->turn_marks.back(), (TurnMark{37, {0, 0, 0}}));  // the ninth of the first cursor
  EXPECT_EQ(s->turn_marks[s->turn_marks.size() - 2].rotation[0], radians(bits_of(720.0f)));
  const StreamCue far{12, 0};
  (void)s->step(fx.queries(), {&far, 1}, 3, 500, false, random);
  EXPECT_TRUE(s->far_on);
  EXPECT_EQ(s->far_value, bits_of(500.0f));
}

TEST(SpecialFrames, Str0932IsUnfoggedFromFrame1700) {
  auto fx = special_scene("str0932", kExemptNames);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0932"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s);
  (void)s->step(fx.queries(), {}, 1699, 3000, false, random);
  EXPECT_FALSE(s->flag);
  (void)s->step(fx.queries(), {}, 1700, 3000, false, random);
  EXPECT_TRUE(s->flag);
  // str0570 drops its fade at 1470, having started one at 1455.
  auto f = special_scene("str0570", kExemptNames);
  auto w = SceneSpecial::create(name_bytes("str0570"), f.files, f.scene, {}, random);
  ASSERT_TRUE(w);
  (void)w->step(f.queries(), {}, 1455, 3000, false, random);
  EXPECT_TRUE(w->base.fade.active);
  // The fade starts from white at alpha 0x80.
  EXPECT_EQ(w->base.fade.from, 0x80FFFFFFu);
  (void)w->step(f.queries(), {}, 1470, 3000, false, random);
  EXPECT_FALSE(w->base.fade.active);
}

TEST(SpecialTables, ReadTheStreamGroup) {
  tovel::Stream g{};
  g.hit_rot_0120a = {{1.0f, 2.0f, 3.0f}};
  g.hit_rot_0250 = {0.0f, 45.0f, 0.0f};
  g.rock_scale = {1.0f, 0.5f, 2.0f};
  g.opening_text = {"A\nB", std::nullopt, "C", "D"};
  // A negative chunk number becomes 0, as -4 does here, while 7 is kept as it is.
  g.part_models_1070 = {{-4, 2.0f}, {7, 0.5f}};
  g.part_chunks_1070 = {"box", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  // The captions are the first four texts of records 16 to 19 of stream 31.
  std::vector<qrEvMsgData> records(18);
  // The fifth text is there to be left out: each caption takes four at most.
  records[16].str = std::vector<std::string_view>{"one", "two", "three", "four", "five"};
  g.subtitles.resize(32);
  g.subtitles[31] = records;
  const auto t = SpecialTables::build(g);
  EXPECT_EQ(t.hit_rot_0120a, (std::vector<Rotation>{{bits_of(1.0f), bits_of(2.0f), bits_of(3.0f)}}));
  EXPECT_EQ(t.hit_rot_0250[1], bits_of(45.0f));
  EXPECT_EQ(t.rock_scale[1], bits_of(0.5f));
  EXPECT_EQ(t.opening.texts[0], (Bytes{'A', 0x0A, 'B'}));
  EXPECT_TRUE(t.opening.texts[1].empty());
  ASSERT_EQ(t.str1070.models.size(), 2u);
  EXPECT_EQ(t.str1070.models[0].chunk, 0);
  EXPECT_EQ(t.str1070.models[1].chunk, 7);
  EXPECT_EQ(t.str1070.chunks[0], (Bytes{'b', 'o', 'x'}));
  EXPECT_EQ(t.str1040_texts[0][0], (std::vector<Bytes>{{'o', 'n', 'e'}, {'t', 'w', 'o'}, {'t', 'h', 'r', 'e', 'e'},
                                                       {'f', 'o', 'u', 'r'}}));
  // The first index counts records from 16 and the second picks the list, 0 for the subtitles and
  // 1 for Parody Mode. Missing texts still give four empty entries, so the size is the same with
  // or without data.
  EXPECT_EQ(t.str1040_texts[1][0], std::vector<Bytes>(4));  // record 17 has no texts
  EXPECT_EQ(t.str1040_texts[0][1], std::vector<Bytes>(4));  // no Parody Mode list
  EXPECT_EQ(t.opening_flag, 0);
}

TEST(SpecialQueries, FindByNameAndPositionById) {
  auto fx = special_scene("str0300", kExemptNames);
  const auto q = fx.queries();
  const auto [found, id] = q.find_by_name("OBJ_sfp7bac2");
  EXPECT_TRUE(found);
  EXPECT_EQ(id, fx.ids[4]);
  EXPECT_EQ(q.position(id), (Vec4{bits_of(50.0f), bits_of(100.0f), bits_of(150.0f), ps2f::kOne}));
  // A failed search is told by the flag. An unknown id has no such sign: its position is all zero,
  // where a found object has 1 in the last component.
  EXPECT_FALSE(q.find_by_name("nobody").first);
  EXPECT_EQ(q.position(9999), Vec4{});
}

}  // namespace
}  // namespace tovel::stream
