// Marker words, gimmick rows, the glow of a battle character, the party's idle props,
// the cut-scene's node props and the boss fight's fade bytes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "body_fixture.h"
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
  const std::int32_t long_id = q.object("EFF_long"), short_id = q.object("EFF_short");
  q.object("EFF_none");
  q.chunk(0x0E00, test::words({std::uint32_t(short_id), 0, 0}));
  q.chunk(0x0E00, test::words({std::uint32_t(long_id), 0, 0, 0x12340000u}));
  return desktop::QrsFile::parse("marks", q.build()).value();
}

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
  EXPECT_EQ(asked, "xmagcir");
}

TEST(GlowStep, APulsingGlowRisesByTwelveAndFallsByTwo) {
  std::vector<std::int32_t> want = {0, 12, 24, 36, 48, 60};
  for (int v = 58; v >= 0; v -= 2) want.push_back(v);
  want.push_back(12);
  want.push_back(24);
  Glow glow;
  std::vector<std::int32_t> seen;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto [intensity, colour] = glow_step(0, 0, true, glow);
    EXPECT_EQ(colour, 0x7000E0u);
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
    Glow g;
    EXPECT_EQ(glow_step(c.kind, c.index, c.on, g), c.want);
  }
  Glow timed{.colour = 0xFF, .step = -5, .countdown = 8};
  EXPECT_EQ(glow_step(0, 0, true, timed), (std::pair<std::uint32_t, std::uint32_t>{test::bits(3.0f), 0xFF}));
  EXPECT_EQ(glow_step(0, 0, true, timed), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  EXPECT_EQ(timed.colour, 0u);
}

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
    if (c.scale >= 0) {
      EXPECT_EQ(s.scale, test::bits(c.scale));
    } else {
      // The close fade shrinks the body between 1.25 and 0.8 times its radius.
      EXPECT_TRUE(ps2f::lt(0, s.scale) && ps2f::lt(s.scale, test::bits(2.0f)));
    }
    EXPECT_EQ(s.shown, c.shown_after);
    EXPECT_EQ(s.visible, c.visible);
    EXPECT_EQ(s.shadow, c.visible ? test::bits(300.0f) : 0u);
    EXPECT_EQ(s.flag, c.visible ? 0x40000u : 0u);
  }
}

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
        return ps2f::Mat4::from_translation({test::bits(float(asked.size())), 0, 0, ps2f::kOne});
      },
      [&](const PosedProp&, const ps2f::Mat4& m) { drawn.push_back(m); });
  EXPECT_EQ(asked, (std::vector<std::string>{"OBJ_dmy_spc0", "OBJ_dmy_spc1"}));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1][3].x, test::bits(2.0f));
}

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
