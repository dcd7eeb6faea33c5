// The gate skill's 3-D scene: its five players, the crystal's lights, the rolling
// selector, the dial over the player's key items and the panel that lists them.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "tovel/battle/items.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/menus/murk.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

// Runs a dial of four slots, each asking for a count of one key item, and draws it. make binds the
// players and looks up the crystal's light and roll objects; after that input changes slot, slide
// and chosen, and draw turns those fields into object overrides, panel text and a marker. draw
// only queues the scene as a weak reference with a mask of layers, which draw_murk_scene resolves
// later. The set must therefore live in a shared_ptr, or that reference is empty and no scene
// appears.
constexpr std::array<const char*, MurkSet::kPlayers> kLabels{"cam", "back", "crystal", "frame", "comp"};
// Read with kLabels by the same player index, so both tables must keep the order of MurkSet's
// player constants.
constexpr std::array<const char*, MurkSet::kPlayers> kAnims{"ANM_xdmcamer", "ANM_xdmback0", "ANM_xdmcrys0",
                                                            "ANM_xdmfram0", "ANM_xdmcomp0"};
// Light j of slot s is numbered kLightNumbers[4s + j] in the file's object names.
constexpr std::array<int, 16> kLightNumbers{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4};

constexpr std::int16_t kMurkSetKeyCategory = 15;
constexpr std::int32_t kMurkPanelItems = 26, kMurkPanelRows = 13;
constexpr std::uint32_t kMurkUp = 0x1000, kMurkRight = 0x2000, kMurkDown = 0x4000, kMurkLeft = 0x8000;
// A roll lasts this many input calls. The marker's fade in draw has half of it, 5, written in, so
// the two must change together.
constexpr std::int32_t kMurkSlideSteps = 10;
constexpr std::int32_t kMurkSoundCount = 219, kMurkSoundRefused = 220, kMurkSoundSlot = 221, kMurkSoundRight = 222;

// -pi/2, pi and 2 pi as the console's floats.
constexpr std::uint32_t kMurkMinusHalfPi = 0xBFC90FDBu, kMurkPi = 0x40490FDBu, kMurkTwoPi = 0x40C90FDBu;
// The panel's row pitch, 21.4.
constexpr std::uint32_t kMurkRowPitch = 0x41AB3333u;

// The layers the panel and its marker draw into: the texts with the font, the sprites
// from the screen's own sheet.
constexpr std::size_t kMurkPanelTextLayer = 16, kMurkMarkerLayer = 14;
constexpr std::uint32_t kMurkScreenSheet = 20;

// Gives 0 without a save block or for an item that would not fit the 16-bit cast, so callers need
// no check of their own.
std::int32_t murk_owned(const FieldUiFrame& frame, std::int32_t item) {
  const SaveData* save = fm::frame_save(frame);
  if (!save || item < 0 || item > 0x7FFF) return 0;
  return battle::items::count(*save, 0, kMurkSetKeyCategory, static_cast<std::int16_t>(item));
}

void murk_tint(SprList& list, const FieldUiState& state, std::size_t entry) {
  if (entry < state.font.colours.size()) list.set_sprite(state.font.colours, entry);
}

void murk_cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = page;
}

}  // namespace

MurkSet MurkSet::make(desktop::QrsFileRef file, const MurkCost& cost) {
  MurkSet set;
  set.file = file;
  set.cost = cost;
  for (std::size_t i = 0; i < kPlayers; ++i) {
    set.players[i] = desktop::AnimPlayer::new_with(kLabels[i]);
    if (file) set.players[i].bind(file, kAnims[i]);
    set.players[i].step();
  }
  desktop::AnimPlayer& crystal = set.players[kCrystal];
  if (crystal.file) {
    for (std::size_t s = 0; s < 4; ++s)
      for (std::size_t j = 0; j < 4; ++j) {
        // The last slot wraps to the low numbers: s = 3, j = 0 reads entry 12 and looks for
        // OBJ_xdmon1, while s = 0, j = 0 looks for OBJ_xdmon5.
        const std::string n = std::to_string(kLightNumbers[4 * s + j]);
        if (auto [found, id] = crystal.has_object("OBJ_xdmon" + n); found) set.lit[s][j] = id;
        if (auto [found, id] = crystal.has_object("OBJ_xdmoff" + n); found) set.unlit[s][j] = id;
      }
    // The lit objects start hidden; set_lights shows them again as their slots are dialled.
    for (const std::int32_t id : crystal.objects_named("OBJ_xdmon")) crystal.set_override(id, false);
    for (std::size_t s = 0; s < 4; ++s)
      for (std::size_t j = 0; j < 4; ++j)
        if (std::int32_t(j) >= cost[s].count && set.unlit[s][j]) crystal.set_override(*set.unlit[s][j], false);
    if (auto [found, id] = crystal.has_object("OBJ_xdmroll"); found) {
      set.roll = id;
      // Kept from the start so that selector_matrix turns this pose by the whole angle each frame
      // instead of adding to the last frame's turn.
      set.roll_base = crystal.object_matrix(id);
    }
  }
  return set;
}

// Returns the confirm mask only when all four slots match their cost, the cancel mask on cancel,
// and 0 for everything else, including a refused confirm. Confirm is tested first, so it wins when
// both are pressed.
std::uint32_t MurkSet::input(const FieldUiFrame& frame) {
  // A rolling selector takes no input until it has reached its slot.
  if (slide != 0) {
    slide += slide > 0 ? -1 : 1;
    return 0;
  }
  const std::uint32_t pressed = fm::pressed_now(frame), repeat = fm::repeat_now(frame);
  const std::uint32_t confirm = frame_confirm_mask(frame), cancel = frame_cancel_mask(frame);
  if (pressed & confirm) {
    bool exact = true;
    for (std::size_t s = 0; s < 4; ++s) exact = exact && chosen[s] == cost[s].count;
    push_se(frame, exact ? kMurkSoundRight : kMurkSoundRefused);
    return exact ? confirm : 0;
  }
  if (pressed & cancel) return cancel;
  const std::size_t s = std::size_t(std::clamp(slot, 0, 3));
  if (repeat & kMurkLeft) {
    push_se(frame, kMurkSoundSlot);
    previous_slot = slot;
    // The slot changes at once and slide starts at the opposite offset, so the drawn angle begins
    // where it was and catches up over the next ten calls.
    slot = (slot + 1) % 4;
    slide = -kMurkSlideSteps;
  } else if (repeat & kMurkRight) {
    push_se(frame, kMurkSoundSlot);
    previous_slot = slot;
    slot = slot == 0 ? 3 : slot - 1;
    slide = kMurkSlideSteps;
  } else if (repeat & kMurkUp) {
    // Only what the player holds can be dialled; past the asked count is refused.
    if (murk_owned(frame, cost[s].item) > chosen[s]) {
      // Asked 3 and holding 5, the fourth press reaches 4, is set back to 3 and refused. Holding
      // only 2, the third press fails the test above and makes no sound.
      if (++chosen[s] > cost[s].count) {
        chosen[s] = cost[s].count;
        push_se(frame, kMurkSoundRefused);
      } else {
        push_se(frame, kMurkSoundCount);
      }
    }
  } else if (repeat & kMurkDown) {
    if (--chosen[s] < 0) {
      chosen[s] = 0;
      push_se(frame, kMurkSoundRefused);
    } else {
      push_se(frame, kMurkSoundCount);
    }
  }
  return 0;
}

// A quarter turn back per slot plus the part still to roll. Going from slot 0 to 1 sets slide to
// -10: -pi/2 + pi/2 = 0, the old angle, which then falls to -pi/2 as slide reaches 0.
std::uint32_t MurkSet::selector_angle() const {
  using namespace ps2f;
  const std::uint32_t at_slot = mul(from_i32(slot), kMurkMinusHalfPi);
  const std::uint32_t rolled = div(mul(from_i32(slide), kMurkMinusHalfPi), from_i32(kMurkSlideSteps));
  std::uint32_t a = add(at_slot, rolled);
  // One turn is enough to bring the angle into range: from slot 0 to 3 the sum starts at -3pi/2 -
  // pi/2 = -2pi, which becomes 0, the angle of slot 0.
  if (lt(kMurkPi, a))
    a = sub(a, kMurkTwoPi);
  else if (lt(a, neg(kMurkPi)))
    a = add(a, kMurkTwoPi);
  return a;
}

ps2f::Mat4 MurkSet::selector_matrix() const {
  return ps2f::Mat4::mul(roll_base, ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), selector_angle()));
}

std::int32_t MurkSet::panel_count(std::int32_t item, std::int32_t held) const {
  for (const MurkCostPair& p : cost)
    if (p.count != 0 && p.item == item) {
      // The slot is found from the pair's address, so the loop must go by reference; a copy would
      // not lie inside cost.
      const std::size_t s = std::size_t(&p - cost.data());
      return held - chosen[s];
    }
  return held;
}

// An asked item is 22 when the player holds enough and 18 when short; others are 17. It judges the
// full holding, so dialling does not change the colour.
std::size_t MurkSet::panel_colour(std::int32_t item, std::int32_t held) const {
  for (const MurkCostPair& p : cost)
    if (p.count != 0 && p.item == item) return held >= p.count ? 22 : 18;
  return 17;
}

// Asked 3 with 1 dialled, light 0 is lit, lights 1 and 2 are unlit, and light 3 shows neither
// object because it lies past the asked count.
void MurkSet::set_lights() {
  desktop::AnimPlayer& crystal = players[kCrystal];
  for (std::size_t s = 0; s < 4; ++s)
    for (std::size_t j = 0; j < 4; ++j) {
      const std::int32_t n = std::int32_t(j), r = cost[s].count, c = chosen[s];
      if (lit[s][j]) crystal.set_override(*lit[s][j], n < r && n < c);
      if (unlit[s][j]) crystal.set_override(*unlit[s][j], n < r && c <= n);
    }
}

void MurkSet::draw(FieldUiState& state, const FieldUiFrame& frame) {
  // 1-3. The players: the background runs its second loop once its first has ended.
  if (players[kBack].step() != 0 && file) players[kBack].bind(file, "ANM_xdmback1");
  if (crystal_shown) {
    players[kCrystal].step();
    if (roll) players[kCrystal].set_object_matrix(*roll, selector_matrix());
    set_lights();
  }
  if (frame_shown) players[kFrame].step();
  if (comp_shown) players[kComp].step();
  // 4. One scene draw of the layers shown.
  draws[0].push_back({weak_from_this(), std::uint8_t(1 | (crystal_shown ? 2 : 0) | (frame_shown ? 4 : 0) |
                                                             (comp_shown ? 8 : 0))});
  // 5. The panel fades in and out with its state.
  if (panel_state == 1) {
    // From 0 this takes eight frames to reach 128.
    panel_alpha = std::min(panel_alpha + 16, 128);
    if (panel_alpha >= 128) panel_state = 2;
  } else if (panel_state == 2) {
    panel_alpha = 128;
  } else if (panel_state == 3) {
    // From 128 this takes 22 frames: 21 steps leave 2, and the next goes below 0 and is cleared.
    panel_alpha -= 6;
    if (panel_alpha <= 0) panel_alpha = 0, panel_state = 0;
  }
  // A closed panel skips the marker below as well.
  if (panel_state == 0) return;
  SprList& texts = state.ctrl.layers.plain[kMurkPanelTextLayer];
  murk_cells(texts.pen, 10, 12, 1);
  texts.pen.alpha = panel_alpha;
  for (std::int32_t i = 0; i < kMurkPanelItems; ++i) {
    const std::int32_t column = i / kMurkPanelRows, row = i % kMurkPanelRows;
    const std::int32_t held = murk_owned(frame, i);
    // Two characters show the count: a blank for a tens digit of 0 below 100.
    const std::int32_t shown = std::clamp(panel_count(i, held), 0, 999);
    const std::int32_t tens = (shown / 10) % 10;
    // The 26 items take the letters A to Z. A count of 7 gives a blank and 7, 42 gives 42, and 105
    // gives 05.
    const Bytes text{std::uint8_t('A' + i), ' ', std::uint8_t(tens == 0 && shown < 100 ? ' ' : '0' + tens),
                     std::uint8_t('0' + shown % 10)};
    murk_tint(texts, state, panel_colour(i, held));
    texts.pen.alpha = panel_alpha;
    texts.pen.x = float(365 + 61 * column);
    texts.pen.y = std::bit_cast<float>(ps2f::add(ps2f::from_i32(58), ps2f::mul(kMurkRowPitch, ps2f::from_i32(row))));
    texts.push_text(text);
  }
  // 6. The marker of the slot under the selector, dimmed while it rolls.
  std::int32_t alpha = panel_alpha - panel_alpha / 8;
  std::int32_t shown_slot = slot;
  if (slide != 0) {
    // The marker fades the old slot out and the new one in. From 112, a distance of 9 gives 89 for
    // the previous slot, 5 gives 0, and 4 gives 22 for the new one, so the swap happens while
    // nothing is visible.
    const std::int32_t far = std::abs(slide);
    if (far < 5) {
      alpha = alpha * (5 - far) / 5;
    } else {
      alpha = alpha * (far - 5) / 5;
      shown_slot = previous_slot;
    }
  }
  const MurkCostPair& pair = cost[std::size_t(std::clamp(shown_slot, 0, 3))];
  // A slot that asks for nothing has no marker.
  if (pair.count <= 0) return;
  const std::int32_t missing = std::clamp(pair.count - chosen[std::size_t(std::clamp(shown_slot, 0, 3))], 0, 99);
  SprList& marker = state.ctrl.layers.plain[kMurkMarkerLayer];
  murk_cells(marker.pen, 16, 16, 16);
  marker.pen.sheet = kMurkScreenSheet;
  murk_tint(marker, state, 7);
  marker.pen.alpha = alpha;
  marker.pen.x = 180, marker.pen.y = 272;
  marker.push_sprite(std::uint8_t(26 + missing / 10));
  marker.push_sprite(std::uint8_t(26 + missing % 10));
  marker.pen.x = 116, marker.pen.y = 272;
  marker.push_sprite(std::uint8_t(std::clamp(pair.item, 0, 254)));
}

void murk_bar_draw(FieldUiState& state, FieldUiFrame&) {
  MenuController& c = state.ctrl;
  c.layers.texts[fm::kRowLayer] = state.personal.murk_texts.bar;
  SprList& bar = c.layers.plain[kMurkMarkerLayer];
  // This layer's pen is also used by the selector's marker, which fades, so the sheet, alpha,
  // cells and tint are all set here again.
  bar.pen.sheet = kMurkScreenSheet;
  bar.pen.alpha = 128;
  auto cell = [&](std::uint8_t n, float x, float y) {
    bar.pen.x = x, bar.pen.y = y;
    bar.push_sprite(n);
  };
  murk_cells(bar.pen, 96, 16, 4);
  murk_tint(bar, state, 7);
  cell(0, 68, 402), cell(1, 180, 402), cell(2, 314, 402), cell(3, 418, 402);
  murk_cells(bar.pen, 16, 16, 16);
  murk_tint(bar, state, 18);
  cell(20, 32, 404), cell(22, 50, 404), cell(21, 153, 395), cell(23, 153, 413);
  murk_tint(bar, state, 7);
  cell(20, 144, 404), cell(22, 162, 404), cell(21, 41, 395), cell(23, 41, 413), cell(19, 296, 402), cell(16, 400, 402);
}

void draw_murk_scene(const MurkSceneDraw& draw, desktop::Layers& layers, std::int16_t layer,
                     const desktop::View& view) {
  const std::shared_ptr<const MurkSet> set = draw.set.lock();
  // The set may have been dropped after its draw was queued; then nothing is drawn.
  if (!set) return;
  // Bit i of the mask stands for entry i, so this order must match the bits 1, 2, 4 and 8 that
  // MurkSet::draw sets. The camera player has no bit.
  constexpr std::array<MurkSet::Player, 4> kShown{MurkSet::kBack, MurkSet::kCrystal, MurkSet::kFrame, MurkSet::kComp};
  for (std::size_t i = 0; i < kShown.size(); ++i)
    if (draw.layers & (1u << i)) set->players[kShown[i]].draw_in(layers, layer, view);
}

}  // namespace tovel::fieldui
