// The member panel's bars, numbers and colours, and the condition icon grid, read back
// from the sprite records the draws leave in the pens.
#include "tovel/fieldui/panel.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/hud.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace panel_tests {

// Draws one member panel or icon grid per case and compares the records left in the pens with
// worked-out numbers. Panel owns what a draw needs: the state whose layers collect the records,
// and the host input, pad and save context that frame() combines. Records stay in those layers
// after a draw, so a new Panel is built for each case. Expected colours are looked up in the same
// state's font table.
struct Panel {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  FieldUiFrame frame() {
    FieldUiFrame f = FieldUiFrame::build(input);
    state->fill_context(f, pad, context, 0);
    return f;
  }
  MenuLayers& layers() { return state->ctrl.layers; }
  std::array<std::uint8_t, 3> entry(std::size_t n) const {
    const ColourRow& c = state->font.colours[n];
    return {c[0], c[1], c[2]};
  }
  Bytes slash() const { return state->personal.slash; }
};

CharaView card(std::int16_t hp, std::int16_t max_hp, std::int16_t sp = 10, std::int16_t max_sp = 10) {
  CharaView v;
  v.name = {'R', 'e', 'n'};
  v.hp = std::uint16_t(hp), v.max_hp = std::uint16_t(max_hp), v.sp = std::uint16_t(sp), v.max_sp = std::uint16_t(max_sp);
  return v;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The bar pen's records at the HP bar's row (y + 28), in order: the fill, then the rest.
std::vector<const SprRecord*> at_row(const SprList& l, float y) {
  // The pointers aim into the list's own records, so they hold only while that list stays alive
  // and unchanged. Skipping text and keeping height 8 shuts out digits and other sprites on the
  // same row.
  std::vector<const SprRecord*> out;
  for (const SprRecord& r : l.records)
    if (!r.text && r.y == y && r.height == 8) out.push_back(&r);
  return out;
}

TEST(MemberPanel, TheHpLineTakesItsDigitsWidthAndColourFromTheCard) {
  // The digits grow leftwards from a fixed slash: line_x plus 10 per byte of current is 116 in
  // every row, as in 96 + 20, 86 + 30 and 76 + 40. The fill is 56 * hp / max_hp cut to a whole
  // number, so 19 of 100 gives 10.64 and then 10. Each colour step includes its lower bound: 19 %
  // is still entry 2, 20 % is already entry 23.
  struct Case {
    const char* name;
    std::int16_t hp, max_hp;
    float line_x;
    std::string current, maximum;
    std::size_t colour;
    float fill;  // the HP bar's width, 56 when full
  } kCases[] = {
      {"maximum 0 drawn against 1", 1, 0, 96, " 1", " 1", 22, 56},
      {"1500 takes four digits, 20 further left", 1500, 1500, 76, "1500", "1500", 22, 56},
      {"19 % is entry 2", 19, 100, 86, " 19", "100", 2, 10},
      {"20 % is entry 23", 20, 100, 86, " 20", "100", 23, 11},
      {"40 % is entry 6", 40, 100, 86, " 40", "100", 6, 22},
      {"60 % is entry 22", 60, 100, 86, " 60", "100", 22, 33},
      {"above the maximum draws longer", 150, 100, 86, "150", "100", 22, 84},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Panel p;
    FieldUiFrame f = p.frame();
    member_panel_draw(*p.state, f, 39, 0, 128, 1, card(c.hp, c.max_hp), kPlainTint, 0);
    const auto& counts = p.layers().plain[kPanelCountLayer].records;
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts[0].x, 39 + c.line_x);
    EXPECT_EQ(counts[0].y, 38);
    EXPECT_EQ(*counts[0].text, text(c.current));
    EXPECT_EQ(*counts[1].text, p.slash());
    EXPECT_EQ(*counts[2].text, text(c.maximum));
    EXPECT_EQ(counts[0].colour, p.entry(c.colour));
    // The pen advances a cell a byte: the slash follows the digits.
    EXPECT_EQ(counts[1].x, counts[0].x + 10 * float(c.current.size()));
    const auto bars = at_row(p.layers().panels[1], 28);
    // A rest record exists only while the fill is short of 56. With 150 of 100 the fill is 84,
    // already past the end, and nothing is left to draw.
    ASSERT_EQ(bars.size(), c.fill < 56 ? 2u : 1u);
    EXPECT_EQ(bars[0]->x, 39 + 106);
    EXPECT_EQ(bars[0]->width, c.fill);
    EXPECT_EQ(bars[0]->colour, (std::array<std::uint8_t, 3>{0x30, 0x80, 0x50}));
    if (bars.size() == 2) {
      EXPECT_EQ(bars[1]->x, 39 + 106 + c.fill);
      EXPECT_EQ(bars[1]->width, 56 - c.fill);
      EXPECT_EQ(bars[1]->colour, p.entry(18));
    }
  }
}

TEST(MemberPanel, TheOffsetWrapsIntoTheBarAndFaceColours) {
  Panel p;
  FieldUiFrame f = p.frame();
  // The tint's colour bytes are read from the lowest up, so 0x80FF8040 means 0x40, 0x80, 0xFF
  // before the offset's 0x90 is added.
  member_panel_draw(*p.state, f, 0, 0, 100, 2, card(5, 10, 4, 10), 0x80FF8040u, 0x00000090u);
  const auto sp_bar = at_row(p.layers().panels[2], 56);
  ASSERT_FALSE(sp_bar.empty());
  EXPECT_EQ(sp_bar[0]->colour, (std::array<std::uint8_t, 3>{0x30 + 0x90, 0x50, 0x80}));
  const auto& face = p.layers().faces[2].records;
  ASSERT_EQ(face.size(), 1u);
  // 0x40 + 0x90 carries into the next byte.
  EXPECT_EQ(face[0].colour, (std::array<std::uint8_t, 3>{0xD0, 0x80, 0xFF}));
  EXPECT_EQ(face[0].width, 96);
  EXPECT_EQ(face[0].alpha, 100);
  // The slot's mark is sprite slot + 2 over the face.
  const auto& mark = p.layers().plain[kPanelMarkLayer].records;
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_EQ(mark[0].cell, 4);
  EXPECT_EQ(mark[0].x, 50);
}

TEST(ConditionIcons, TheGridFillsFiveARowUpwards) {
  struct Case {
    const char* name;
    CharaView card;
    std::vector<std::uint8_t> icons;
  };
  CharaView six;
  // Five condition flags and one negative modifier make six icons. The sixth opens a second row:
  // index 5 gives x = 12 and y = 320 - 32 = 288.
  six.conditions = {0, 1, 1, 1, 1, 0, 1, 0, 0};
  six.modifiers = {-3, 0, 0, 0, 0, 0, 0};
  CharaView steady;
  // The speed icon needs both this flag and a speed other than 1.0: 0.5 gives icon 2, 1.75 gives
  // icon 22, and 1.75 without the flag gives nothing.
  steady.conditions[8] = 1;
  CharaView slow = steady;
  slow.speed = 0.5f;
  CharaView fast = steady;
  fast.speed = 1.75f;
  CharaView fast_unflagged;
  fast_unflagged.speed = 1.75f;
  CharaView mods;
  mods.modifiers = {1, -1, 0, 5, 0, 0, 2};  // m3 never shows
  mods.more_modifiers = {0, 0, 0, 0, 0, -4};
  mods.conditions[5] = 1;
  mods.conditions[0] = 1;
  const Case kCases[] = {
      {"six conditions", six, {0, 6, 5, 4, 3, 7}},
      {"a speed of exactly 1.0 shows nothing", steady, {}},
      {"slower", slow, {2}},
      {"faster", fast, {22}},
      {"faster without c8", fast_unflagged, {}},
      {"modifiers by sign, then c5 and c0", mods, {23, 8, 28, 18, 20, 21}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Panel p;
    EXPECT_EQ(status_icons_draw(*p.state, c.card, 90, 12, 320), std::int32_t(c.icons.size()));
    const auto& r = p.layers().plain[kConditionIconLayer].records;
    ASSERT_EQ(r.size(), c.icons.size());
    for (std::size_t n = 0; n < r.size(); ++n) {
      EXPECT_EQ(r[n].cell, c.icons[n]) << n;
      EXPECT_EQ(r[n].x, 12 + 32 * float(n % 5)) << n;
      EXPECT_EQ(r[n].y, 320 - 32 * float(n / 5)) << n;
      EXPECT_EQ(r[n].alpha, 90);
    }
  }
}

TEST(ConditionIcons, EveryIconAtOnceMakesFiveRows) {
  Panel p;
  CharaView all;
  all.conditions.fill(1);
  all.modifiers.fill(1);
  all.more_modifiers.fill(-1);
  all.speed = 2.0f;
  // Nine conditions, six modifiers without m3 and six more_modifiers make 21. The last has index
  // 20, so it stands alone in column 0 of row 4, which is 128 above the start.
  EXPECT_EQ(status_icons_draw(*p.state, all, 128, 0, 400), 21);
  const auto& r = p.layers().plain[kConditionIconLayer].records;
  EXPECT_EQ(r.back().x, 0);
  EXPECT_EQ(r.back().y, 400 - 4 * 32);
}

TEST(MemberPanel, TheFieldDisplayDrawsThroughThePanelByDefault) {
  Panel p;
  // These compare function addresses and draw nothing, so they fail as soon as the state's set-up
  // installs another function.
  EXPECT_EQ(p.state->ctrl.hud.panel_member, &panel_member_draw);
  EXPECT_EQ(p.state->ctrl.hud.status_icons, &status_icons_field_draw);
}

}  // namespace panel_tests
}  // namespace tovel::fieldui
