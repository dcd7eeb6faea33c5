// Marker words, gimmick rows, the glow of a battle character, the party's idle props,
// the cut-scene's node props and the boss fight's fade bytes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "body_fixture.h"
#include "body_recording.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/gimmick.h"
#include "tovel/world/chara/query.h"

namespace tovel::chara {
namespace {

// "EFF_long" has a 24-byte marker chunk with word 0x1234, "EFF_short" only a 20-byte one,
// "EFF_none" none at all.
desktop::QrsFileRef marker_file() {
  test::QrsBuilder q("marks");
  q.object("_");
  // Only the names are made here. "EFF_none" keeps a name without a chunk, so the tests can tell a
  // missing chunk from a missing object.
  const std::int32_t long_id = q.object("EFF_long"), short_id = q.object("EFF_short");
  q.object("EFF_none");
  // Three words make 12 bytes and the chunk header adds 8, which gives the 20-byte chunk. It comes
  // first in the file, so the word of "EFF_long" is found by matching the object id and not by
  // taking the first chunk of this kind.
  q.chunk(0x0E00, test::words({std::uint32_t(short_id), 0, 0}));
  // The fourth word brings the chunk to 24 bytes, and the marker is its upper half: 0x12340000
  // gives 0x1234.
  q.chunk(0x0E00, test::words({std::uint32_t(long_id), 0, 0, 0x12340000u}));
  return desktop::QrsFile::parse("marks", q.build()).value();
}

// Both lookups follow the same rule but report differently: one returns an empty optional, the
// other an error text. That text is "short Eff" for a chunk that is too small, and the object's
// name when the chunk or the object is missing.
TEST(DummyWord, OnlyAChunkLongEnoughHoldsAWord) {
  const auto file = marker_file();
  struct Case {
    const char* name;
    std::string_view object;
    std::optional<std::uint16_t> word;
    std::string error;
  } kCases[] = {
      {"a 24-byte chunk", "EFF_long", 0x1234, ""},
      {"a 20-byte chunk", "EFF_short", std::nullopt, "short Eff"},
      {"no chunk", "EFF_none", std::nullopt, "EFF_none"},
      {"no such object", "EFF_gone", std::nullopt, "EFF_gone"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dummy_chunk_word(*file, c.object), c.word);
    const auto word = dummy_word(*file, c.object);
    if (c.word) EXPECT_EQ(word.value(), *c.word);
    else EXPECT_EQ(word.error(), c.error);
  }
}

// Valid rows run from 0 to the row count less one, so -1 and 16 are both refused for 16 rows. A
// row inside the table with an empty file name gets a different error.
TEST(GimmickRowModel, ARowOutsideTheTableOrWithoutAFileIsNamed) {
  std::vector<qrGimmickTable> rows(16);
  rows[3].e0 = "XMAGCIR.QRS";
  std::string asked;
  const ModelLoader load = [&](std::string_view name) -> std::expected<desktop::QrsFileRef, std::string> {
    asked = name;
    return desktop::QrsFile::empty();
  };
  struct Case {
    const char* name;
    std::int32_t n;
    std::string error;
  } kCases[] = {{"row -1", -1, "gimmick row -1"}, {"the row count", 16, "gimmick row 16"},
                {"row 15 without a file", 15, "gimmick row 15's file"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gimmick_row_model(rows, load, c.n).error(), c.error);
  }
  ASSERT_TRUE(gimmick_row_model(rows, load, 3));
  // The loader is asked for the name in lower case without its extension, so "XMAGCIR.QRS" becomes
  // "xmagcir".
  EXPECT_EQ(asked, "xmagcir");
}

TEST(GlowStep, APulsingGlowRisesByTwelveAndFallsByTwo) {
  // The first call returns 0, then the glow climbs by 12 to 60, falls by 2 to 0 and climbs again.
  // That makes 38 calls on the same `Glow`, which carries the level and direction from one call to
  // the next.
  std::vector<std::int32_t> want = {0, 12, 24, 36, 48, 60};
  for (int v = 58; v >= 0; v -= 2) want.push_back(v);
  want.push_back(12);
  want.push_back(24);
  Glow glow;
  std::vector<std::int32_t> seen;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto [intensity, colour] = glow_step(0, 0, true, glow);
    EXPECT_EQ(colour, 0x7000E0u);
    // The intensity comes back as the bits of a float. The pulse uses whole numbers only, so the
    // cast to an integer loses nothing.
    seen.push_back(static_cast<std::int32_t>(std::bit_cast<float>(intensity)));
  }
  EXPECT_EQ(seen, want);

  struct Case {
    const char* name;
    std::uint16_t kind;
    std::int32_t index;
    bool on;
    std::pair<std::uint32_t, std::uint32_t> want;
  } kCases[] = {
      {"kind 4", 4, 0, true, {test::bits(60.0f), 0xC0C060}},
      {"kind 5", 5, 0, true, {0, 0}},
      {"kind 3", 3, 0, true, {test::bits(60.0f), 0}},
      {"switched off", 0, 0, false, {0, 0}},
      {"index 2", 1, 2, true, {0, 0}},
      {"index 7", 1, 7, true, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case keeps one kind's glow from reaching the next.
    Glow g;
    EXPECT_EQ(glow_step(c.kind, c.index, c.on, g), c.want);
  }
  // A running countdown takes the place of the pulse. The first call goes from 8 to 3 and returns
  // 3.0 with the stored colour. The second would reach -2, so it returns nothing and clears the
  // colour, which ends the timed glow.
  Glow timed{.colour = 0xFF, .step = -5, .countdown = 8};
  EXPECT_EQ(glow_step(0, 0, true, timed), (std::pair<std::uint32_t, std::uint32_t>{test::bits(3.0f), 0xFF}));
  EXPECT_EQ(glow_step(0, 0, true, timed), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  EXPECT_EQ(timed.colour, 0u);
}

// The same fade factor scales the body and the shadow level: halfway, 2.0 becomes 1.0 and 256
// becomes 128. Near mode brings the fade closer, so 4500 is already out of sight there. At 200 the
// result also depends on `shown`: 1 gives the full scale, while 0 gives a reduced one and returns
// 1.
TEST(CharaDrawState, TheDistanceToTheEyeScalesTheBodyAndItsShadow) {
  struct Case {
    const char* name;
    float distance;
    bool near_mode;
    std::optional<std::uint8_t> shown;
    float scale;
    std::uint16_t level;
    std::uint8_t shown_after;
    bool visible;
  } kCases[] = {
      {"within the far limit", 1000.0f, false, std::nullopt, 2.0f, 256, 0, true},
      {"halfway through the fade", 7300.0f, false, 0, 1.0f, 128, 0, true},
      {"past the fade", 7700.0f, false, 0, 0.0f, 0, 0, false},
      {"past the near fade", 4500.0f, true, 0, 0.0f, 0, 0, false},
      {"close to the eye, already faded in", 200.0f, false, 1, 2.0f, 256, 0, true},
      // The shadow keeps the full scale while the close fade holds the body.
      {"close to the eye", 200.0f, false, 0, -1.0f, 256, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CharaDrawInput in;
    in.kind = 4;
    // The eye is at the origin and the point on the x axis, so the x value is the distance.
    in.point = {test::bits(c.distance), 0, 0, ps2f::kOne};
    in.view_position = {0, 0, 0, ps2f::kOne};
    in.eye = in.view_position;
    in.box = {0, 0, test::bits(48000.0f), test::bits(48000.0f)};
    in.near_mode = c.near_mode;
    in.level_radius = in.radius = test::bits(100.0f);
    in.scale = test::bits(2.0f);
    in.flags = 0x40001;
    in.shown = c.shown;
    Glow glow;
    const CharaDrawState s = chara_draw_state(in, glow);
    EXPECT_EQ(s.glow, test::bits(60.0f));
    EXPECT_EQ(s.glow_colour, 0xC0C060u);
    EXPECT_EQ(s.shadow_level, c.level);
    // A negative scale in the table marks the case whose exact value is left open; it only has to
    // lie strictly between 0 and the full 2.0.
    if (c.scale >= 0) {
      EXPECT_EQ(s.scale, test::bits(c.scale));
    } else {
      // The close fade shrinks the body between 1.25 and 0.8 times its radius.
      EXPECT_TRUE(ps2f::lt(0, s.scale) && ps2f::lt(s.scale, test::bits(2.0f)));
    }
    EXPECT_EQ(s.shown, c.shown_after);
    EXPECT_EQ(s.visible, c.visible);
    EXPECT_EQ(s.shadow, c.visible ? test::bits(300.0f) : 0u);
    // Of the input flags 0x40001 only 0x40000 comes back, and only for a visible character. The
    // glow checked above does not depend on visibility.
    EXPECT_EQ(s.flag, c.visible ? 0x40000u : 0u);
  }
}

// Class 17 is the last with an idle clip. The test file holds only the clip of class 0, so the
// three members cover a class that gets its prop, a class past the table and a class whose clip is
// not in its file. The last two are skipped without an error.
TEST(IdleProps, AClassPastTheTableGetsNoIdleProp) {
  EXPECT_EQ(idle_clip(17), "ANM_cwm2nut2");
  EXPECT_FALSE(idle_clip(18));
  test::QrsBuilder q("member");
  q.object("_");
  const std::int32_t trall = q.object("CMP_trall");
  test::object_chunk(q, trall, 0, test::square_model(q, "MSH_trall"));
  test::AnimBuilder a(q.object("ANM_ctu1nut2"), 4);
  test::at(a, trall, {0, 0, 0});
  q.anim(a);
  const auto file = desktop::QrsFile::parse("member", q.build()).value();
  const std::vector<MemberFile> members = {{file, 0}, {file, 18}, {file, 1}};
  const std::vector<IdleProp> props = idle_props(members);
  ASSERT_EQ(props.size(), 1u) << "class 18 is past the table, class 1's clip is not in the file";
  EXPECT_EQ(props[0].pose.speed, 256u);
  EXPECT_EQ(props[0].pose.clip, *file->find("ANM_ctu1nut2"));
}

TEST(NodeProps, TwoPropsAreDrawnAtTheFirstTwoNodes) {
  std::vector<PosedProp> props(2);
  std::vector<std::string> asked;
  std::vector<ps2f::Mat4> drawn;
  spc_dummy_nodes(
      props,
      [&](std::string_view node) -> std::optional<ps2f::Mat4> {
        asked.emplace_back(node);
        // Each lookup returns a matrix whose x is the number of the call, so x = 2 on the second
        // draw proves that the second prop got the second node.
        return ps2f::Mat4::from_translation({test::bits(float(asked.size())), 0, 0, ps2f::kOne});
      },
      [&](const PosedProp&, const ps2f::Mat4& m) { drawn.push_back(m); });
  EXPECT_EQ(asked, (std::vector<std::string>{"OBJ_dmy_spc0", "OBJ_dmy_spc1"}));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1][3].x, test::bits(2.0f));
}

// Row 15's file: the circle's prop, its "MAT_clut" material and the palette "CLT_xmagcir",
// and its effect marker with word 0x0042 unless left out.
desktop::QrsFileRef circle_file(bool with_effect) {
  test::QrsBuilder q("xmagcir");
  q.object("_");
  const std::int32_t circle = q.object("CMP_xmagcir0");
  test::object_chunk(q, circle, 0, test::square_model(q, "MSH_xmagcir"));
  const std::int32_t material = q.object("MAT_clut");
  q.object("CLT_xmagcir");
  q.chunk(0x0200, test::words({std::uint32_t(material), 0, 0, 0}));
  // The effect's name is made in either case and only its chunk is optional, so leaving it out
  // tests a missing marker and not a missing object.
  const std::int32_t effect = q.object("EFF_xmagpat1");
  if (with_effect) q.chunk(0x0E00, test::words({std::uint32_t(effect), 0, 0, 0x00420000u}));
  return desktop::QrsFile::parse("xmagcir", q.build()).value();
}

// Row 15 needs a table of at least 16 rows, a file name and an effect marker in that file. Each of
// the first three cases takes one of these away and expects an error that names it. The marker
// word is the upper half of 0x00420000, hence 0x42.
TEST(MagicCircle, RowFifteensFileGivesTheCircleAndItsEffectWord) {
  struct Case {
    const char* name;
    std::size_t rows;
    bool file, effect;
    std::string error;
  } kCases[] = {{"a short table", 15, true, true, "gimmick row 15"},
                {"row 15 without a file", 16, false, true, "gimmick row 15's file"},
                {"no effect marker", 16, true, false, "EFF_xmagpat1"},
                {"the whole circle", 16, true, true, ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<qrGimmickTable> rows(c.rows);
    // The short table has no row 15 to write to, so the size is checked before the name is set.
    if (c.file && c.rows > 15) rows[15].e0 = "XMAGCIR.QRS";
    const auto file = circle_file(c.effect);
    const ModelLoader load = [&](std::string_view) -> std::expected<desktop::QrsFileRef, std::string> { return file; };
    const auto circle = magic_circle_prop(rows, load);
    if (!c.error.empty()) {
      ASSERT_FALSE(circle);
      EXPECT_EQ(circle.error(), c.error);
      continue;
    }
    ASSERT_TRUE(circle) << circle.error();
    EXPECT_EQ(circle->effect, 0x42u);
    EXPECT_EQ(circle->body.prop.file, file);
    EXPECT_TRUE(circle->body.palettes.empty());
  }
}

// Both ways of building the prop must bind the palette alike. An empty palette name binds nothing
// and is no error; a name that the file lacks fails with that name.
TEST(MagicCircle, TheRowsPaletteGoesOnTheClutMaterialWhenTheRowNamesOne) {
  const auto file = circle_file(true);
  const ModelLoader load = [&](std::string_view) -> std::expected<desktop::QrsFileRef, std::string> { return file; };
  struct Case {
    const char* name;
    std::string_view palette;
    std::vector<std::string> bound;
    std::string error;
  } kCases[] = {{"no palette named", "", {}, ""},
                {"the file's palette", "CLT_xmagcir", {"CLT_xmagcir"}, ""},
                {"a palette the file lacks", "CLT_gone", {}, "CLT_gone"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<qrGimmickTable> rows(16);
    rows[15].e0 = "XMAGCIR.QRS";
    rows[15].entry.clut = c.palette;
    for (const bool gimmick : {false, true}) {
      SCOPED_TRACE(gimmick ? "gimmick prop" : "magic circle");
      std::expected<FoeBody, std::string> body;
      if (gimmick) {
        // The two calls return different prop types, so each result is reduced to its body or its
        // error and the checks below can be shared.
        auto made = gimmick_prop(rows, load, 15, "CMP_xmagcir0");
        body = made ? std::expected<FoeBody, std::string>(made->body) : std::unexpected(made.error());
      } else {
        auto made = magic_circle_prop(rows, load);
        body = made ? std::expected<FoeBody, std::string>(made->body) : std::unexpected(made.error());
      }
      if (!c.error.empty()) {
        ASSERT_FALSE(body);
        EXPECT_EQ(body.error(), c.error);
        continue;
      }
      ASSERT_TRUE(body) << body.error();
      std::vector<std::string> bound;
      for (const PaletteBinding& p : body->palettes) {
        EXPECT_EQ(p.material, "MAT_clut");
        // A binding holds file indices as well as names, and both indices must agree with a lookup
        // in the same file.
        EXPECT_EQ(p.material_index, std::uint32_t(*file->object_index("MAT_clut")));
        EXPECT_EQ(p.palette_index, std::uint32_t(*file->object_index(p.palette)));
        bound.push_back(p.palette);
      }
      EXPECT_EQ(bound, c.bound);
    }
  }
}

// The first placement word is `e2` as float bits and the last is `e5` as a plain integer, so the
// four words must not all be read as floats. The file has no effect marker here, which a gimmick
// prop, unlike the magic circle, does without.
TEST(GimmickProp, KeepsItsRowAndPlacementOrNamesWhatIsMissing) {
  std::vector<qrGimmickTable> rows(4);
  rows[2].e0 = "XMAGCIR.QRS";
  rows[2].e2 = 1.5f;
  rows[2].e5 = 9;
  const auto file = circle_file(false);
  const ModelLoader load = [&](std::string_view) -> std::expected<desktop::QrsFileRef, std::string> { return file; };
  const auto prop = gimmick_prop(rows, load, 2, "CMP_xmagcir0");
  ASSERT_TRUE(prop) << prop.error();
  EXPECT_EQ(prop->row, 2);
  EXPECT_EQ(prop->placement, (std::array<std::uint32_t, 4>{test::bits(1.5f), 0, 0, 9}));
  EXPECT_EQ(gimmick_prop(rows, load, 4, "CMP_xmagcir0").error(), "gimmick row 4");
  EXPECT_FALSE(gimmick_prop(rows, load, 2, "CMP_gone"));
}

// The percents count how much is taken away: 0 gives alpha 255 and 100 gives alpha 0. From 1000 to
// 3000 the slope is -255 / 2000 = -0.1275 and the offset 382.5, so at 2000 the alpha is 382.5 -
// 255 = 127.5. A fade that is switched off gives the default line.
TEST(FadedProp, TheAlphaFollowsTheLineThroughTheNearAndFarPercents) {
  EXPECT_EQ(fade_line({}), FadeLine{});
  const FadeLine line = fade_line({true, 1000.0f, 3000.0f, 0.0f, 100.0f});
  EXPECT_EQ(line.mode, 2);
  EXPECT_FLOAT_EQ(line.near_alpha, 255.0f);
  EXPECT_FLOAT_EQ(line.far_alpha, 0.0f);
  // The line meets both ends.
  EXPECT_FLOAT_EQ(line.offset + 1000.0f * line.slope, 255.0f);
  // Rounding can leave a small remainder where the result should be 0. A comparison in float steps
  // is far too strict there, so a fixed tolerance is used.
  EXPECT_NEAR(line.offset + 3000.0f * line.slope, 0.0f, 1e-4f);
  EXPECT_NEAR(line.offset + 2000.0f * line.slope, 127.5f, 1e-3f);
}

TEST(FadedProp, EveryPartIsDrawnOnLayerTwentyWithTheFadeAsItsTint) {
  const test::Figure fig = test::figure();
  const Prop prop = prop_by_object_name(fig.file, "CMP_trall").value();
  const Pose pose = Pose::make(*fig.file, "ANM_pose").value();
  const ps2f::Vec4 at{test::bits(10.0f), test::bits(20.0f), 0, ps2f::kOne};
  struct Case {
    const char* name;
    DistanceFade fade;
    std::uint8_t kind;
  } kCases[] = {{"without a fade", {}, 0}, {"with a fade", {true, 1000.0f, 3000.0f, 20.0f, 80.0f}, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::RecordingTarget target;
    const FadeLine line =
        draw_faded_prop(target, prop, pose, ps2f::Mat4::identity(), at, {}, test::bits(0.5f), c.fade);
    EXPECT_EQ(line, fade_line(c.fade));
    ASSERT_EQ(target.parts.size(), 2u);
    for (const test::DrawnPart& part : target.parts) {
      EXPECT_EQ(part.layer, 20);
      // The fade is not multiplied into the alpha: each part keeps 0.5, and the line travels
      // beside it as the tint.
      EXPECT_EQ(part.alpha, test::bits(0.5f));
      EXPECT_EQ(part.tint, c.kind);
      EXPECT_EQ(part.tints, fade_tint(line));
    }
    EXPECT_EQ(target.parts[0].matrix[3].x, test::bits(110.0f));
    if (c.kind == 2) {
      // Near 20 percent leaves 255 x 0.8 = 204, and far 80 percent leaves 255 x 0.2 = 51.
      EXPECT_FLOAT_EQ(target.parts[0].tints.near, 204.0f);
      EXPECT_FLOAT_EQ(target.parts[0].tints.far, 51.0f);
      EXPECT_FLOAT_EQ(target.parts[0].tints.slope, line.slope);
      EXPECT_FLOAT_EQ(target.parts[0].tints.intercept, line.offset);
      EXPECT_EQ(target.parts[0].tints.colour, (std::array<std::uint8_t, 3>{}));
    }
  }
}

// Nothing is drawn outside mode 1 or without B, even if A is there. Without A, B is still drawn.
// With both, B comes first, and both use the same fixed matrix.
TEST(SceneProps, OnlyModeOneWithItsSecondPropDrawsBThenA) {
  const ps2f::Mat4 m = scene_props_matrix();
  EXPECT_EQ(m[3].y, test::bits(-900.0f));
  EXPECT_EQ(m[3].z, test::bits(130.0f));
  struct Case {
    const char* name;
    std::int32_t mode;
    bool a, b;
    std::vector<int> want;
  } kCases[] = {{"mode 1", 1, true, true, {2, 1}}, {"mode 3", 3, true, true, {}},
                {"without B", 1, true, false, {}}, {"without A", 1, false, true, {2}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SceneProps props;
    props.mode = c.mode;
    if (c.a) props.a = PosedProp{};
    if (c.b) props.b = PosedProp{};
    std::vector<int> drawn;
    draw_scene_props(props, [&](const PosedProp& p, const ps2f::Mat4& at) {
      // The prop is recognised by its address, which works because the callback receives a
      // reference into `props` and not a copy. Testing `props.b` first avoids reading an empty
      // optional.
      drawn.push_back(props.b && &p == &*props.b ? 2 : 1);
      EXPECT_EQ(at, m);
    });
    EXPECT_EQ(drawn, c.want);
  }
}

// The alpha is 255 x (1 - percent / 100), cut to a whole number and held within 0 to 255: 50 gives
// 127.5 and so 127, 150 would be negative and gives 0, -100 would be 510 and gives 255. The first
// byte is 1 when there is a fade. At exactly 0 percent all three bytes are 0, the tint included.
TEST(FadeBytes, APercentBecomesAnAlphaBesideTheTint) {
  struct Case {
    float percent;
    std::array<std::uint8_t, 3> want;
  } kCases[] = {{50.0f, {1, 127, 7}}, {150.0f, {1, 0, 7}}, {0.0f, {0, 0, 0}}, {-100.0f, {1, 255, 7}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(fade_bytes(test::bits(c.percent), 7), c.want);
  }
}

}  // namespace
}  // namespace tovel::chara
