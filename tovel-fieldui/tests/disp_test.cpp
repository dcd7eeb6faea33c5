// The display pass: the window, cover and dim transitions, the cover's colour, the dim
// event of every pass, the layers' order, the noise mode's requests and what each request
// does to the screen noise.
#include "tovel/fieldui/disp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "record_dump.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace disp_test {

// Holds what one display pass needs and runs fieldui_disp on it, so a test can set controller
// words and layers, run a pass and read the draw list, events and levels it leaves. The frame is
// built anew from input for each pass, so input edited between runs takes effect in the next one.
// run() clears the draw list first, so batches hold a single pass, while events pile up until a
// test clears them. Levels, pens and the random source live in state and carry over from pass to
// pass.
struct Pass {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();

  FieldUiFrame frame(std::int32_t counter = 0) {
    FieldUiFrame f = FieldUiFrame::build(input);
    state->fill_context(f, pad, context, counter);
    return f;
  }
  void run(std::int32_t counter = 0) {
    FieldUiFrame f = frame(counter);
    state->ctrl.batches.clear();
    fieldui_disp(*state, f);
  }
};

TEST(FieldUiDisplay, TransitionsStepTowardsTheirLevels) {
  // The member pointers let one loop drive any pair of state word and level. Word 1 opens, 2 is
  // open, 3 closes and 0 is closed; a word above 3 leaves word and level alone. The last step is
  // cut to the limit: the window goes 120 + 24 = 144 to 128, the cover 90 + 15 = 105 to 104, and a
  // close 16 - 28 to 0.
  struct Case {
    const char* name;
    std::int16_t MenuController::*word;
    std::int16_t MenuLevels::*level;
    std::int16_t start_word, start_level;
    std::vector<std::int16_t> levels;
    std::int16_t end_word;
  } kCases[] = {
      {"window opens", &MenuController::window_state, &MenuLevels::window, 1, 0, {24, 48, 72, 96, 120, 128}, 2},
      {"window closes", &MenuController::window_state, &MenuLevels::window, 3, 128, {100, 72, 44, 16, 0}, 0},
      {"cover opens", &MenuController::cover_state, &MenuLevels::cover, 1, 0, {15, 30, 45, 60, 75, 90, 104}, 2},
      {"dim closes", &MenuController::dim_state, &MenuLevels::dim, 3, 128, {100, 72, 44, 16, 0}, 0},
      {"bracelet opens", &MenuController::gauge_state, &MenuLevels::bracelet, 1, 100, {115, 128}, 2},
      {"a word above 3", &MenuController::cover_state, &MenuLevels::cover, 7, 33, {33, 33}, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pass p;
    MenuController& ctrl = p.state->ctrl;
    ctrl.*c.word = c.start_word;
    ctrl.levels.*c.level = c.start_level;
    ctrl.levels.menu_shown = 1;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      SCOPED_TRACE(i);
      p.run();
      EXPECT_EQ(ctrl.levels.*c.level, c.levels[i]);
      // The word may change only in the pass that reaches the final level, so before that it must
      // still be the starting one.
      if (i + 1 < c.levels.size()) {
        EXPECT_EQ(ctrl.*c.word, c.start_word);
      }
    }
    EXPECT_EQ(ctrl.*c.word, c.end_word);
    // The window's close clears the menu-shown flag in its last pass.
    if (c.word == &MenuController::window_state) {
      EXPECT_EQ(ctrl.levels.menu_shown, c.end_word == 0 ? 0 : 1);
    }
  }
}

TEST(FieldUiDisplay, TheCoverTakesItsColourClampedAndTilesTheScreen) {
  // Indices outside the table are clamped to its ends, here entries 0 and 23, rather than wrapped
  // or refused.
  struct Case {
    std::int16_t index;
    std::size_t entry;
  } kCases[] = {{-5, 0}, {40, 23}, {7, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    Pass p;
    // State 2 is the open end of the cover's transition, whose level is 104; that level is the
    // alpha expected below.
    p.state->ctrl.cover_state = 2;
    p.state->ctrl.levels.cover_colour = c.index;
    p.run();
    const DrawEntry* cover = nullptr;
    for (const DrawEntry& e : p.state->ctrl.batches)
      if (e.kind == DrawKind::Sprites && e.sheet == 16) cover = &e;
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->records.size(), 8u);
    const auto& row = p.state->font.colours[c.entry];
    EXPECT_EQ(cover->records[0].colour, (std::array<std::uint8_t, 3>{row[0], row[1], row[2]}));
    EXPECT_EQ(cover->records[0].alpha, 104);
    // The eight records make two rows of four: the fourth starts at 3 * 128 = 384, and the fifth
    // begins the second row at y 224.
    EXPECT_EQ(cover->records[3].x, 384.0f);
    EXPECT_EQ(cover->records[4].y, 224.0f);
  }
}

TEST(FieldUiDisplay, EveryPassHandsTheDimLevelOn) {
  Pass p;
  // A healthy player, so the member panels ask for no low-HP sound.
  p.input.party[0]->hp = p.input.party[0]->max_hp = 100;
  p.state->ctrl.dim_state = 0;
  // Nothing changes over these passes, yet each must post its own dim event, so three zeros are
  // expected and not one.
  for (int i = 0; i < 3; ++i) p.run();
  std::vector<float> dims;
  for (const FieldUiEvent& e : p.state->events)
    if (e.kind == event_kind::kDim) dims.push_back(e.level);
  EXPECT_EQ(dims, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  // Opening: 15 / 128 in the first pass.
  p.state->events.clear();
  p.state->ctrl.dim_state = 1;
  p.run();
  ASSERT_EQ(p.state->events.size(), 1u);
  // The level is handed on as a fraction of 128. Dividing by a power of two is exact in a float,
  // so plain equality is enough.
  EXPECT_EQ(p.state->events[0].level, 15.0f / 128.0f);
}

// The order the layers are moved in, as "layer" or "layer.slot" per entry.
std::vector<std::string> layer_order(const DrawList& list) {
  std::vector<std::string> order;
  for (const DrawEntry& e : list) {
    if (e.kind == DrawKind::Text) {
      // The upper half of a text key holds the layer in its low byte and the slot above it. For
      // example 521 is 2 * 256 + 9, which prints as "9.2"; for other layers the slot is dropped.
      const std::uint32_t k = std::uint32_t(e.key >> 32);
      order.push_back(k % 256 == 9 ? fmt::format("9.{}", k / 256) : fmt::format("{}", k % 256));
    } else if (e.kind == DrawKind::Sprites) {
      order.push_back(fmt::format("s{}", e.sheet));
    } else {
      // Every kind other than text, sprites and the message box prints as "rect", so a new kind
      // needs its own branch to be told apart in the expected strings.
      order.push_back(e.kind == DrawKind::MessageBox ? "box" : "rect");
    }
  }
  return order;
}

TEST(FieldUiDisplay, LayersMoveInTheirFixedOrder) {
  struct Case {
    const char* name;
    std::array<bool, 3> party;
    std::uint8_t first_shown;
    bool balloon;
    std::string order;
  } kCases[] = {
      // A balloon's text (slot 0) and then its frames (sheet 24) come after the cover.
      {"the first view", {true, false, false}, 1, false,
       "box 6 8 s10 s1 5 7 9.0 9.1 9.2 9.3 9.4 9.5 9.6 9.7 s14 s2 s0 s0 s0 s4 s15 s19 s17 s16 s11 s18 s3"},
      {"only the second view, slot 0 hidden", {false, true, false}, 0, false,
       "box 6 8 s10 s1 5 7 9.1 9.2 9.3 9.4 9.5 9.6 9.7 s14 s2 s0 s0 s0 s4 s15 s19 s17 s16 s11 s18 s3"},
      {"a balloon over the first view", {true, false, false}, 1, true,
       "box 6 8 s10 s1 5 7 9.0 9.1 9.2 9.3 9.4 9.5 9.6 9.7 s14 s2 s0 s0 s0 s4 s15 s19 s17 s16 0 s24 s11 s18 s3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pass p;
    for (std::size_t i = 0; i < 3; ++i)
      p.input.party[i] = c.party[i] ? std::optional<CharaView>(CharaView{.reference = std::int32_t(0x1000000 + i)}) : std::nullopt;
    MenuLayers& layers = p.state->ctrl.layers;
    // All face slots are shown and then slot 0 alone is set from the case, so hiding it must
    // remove 9.0 and leave the rest of the order as it was.
    layers.face_shown.fill(1);
    layers.face_shown[0] = c.first_shown;
    if (c.balloon) {
      const Bytes hello{'H', 'i'};
      // The chat line and the speaker have to carry the same reference, here that of the first
      // party view, for the text to appear as a balloon over that speaker.
      p.state->ctrl.chat.set(0x1000000, hello, nullptr, desktop::PlayerNames{});
      p.input.speakers = {Speaker{.on_screen = 1, .x = 200, .y = 150, .reference = 0x1000000, .flags = 1}};
    }
    p.run();
    std::string got;
    for (const std::string& s : layer_order(p.state->ctrl.batches)) got += (got.empty() ? "" : " ") + s;
    EXPECT_EQ(got, c.order);
  }
}

TEST(FieldUiDisplay, PanelSlotsFollowThePartyViews) {
  Pass p;
  // Only the middle view is present. Slot 1 goes out with it and slot 3 goes out too, while slots
  // 0 and 2 stay behind with their absent views.
  p.input.party = {std::nullopt, CharaView{.reference = 0x1000002}, std::nullopt};
  MenuLayers& layers = p.state->ctrl.layers;
  for (std::size_t i = 0; i < kPanelSlots; ++i) {
    // Sheets 30 to 33 serve as markers: the filter below picks the panels out of the draw list by
    // them and gets the slot back by taking off 30.
    layers.panels[i].pen.sheet = std::uint32_t(30 + i);
    layers.panels[i].push_sprite(0);
  }
  p.run();
  std::vector<std::int32_t> panels;
  for (const DrawEntry& e : p.state->ctrl.batches)
    if (e.sheet >= 30 && e.sheet < 34) panels.push_back(e.sheet - 30);
  EXPECT_EQ(panels, (std::vector<std::int32_t>{1, 3}));
  // Records are moved out; the pens stay.
  EXPECT_TRUE(layers.panels[1].records.empty());
  EXPECT_EQ(layers.panels[1].pen.sheet, 31u);
}

TEST(FieldUiDisplay, TheNoiseModeMakesItsRequests) {
  // Mode 2 makes its request once and falls back to 0. Modes 4 and 5 stay set and go by the
  // counter: mode 5 makes a request at 32 and 64, but at 40 only posts an event.
  struct Case {
    const char* name;
    std::int16_t mode;
    std::int32_t counter;
    std::size_t requests;
    std::vector<std::uint64_t> events;  // besides the dim level
    std::int16_t mode_after;
  } kCases[] = {
      // A request that starts the noise sounds (kind 2) before the world's own event.
      {"mode 2", 2, 5, 1, {2}, 0},
      {"mode 5 at 40", 5, 40, 0, {2}, 5},
      {"mode 5 at 64", 5, 64, 1, {2, 4, 2}, 5},
      {"mode 5 at 32", 5, 32, 1, {2, 4, 2}, 5},
      {"mode 4 at 48", 4, 48, 1, {2}, 4},
      {"mode 0", 0, 64, 0, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pass p;
    // The expected events include the sound of the noise starting, so the case rests on a volume
    // that is not 0.
    ASSERT_NE(p.state->personal.volume, 0);
    p.state->ctrl.noise = c.mode;
    p.run(c.counter);
    EXPECT_EQ(p.state->ctrl.display_requests.size(), c.requests);
    // The dim event comes with every pass whatever the mode, so it is taken out before comparing.
    EXPECT_EQ(testing::kinds_but_dim(p.state->events), c.events);
    EXPECT_EQ(p.state->ctrl.noise, c.mode_after);
  }
  Pass p;
  p.state->ctrl.noise = 2;
  p.run();
  EXPECT_EQ(p.state->ctrl.display_requests.front(), (DisplayRequest{0, 12, 12, 12}));
}

TEST(FieldUiDisplay, TheBlinkRunsOnlyWhileEngagedWithNoMenu) {
  Pass p;
  p.input.encounter = 1;
  // levels[i] is read after the pass that brings the counter to i + 1. Fifty passes are enough to
  // see the return to 0 in the 49th and the new start at 8 in the 50th.
  std::vector<std::int16_t> levels;
  for (int i = 0; i < 50; ++i) {
    p.run();
    levels.push_back(p.state->ctrl.levels.blink);
  }
  EXPECT_EQ(levels[0], 8);    // counter 1
  EXPECT_EQ(levels[11], 96);  // counter 12: 192 - 96
  EXPECT_EQ(levels[47], 0);   // counter 48: k 24
  EXPECT_EQ(levels[48], 0);   // wrapped to 0
  EXPECT_EQ(levels[49], 8);
  // The countdown forces the level to 0 but holds the counter: it was 1 after the fiftieth pass
  // and is still 1 here, neither advanced nor reset.
  p.input.encounter_countdown = 3;
  p.run();
  EXPECT_EQ(p.state->ctrl.levels.blink, 0);
  EXPECT_EQ(p.state->ctrl.levels.blink_counter, 1);
}

TEST(FieldUiDisplayDeathTest, BrokenInvariantsStop) {
  {
    Pass p;
    // With no lists the highest valid index is 0 - 1 = -1, so the clamp gets a maximum below its
    // minimum and must stop the program before a list is read.
    p.state->ctrl.lists.clear();
    EXPECT_DEATH(p.run(), "min > max. min = 0, max = -1");
  }
  Pass p;
  // Slots count from 0, so 8 is the first one past the eight faces and 4 the first past the four
  // panels. The check has to fire on exactly these values.
  EXPECT_DEATH(take_layer(*p.state, 9, 8), "face slot 8 past the layer's 8 slots");
  EXPECT_DEATH(take_layer(*p.state, 12, 4), "panel slot 4 past the layer's 4 slots");
}


TEST(FieldUiDisplay, DrawnRecordListsComeBackToTheLayers) {
  Pass p;
  MenuController& c = p.state->ctrl;
  SprList& layer = c.layers.plain[14];
  // Forty records make the list's storage large enough to recognise later by its capacity as well
  // as by its address.
  for (int i = 0; i < 40; ++i) layer.push_sprite(1);
  // Taken before the pass, since the layer's list is moved out during it. Moving a vector hands
  // over its buffer, so the same address in the draw list shows that no record was copied.
  const SprRecord* storage = layer.records.data();
  p.run();
  // The records leave with their storage; a layer that drew nothing keeps its own list.
  const auto moved = std::find_if(c.batches.begin(), c.batches.end(), [](const DrawEntry& e) { return e.sheet == 14; });
  ASSERT_NE(moved, c.batches.end());
  EXPECT_EQ(moved->records.size(), 40u);
  EXPECT_EQ(moved->records.data(), storage);
  // Once drawn, the list is emptied into the spares, and the next layer to move out takes it.
  recycle_draw_list(c.batches, c.layers);
  EXPECT_TRUE(c.batches.empty());
  ASSERT_EQ(c.layers.spare.size(), 1u);
  EXPECT_TRUE(c.layers.spare[0].empty());
  // The layer needs a record again, because a layer that drew nothing is not moved out and would
  // leave the spare unused.
  layer.push_sprite(2);
  p.run();
  EXPECT_TRUE(c.layers.spare.empty());
  EXPECT_TRUE(layer.records.empty());
  // The address and the capacity together show that the layer now owns the first pass's buffer and
  // did not allocate another.
  EXPECT_EQ(layer.records.data(), storage);
  EXPECT_GE(layer.records.capacity(), 40u);
}

std::size_t sounds(const std::vector<FieldUiEvent>& events, std::int32_t code) {
  std::size_t n = 0;
  for (const FieldUiEvent& e : events) n += e.kind == event_kind::kSound && e.a == code ? 1 : 0;
  return n;
}

TEST(DisplayRequest, EachKindReachesItsPartOfTheNoise) {
  // The first number of a request is its kind. Kind 0 sets all three timers, kind 1 the strips,
  // kind 2 the flash and kind 3 the level, the last three from the second number only. The 7s and
  // 1s behind it are there to be ignored: {2, 5, 7, 7} changes the flash to 5 and nothing else. A
  // zero turns a part off, while a negative number leaves it as it was.
  struct Case {
    const char* name;
    std::optional<DisplayRequest> before;
    DisplayRequest request;
    std::int32_t strips, flash, level, fade;
    std::size_t sounds;
  } kCases[] = {
      {"all three start, with the sound", std::nullopt, {0, 10, 15, 4}, 10, 15, 4, 6, 1},
      {"zeros stop everything silently", DisplayRequest{0, 12, 12, 12}, {0, 0, 0, 0}, 0, 0, 0, 6, 1},
      {"an unknown kind sets as kind 0", std::nullopt, {9, 3, 0, 0}, 3, 0, 0, 0, 1},
      {"new blocks run for a frames", std::nullopt, {1, 5, 0, 0}, 5, 0, 0, 0, 0},
      {"the flash alone", DisplayRequest{0, 12, 0, 12}, {2, 5, 7, 7}, 12, 5, 12, 6, 1},
      {"the flash off", DisplayRequest{0, 12, 12, 12}, {2, 0, 7, 7}, 12, 0, 12, 6, 1},
      {"a negative flash does nothing", DisplayRequest{0, 12, 12, 12}, {2, -1, 7, 7}, 12, 12, 12, 6, 1},
      {"the level alone", DisplayRequest{0, 12, 12, 12}, {3, 7, 1, 1}, 12, 12, 7, 6, 1},
      {"a negative level does nothing", DisplayRequest{0, 12, 12, 12}, {3, -1, 1, 1}, 12, 12, 12, 6, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pass r;
    const FieldUiFrame f = r.frame();
    // The earlier request starts the noise and sounds once, and the count below covers both
    // requests. A 1 in a row with an earlier request therefore means that the tested one was
    // silent.
    if (c.before) display_request(*r.state, f, *c.before);
    display_request(*r.state, f, c.request);
    ASSERT_TRUE(r.state->ctrl.screen_noise);
    const desktop::Noise& n = *r.state->ctrl.screen_noise;
    // The table's strips, flash and level are the strip, tile and invert timers of the noise.
    EXPECT_EQ(n.strip_timer, c.strips);
    EXPECT_EQ(n.tile_timer, c.flash);
    EXPECT_EQ(n.invert_timer, c.level);
    EXPECT_EQ(n.fade, c.fade);
    EXPECT_EQ(n.blocks.size(), 8u);
    EXPECT_EQ(sounds(r.state->events, 94), c.sounds);
  }
}

TEST(DisplayRequest, TheNoiseDrawsLastAndAFieldWithoutNoiseDrawsNothingFromTheSource) {
  Pass r;
  // A known seed makes a single draw visible. After three passes without noise it must still be
  // 77, since one stray draw would shift every later random result.
  r.state->ctrl.random = std::uint64_t{77};
  for (int i = 0; i < 3; ++i) r.run();
  EXPECT_EQ(std::get<std::uint64_t>(r.state->ctrl.random), 77u);
  EXPECT_FALSE(r.state->ctrl.screen_noise);
  for (const DrawEntry& e : r.state->ctrl.batches) EXPECT_NE(e.kind, DrawKind::Prebuilt);

  // Mode 2 asks for twelve frames of everything: the strips, the echo and the negative.
  r.state->ctrl.noise = 2;
  r.run();
  ASSERT_FALSE(r.state->ctrl.batches.empty());
  const DrawEntry& last = r.state->ctrl.batches.back();
  // Being the last entry puts the noise over everything drawn before it. The kind is asserted
  // first because items is followed right after.
  ASSERT_EQ(last.kind, DrawKind::Prebuilt);
  ASSERT_TRUE(last.items);
  EXPECT_EQ(last.items->size(), 8u + 2u);
  // Now the source must have moved on, which shows that the noise itself draws from it.
  EXPECT_NE(std::get<std::uint64_t>(r.state->ctrl.random), 77u);

  // Rendered, the items land at the prebuilt layer and the entry is spent.
  desktop::Layers layers;
  render_draw_list(r.state->ctrl.batches, RenderInput{}, layers);
  // The ten items are the same 8 + 2 counted above. last still refers into batches at the end, so
  // rendering must empty the items and leave the entry in place.
  ASSERT_TRUE(layers.layers.contains(241));
  EXPECT_EQ(layers.layers.at(241).batches.front().size(), 10u);
  EXPECT_TRUE(last.items->empty());
}

// The pass's output in order, each record with its fields, then every pen left behind.
std::vector<std::string> pass_dump(const FieldUiState& state) {
  std::vector<std::string> lines;
  for (const DrawEntry& e : state.ctrl.batches) {
    // These strings are compared whole with the golden file, so changing the format here breaks
    // the match just as a change in the pass does. A missing item list is written as 0.
    lines.push_back(fmt::format("entry {} sheet {} key {:#x} text \"{}\" records {} message {} items {}", int(e.kind),
                                e.sheet, e.key, std::string(e.text.begin(), e.text.end()), e.records.size(),
                                e.message.size(), e.items ? e.items->size() : 0));
    for (const SprRecord& r : e.records) lines.push_back("  " + testing::record_line(r));
  }
  const MenuLayers& l = state.ctrl.layers;
  // Pens are listed even for layers without records, because they outlive the pass and a changed
  // pen would otherwise show only in later drawing.
  for (std::size_t i = 0; i < kLayerCount; ++i)
    lines.push_back(testing::pen_line(fmt::format("layer {}", i), l.plain[i].pen));
  for (std::size_t i = 0; i < kFaceSlots; ++i)
    lines.push_back(testing::pen_line(fmt::format("face {}", i), l.faces[i].pen));
  for (std::size_t i = 0; i < kPanelSlots; ++i)
    lines.push_back(testing::pen_line(fmt::format("panel {}", i), l.panels[i].pen));
  return lines;
}

TEST(FieldUiDisplay, APassMatchesItsGoldenDump) {
  // A window open with a menu's rows, the cover fading in, the dim open, a face shown and
  // the second party view present: every part of the pass that draws without a disc.
  Pass p;
  MenuController& c = p.state->ctrl;
  c.window_state = 1;
  // The window starts partway open, so the dump is taken in mid-transition: this pass takes the
  // level from 72 to 96.
  c.levels.window = 72;
  c.cover_state = 1;
  c.levels.cover_colour = 3;
  c.dim_state = 2;
  c.gauge_state = 3;
  c.levels.bracelet = 100;
  testing::push_strips(c.layers.plain[5], 53, {{112, 0}, {132, 1}});
  c.layers.texts[5] = Bytes{'I', 't', 'e', 'm', 's'};
  SprList& face = c.layers.faces[2];
  // A face slot that is not shown is left out of the draw list, so without this flag the sprite
  // below would not be dumped.
  c.layers.face_shown[2] = 1;
  face.pen.x = 300, face.pen.y = 48, face.pen.width = 32, face.pen.height = 32;
  face.push_sprite(4);
  p.input.party[1] = CharaView{.reference = 0x1000001};
  p.run(64);
  const std::vector<std::string> lines = pass_dump(*p.state);
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-fieldui/tests/golden/disp_pass.txt");
  // A golden file that cannot be opened yields no lines, so it fails the comparison like any other
  // difference and this run's dump still gets written.
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    // An output stream does not create folders, so the directory has to exist before the file is
    // opened. The golden file itself is only read, never rewritten.
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/disp_pass.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the pass differs from its golden dump; this run's is in " TOVEL_TEST_TMP "/disp_pass.txt";
  }
}

}  // namespace disp_test
}  // namespace tovel::fieldui
