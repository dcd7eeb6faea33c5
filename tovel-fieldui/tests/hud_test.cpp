// The field HUD: the focus panel's gauges and numbers, the marker's restart, the target
// ban, the member panels' shake and tint through their seam, the gauges over characters,
// the notice banner's timings and colours, the bracelet gauge and the new-mail sign.
#include "tovel/fieldui/hud.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "record_dump.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace hud_tests {

// Where a record stands, its size, cell and alpha: the lines these tables compare.
std::string brief(const SprRecord& r) {
  return fmt::format("{}@{},{} {}x{} a{}", r.text ? "text" : fmt::format("c{}", r.cell), r.x, r.y, r.width, r.height,
                     r.alpha);
}
std::vector<std::string> briefs(const SprList& l) {
  std::vector<std::string> out;
  for (const SprRecord& r : l.records) out.push_back(brief(r));
  return out;
}

// Holds what one HUD pass needs: state, save, pad and input. The state lives on between passes, so
// a test can follow levels and countdowns over several frames.
struct Hud {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();

  Hud() {
    // Six rows of the bracelet's colours, each row's channels its own number.
    state->personal.gauge_colours.clear();
    for (std::int32_t r = 0; r < 6; ++r) {
      std::array<std::int32_t, 12> row{};
      // The twelve values form four colours of three equal channels, offset by 0, 100, 200 and 50.
      // Row 3 thus holds 30, 130, 230 and 80, and the highest value, 250 in row 5, still fits a
      // byte.
      for (std::size_t i = 0; i < 12; ++i) row[i] = 10 * r + std::int32_t(i / 3) * 100 % 250;
      state->personal.gauge_colours.push_back(row);
    }
  }
  // Builds the frame from the input as it stands, so set the input first and call this again after
  // changing it. The counter is the frame number that pulses and colour cycles are drawn from.
  FieldUiFrame frame(std::int32_t counter = 0) {
    FieldUiFrame f = FieldUiFrame::build(input);
    state->fill_context(f, pad, context, counter);
    f.subject = input.subject;
    f.previous_subject = input.previous_subject;
    return f;
  }
  SprList& layer(std::size_t n) { return state->ctrl.layers.plain[n]; }
  // Drawing appends to the layers, so a test that runs several passes must empty them in between
  // or its record counts add up. Levels and countdowns are left alone.
  void clear() {
    for (SprList& l : state->ctrl.layers.plain) l.records.clear();
  }
};

// SP is fixed at 5 of 50 and the place on screen at (200, 150), which the marker positions below
// are measured from.
CharaView focus_of(std::uint32_t condition, std::uint16_t hp, std::uint16_t max_hp) {
  CharaView v;
  v.name = {'R', 'o', 'k'};
  v.reference = 0x3000005;
  v.condition = condition;
  v.hp = hp, v.max_hp = max_hp, v.sp = 5, v.max_sp = 50;
  v.screen = 1, v.screen_x = 200, v.screen_y = 150;
  return v;
}

// The gauge is 56 wide and its fill is cut to whole pixels: 12345 of 20000 gives 34.6, so 34 are
// filled and the other 22 start at 85 + 34 = 119. An empty gauge still has a fill record of width
// 0, but a full one has no rest. The digits' start moves left by 10 for each digit the maximum
// gains, from 75 for two to 55 for four, where it stays because the text holds at most four digits
// a side.
TEST(FieldHud, TheFocusGaugeFillsAndNumbersItsValues) {
  struct Case {
    const char* name;
    std::uint16_t hp, max_hp;
    std::vector<std::string> gauge;  // layer 0 after the name plate: frame, fill, rest
    std::string digits;
    float digits_x;
  } kCases[] = {
      {"HP 0 of 100", 0, 100, {"c0@59,120 84x16 a128", "c0@85,124 0x8 a128", "c0@85,124 56x8 a128"}, "  0/100", 65},
      {"HP 100 of 100", 100, 100, {"c0@59,120 84x16 a128", "c0@85,124 56x8 a128"}, "100/100", 65},
      {"a maximum of 0 divides by 1", 0, 0, {"c0@59,120 84x16 a128", "c0@85,124 0x8 a128", "c0@85,124 56x8 a128"},
       " 0/ 0", 75},
      {"999 gives three digits", 999, 999, {"c0@59,120 84x16 a128", "c0@85,124 56x8 a128"}, "999/999", 65},
      {"1000 gives four", 500, 1000, {"c0@59,120 84x16 a128", "c0@85,124 28x8 a128", "c0@113,124 28x8 a128"},
       " 500/1000", 55},
      // Digit 5 is past the five-glyph table and shows as '0'.
      {"five digits go through the glyph table", 12345, 20000,
       {"c0@59,120 84x16 a128", "c0@85,124 34x8 a128", "c0@119,124 22x8 a128"}, "9990/9999", 55},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Hud h;
    h.state->ctrl.hud.focus_level = 104;  // opens to 128 this pass
    CharaView focus = focus_of(0x20, c.hp, c.max_hp);
    h.input.subject = focus;
    FieldUiFrame f = h.frame();
    draw_focus_hud(*h.state, f, focus);
    EXPECT_EQ(h.state->ctrl.hud.focus_level, 128);
    const auto l0 = briefs(h.layer(0));
    // Stops the test if the layer is too short, since the iterator taken back from the end would
    // then lie before the beginning.
    ASSERT_GE(l0.size(), c.gauge.size());
    EXPECT_EQ(std::vector<std::string>(l0.end() - std::ptrdiff_t(c.gauge.size()), l0.end()), c.gauge);
    ASSERT_EQ(h.layer(10).records.size(), 1u);
    const SprRecord& digits = h.layer(10).records[0];
    EXPECT_EQ(std::string(digits.text->begin(), digits.text->end()), c.digits);
    EXPECT_EQ(digits.x, c.digits_x);
    EXPECT_EQ(digits.y, 132.0f);
  }
}

TEST(FieldHud, ANewFocusRestartsTheMarkerBitForBit) {
  Hud h;
  CharaView focus = focus_of(0x1, 10, 10);
  h.input.subject = focus;
  // The centre mark's width, 32 x k: k = 90/16 shrinking by 10/16 a pass, then 1 at t = 8.
  const float widths[] = {180, 160, 140, 120, 100, 80, 60, 40, 32};
  const std::int32_t alphas[] = {0, 16, 32, 48, 64, 80, 96, 112, 128};
  for (std::int32_t t = 0; t < 9; ++t) {
    SCOPED_TRACE(t);
    // Without this the second pass would find ten marker records instead of five.
    h.clear();
    FieldUiFrame f = h.frame(t);
    draw_focus_hud(*h.state, f, focus);
    const auto& records = h.layer(4).records;
    ASSERT_EQ(records.size(), 5u);
    // The corners close in by one pixel a pass: the left one from x = 155 rightwards, the right
    // one from 231 leftwards. With a width of 14 both outer edges start 45 from the focus at x =
    // 200.
    const float ft = float(t);
    EXPECT_EQ(brief(records[0]), brief({.x = 155 + ft, .y = 103 + ft, .width = 14, .height = 16,
                                        .alpha = std::uint8_t(alphas[t]), .cell = 3}));
    EXPECT_EQ(records[3].x, 231 - ft);
    EXPECT_EQ(records[4].width, widths[t]);
    // Half the width back keeps the shrinking mark centred; the rotation is a quarter of pi, 45
    // degrees.
    EXPECT_EQ(records[4].extra_x, -widths[t] / 2);
    EXPECT_EQ(records[4].rotation, 0.7853982f);
    EXPECT_EQ(h.state->ctrl.hud.marker_restart, 1);
  }
}

// The ban takes the level from 128 to 0 in a single pass and clears the highlights, with nothing
// drawn. Losing the subject is gentler: 100 falls to 72 and the panel goes on closing over later
// passes.
TEST(FieldHud, TheTargetBanHidesThePanelAtOnce) {
  Hud h;
  CharaView focus = focus_of(0x1, 10, 10);
  h.input.subject = focus;
  h.state->ctrl.hud.focus_level = 128;
  h.state->ctrl.hud.highlights[3] = 7;
  h.state->ctrl.target_ban = 1;
  FieldUiFrame f = h.frame();
  draw_focus_hud(*h.state, f, focus);
  EXPECT_EQ(h.state->ctrl.hud.focus_level, 0);
  EXPECT_EQ(h.state->ctrl.hud.highlights[3], 0);
  EXPECT_TRUE(h.layer(0).records.empty());
  EXPECT_TRUE(h.layer(4).records.empty());
  // Without the ban a focus that is no subject closes by 28.
  h.state->ctrl.target_ban = 0;
  h.state->ctrl.hud.focus_level = 100;
  h.input.subject.reset();
  FieldUiFrame g = h.frame();
  draw_focus_hud(*h.state, g, focus);
  EXPECT_EQ(h.state->ctrl.hud.focus_level, 72);
}

// What the member panel seam was asked for.
struct PanelCall {
  std::int32_t index;
  std::uint32_t tint;
  float x, y;
  std::uint32_t flash;
  std::int32_t alpha;
};
// The seam's function has no object of its own to write to, so the calls collect in one static
// vector. It outlives a case, so clear it before each draw.
std::vector<PanelCall>& panel_calls() {
  static std::vector<PanelCall> calls;
  return calls;
}
// Stands in for the panel drawing and only notes its arguments. Alpha comes before the index here
// but last in PanelCall, so keep the order of the braces in step with the struct.
void record_panel(FieldUiState&, const FieldUiFrame&, std::int32_t alpha, std::int32_t index, const CharaView&,
                  std::uint32_t tint, float x, float y, std::uint32_t flash) {
  panel_calls().push_back({index, tint, x, y, flash, alpha});
}

// The panel rests at y = 352. The countdown falls by one before it is used: odd values lift the
// panel and even ones lower it, by at most 16, so 5 gives 347, 4 gives 356 and 17 gives 336. Below
// a fifth of its HP the tint climbs from 0x101080 by 0x80800 a frame; 14 steps add 0x707000 and
// reach 0x808080, the neutral colour's low bytes, before the 28-frame cycle turns back.
TEST(FieldHud, MemberPanelsShakeAndPulseThroughTheirSeam) {
  struct Case {
    const char* name;
    std::uint8_t shake;  // before the pass counts it down
    std::uint16_t hp, max_hp;
    std::int32_t counter;
    float y;
    std::uint32_t tint;
    bool sound;
  } kCases[] = {
      {"a countdown of 5", 6, 50, 50, 1, 347, 0x80808080, false},
      {"a countdown of 4", 5, 50, 50, 1, 356, 0x80808080, false},
      {"a countdown of 17 moves by 16 only", 18, 50, 50, 1, 336, 0x80808080, false},
      {"a countdown of 16", 17, 50, 50, 1, 368, 0x80808080, false},
      {"20 % is neutral", 0, 20, 100, 0, 352, 0x80808080, false},
      {"19 % pulses and rings on a multiple of 28", 0, 19, 100, 56, 352, 0x101080, true},
      {"19 % at the pulse's peak", 0, 19, 100, 14, 352, 0x101080 + 14 * 0x80800, false},
      {"a maximum of 0 pulses", 0, 0, 0, 3, 352, 0x101080 + 3 * 0x80800, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Hud h;
    h.state->ctrl.hud.panel_member = record_panel;
    h.state->ctrl.levels.panel = 128;
    h.state->ctrl.allow_state = 2;
    h.state->ctrl.panel_shake[0] = c.shake;
    h.state->ctrl.panel_flash[0] = 3;  // 2 at drawing: the flash table's entry 2
    // The HP has to be set before the member is copied to place 2, so that both are low and the
    // sound could ring twice.
    h.input.party[0]->hp = c.hp, h.input.party[0]->max_hp = c.max_hp;
    h.input.party[2] = h.input.party[0];  // a second low member rings no second time
    FieldUiFrame f = h.frame(c.counter);
    panel_calls().clear();
    draw_member_hud(*h.state, f);
    // Two calls for places 0 and 2 show that the empty place between them is skipped; the check
    // also guards the indexing below.
    ASSERT_EQ(panel_calls().size(), 2u);
    EXPECT_EQ(panel_calls()[0].y, c.y);
    EXPECT_EQ(panel_calls()[0].tint, c.tint);
    EXPECT_EQ(panel_calls()[0].flash, h.state->personal.panel_flash[2]);
    EXPECT_EQ(panel_calls()[1].x, 340.0f);
    EXPECT_EQ(panel_calls()[1].flash, 0u);
    std::size_t sounds = 0;
    for (const FieldUiEvent& e : h.state->events) sounds += e.kind == event_kind::kSound && e.a == 95;
    EXPECT_EQ(sounds, c.sound ? 1u : 0u);
  }
}

// The level rises by 24 from -48 to -24, which is still not above zero, so the seam is not called.
// The shake still falls from 3 to 2, as the countdowns do not depend on the panel being visible.
TEST(FieldHud, AMemberLevelOf0DrawsNoPanelButTheCountdownsRun) {
  Hud h;
  h.state->ctrl.hud.panel_member = record_panel;
  h.state->ctrl.levels.panel = -48;
  h.state->ctrl.allow_state = 1;
  h.state->ctrl.panel_shake[0] = 3;
  FieldUiFrame f = h.frame();
  panel_calls().clear();
  draw_member_hud(*h.state, f);
  EXPECT_TRUE(panel_calls().empty());
  EXPECT_EQ(h.state->ctrl.levels.panel, -24);
  EXPECT_EQ(h.state->ctrl.allow_state, 1);  // the update side's word is its own
  EXPECT_EQ(h.state->ctrl.panel_shake[0], 2);
}

// The mark's alpha runs in a straight line from 128 at distance 400 to 16 at 2200 and is held at
// those ends: 1300 is halfway, so 72. The gauge has four fifths of it, cut to a whole number: 102,
// 57 and 12.
TEST(FieldHud, GaugesOverCharactersFadeWithDistance) {
  struct Case {
    float distance;
    std::uint8_t gauge_alpha, mark_alpha;
  } kCases[] = {{399, 102, 128}, {400, 102, 128}, {1300, 57, 72}, {2199, 12, 16}, {2200, 12, 16}, {9000, 12, 16}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.distance);
    Hud h;
    CharaView foe;
    foe.kind_mask = 0x20;
    foe.kind_number = 1;
    foe.distance = c.distance;
    foe.hp = 30, foe.max_hp = 60;
    foe.screen_x = 10, foe.screen_y = 500;
    foe.drain_ready = 100;
    h.input.characters = {foe};
    FieldUiFrame f = h.frame();
    draw_member_hud(*h.state, f);
    // 30 of 60 HP splits the 50-wide gauge into 25 filled from x = 6 and 25 empty from x = 31.
    EXPECT_EQ(briefs(h.layer(3)), (std::vector<std::string>{fmt::format("c0@6,436 25x6 a{}", c.gauge_alpha),
                                                             fmt::format("c0@31,436 25x6 a{}", c.gauge_alpha)}));
    // The mark is 96 wide and centred on the character's x of 10, which puts its left edge at -38.
    EXPECT_EQ(briefs(h.layer(18)), (std::vector<std::string>{fmt::format("c0@-38,444 96x32 a{}", c.mark_alpha)}));
  }
}

// Nothing is drawn at 15 or below. Alpha is (countdown - 15) * 96 / 10 up to 25, so 16 gives 9,
// then 96 until 45, then (60 - countdown) * 96 / 15, so 46 gives 89 and 50 gives 64. At 60 it is
// 0, yet both records are still made, shifted 194.68 to the left of their resting place at x =
// 256.
TEST(FieldHud, TheNoticeBannerFollowsItsCountdown) {
  struct Case {
    std::int32_t countdown;
    std::int32_t encounter;
    std::int32_t alpha;  // -1: nothing drawn
    float slide;
  } kCases[] = {{15, 1, -1, 0}, {-3, 1, -1, 0}, {16, 1, 9, 0}, {25, 1, 96, 0}, {45, 1, 96, 0},
                {46, 1, 89, 0.68f}, {50, 2, 64, 6.97f}, {60, 2, 0, 194.68f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.countdown);
    Hud h;
    h.input.encounter = c.encounter;
    h.input.encounter_countdown = c.countdown;
    FieldUiFrame f = h.frame();
    draw_member_hud(*h.state, f);
    const auto& records = h.layer(3).records;
    if (c.alpha < 0) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].alpha, c.alpha);
    EXPECT_NEAR(256.0f - records[0].x, c.slide, 0.005f);
    EXPECT_EQ(records[0].y, 176.0f);
    // The comparison is exact, and PS2 float multiplication can differ from the host's in the last
    // bit, so the expected width is computed with Ps2F32 too.
    EXPECT_EQ(records[0].width, desktop::Ps2F32::mul(144.0f, 1.8f));
    EXPECT_EQ(records[1].x, records[0].x);
    EXPECT_EQ(records[1].cell, c.encounter == 2 ? 1 : 0);
    const auto& colour = h.state->font.colours[c.encounter == 2 ? 17 : 2];
    EXPECT_EQ(records[0].colour, (std::array<std::uint8_t, 3>{colour[0], colour[1], colour[2]}));
    EXPECT_EQ(records[0].scale_x, 1);
    EXPECT_EQ(records[0].anchor_y, 224.0f);
  }
}

// The colour row changes between 60 and 80 and again at 85, and values below zero take row 0. The
// warning starts at 60 and switches to its second picture by 80.
TEST(FieldHud, TheBraceletShowsTheErosion) {
  struct Case {
    std::int16_t erosion;
    bool warning;
    std::int32_t warning_v;
    std::size_t row;
  } kCases[] = {{59, false, 0, 3}, {60, true, 1280, 3}, {80, true, 1792, 4}, {84, true, 1792, 4},
                {85, true, 1792, 5}, {-1, false, 0, 0}, {-200, false, 0, 0}, {32767, true, 1792, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.erosion);
    Hud h;
    // The cast keeps the bits, so -1 is stored as 0xFFFF. It must be read back as signed: taken as
    // 65535 it would choose row 5 and show the warning.
    h.context.save->set_u16(26478, static_cast<std::uint16_t>(c.erosion));
    h.state->ctrl.levels.bracelet = 128;
    FieldUiFrame f = h.frame(0);
    draw_bracelet(*h.state, f);
    const auto& records = h.layer(17).records;
    // The warning is one extra record at index 2. Without it another record stands there, so its
    // picture and alpha are checked only when it is due.
    ASSERT_EQ(records.size(), c.warning ? 7u : 6u);
    if (c.warning) {
      EXPECT_EQ(records[2].cell_v, c.warning_v);
      EXPECT_EQ(records[2].alpha, 128 / 3);
    }
    // At frame 0 the fill shows c3 with c2 at the centre corner.
    const auto& row = h.state->personal.gauge_colours[c.row];
    // The fill is the last four records; counting from the end finds it with or without the
    // warning. For row 3 its first record is 80 in every channel and its last 230.
    const SprRecord& first = records[records.size() - 4];
    EXPECT_EQ(first.colour, (std::array<std::uint8_t, 3>{std::uint8_t(row[9]), std::uint8_t(row[10]),
                                                         std::uint8_t(row[11])}));
    EXPECT_EQ(records.back().colour, (std::array<std::uint8_t, 3>{std::uint8_t(row[6]), std::uint8_t(row[7]),
                                                                  std::uint8_t(row[8])}));
    // The shading has to be switched off again after the fill, or later records on this layer
    // would be drawn with it.
    EXPECT_EQ(h.layer(17).pen.gouraud, 0);
  }
}

// Runs the whole display pass rather than one draw function, because the level and the batches are
// both checked. A batch for sheet 17 may exist as long as it holds no records.
TEST(FieldHud, TheGaugeSwitchKeepsTheBraceletAtZero) {
  Hud h;
  h.context.save->set_u8(25888, 1);
  h.state->ctrl.gauge_state = 2;
  FieldUiFrame f = h.frame();
  fieldui_disp(*h.state, f);
  EXPECT_EQ(h.state->ctrl.levels.bracelet, 0);
  for (const DrawEntry& e : h.state->ctrl.batches)
    if (e.kind == DrawKind::Sprites && e.sheet == 17) {
      EXPECT_TRUE(e.records.empty());
    }
}

// The countdown of 240 is used up by passes, not by the frame number: 239 stay silent and the
// 240th rings even though its counter jumps back to 7. The next pass shows the sign without a
// second sound.
TEST(FieldHud, UnreadMailRingsOnceAfterItsCountdown) {
  Hud h;
  h.context.save->set_u8(SaveData::kMailStates + 300, 2);
  // Gives the number of records on layer 0 and of sounds numbered 3 from a single pass; layers and
  // events are emptied first so that earlier passes don't count.
  auto pass = [&](std::int32_t counter) {
    h.clear();
    h.state->events.clear();
    FieldUiFrame f = h.frame(counter);
    draw_mail_sign(*h.state, f);
    std::size_t sounds = 0;
    for (const FieldUiEvent& e : h.state->events) sounds += e.kind == event_kind::kSound && e.a == 3;
    return std::pair{h.layer(0).records.size(), sounds};
  };
  for (int i = 0; i < 239; ++i) ASSERT_EQ(pass(i), (std::pair<std::size_t, std::size_t>{0, 0})) << i;
  EXPECT_EQ(pass(7), (std::pair<std::size_t, std::size_t>{2, 1}));
  // Must come before the next pass, which clears layer 7.
  EXPECT_EQ(briefs(h.layer(7)), (std::vector<std::string>{"c6@44,16 0x0 a76", "c7@164,16 0x0 a76"}));
  EXPECT_EQ(pass(8), (std::pair<std::size_t, std::size_t>{2, 0}));
  // Read mail, a menu or a field: no sign, and the countdown waits.
  h.state->ctrl.hud.mail_countdown = 240;
  h.context.save->set_u8(SaveData::kMailStates + 300, 4);
  EXPECT_EQ(pass(0), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(h.state->ctrl.hud.mail_countdown, 240);
  h.context.save->set_u8(SaveData::kMailStates + 300, 1);
  // The mail is unread again here, so the place alone has to hold back the sign and stop the
  // countdown at 240.
  h.input.place_kind = 1;
  EXPECT_EQ(pass(0), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(h.state->ctrl.hud.mail_countdown, 240);
}

// Six fields of 16 bytes, padded with spaces, fill bytes 0 to 95, and the mail words follow
// unpadded from 96. Status bits 0x6 have bit 1 as their lowest, which selects entry 1 of the
// status table, "s1".
TEST(FieldHud, FieldTextsHoldSixFieldsAndTheMailWords) {
  Hud h;
  CharaView focus = focus_of(0x20, 1, 1);
  focus.status_bits = 0x6;
  h.input.place_kind = 1;
  h.state->personal.final_boss_status = {{'s', '0'}, {'s', '1'}};
  FieldUiFrame f = h.frame();
  const Bytes texts = field_texts(*h.state, f, focus);
  auto field = [&](std::size_t i) { return std::string(texts.begin() + 16 * i, texts.begin() + 16 * (i + 1)); };
  EXPECT_EQ(field(0), "Rok             ");
  EXPECT_EQ(field(1), std::string(16, ' '));  // an enemy's condition word
  EXPECT_EQ(field(2), "Coryl           ");
  EXPECT_EQ(field(3), std::string(16, ' '));
  EXPECT_EQ(field(5), "s1              ");
  EXPECT_EQ(std::string(texts.begin() + 96, texts.end()), "mail");
  // The focus is read from the argument, so a changed condition takes effect with the same frame.
  focus.condition = 0x1;  // bad condition
  const Bytes bad = field_texts(*h.state, f, focus);
  EXPECT_EQ(std::string(bad.begin() + 16, bad.begin() + 32), "down            ");
}

}  // namespace hud_tests
}  // namespace tovel::fieldui
