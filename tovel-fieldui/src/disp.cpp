// The display pass: the controller's transitions and cover, the dim level handed to the
// host, the own message window, the screen fade, the noise mode, and the layers moved
// into the draw list in their fixed order.
#include "tovel/fieldui/disp.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/fieldui/hud.h"
#include "tovel/fieldui/list_window.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;

// Level 128 stands for full: the dim level is divided by 128 before it goes to the host, so 128
// gives 1.0. The cover stops at 104 and so never reaches full.
constexpr std::int16_t kLevelTop = 128, kCoverTop = 104;
constexpr std::size_t kCoverLayer = 16, kWindowLayer = 0;
// These two layers are split into slots, each with its own list. take_layer reads its index
// argument for them alone.
constexpr std::size_t kFaceLayer = 9, kPanelLayer = 12;
// As many lists as a frame's layers and slots move out, and a few more.
constexpr std::size_t kMaxSpareLists = 48;
// Once this many text buffers are kept, recycle_draw_list lets further ones go, which bounds what
// one crowded frame can leave behind.
constexpr std::size_t kMaxSpareTexts = 1024;

// No menu is shown while a switch is pending, on the last record or with no menu.
bool no_menu_shown(const MenuController& c) {
  return c.current != c.requested || std::int32_t{c.current} == static_cast<std::int32_t>(c.lists.size()) - 1 ||
         c.current == kNoMenu;
}

// The window level opens by 24 until it was 104 or more; its text level follows it.
void step_window(MenuController& c) {
  MenuLevels& l = c.levels;
  std::int16_t& word = c.window_state;
  // From 0 an opening runs 24, 48, 72, 96, 120, 128, six passes. A close from 128 runs 100, 72,
  // 44, 16, 0, five passes.
  switch (word) {
    case 0: l.window = 0; break;
    case 1:
      if (l.window >= kLevelTop - 24) {
        l.window = kLevelTop;
        word = 2;
      } else {
        l.window = static_cast<std::int16_t>(l.window + 24);
      }
      break;
    case 2: l.window = kLevelTop; break;
    case 3:
      l.window = static_cast<std::int16_t>(l.window - 28);
      if (l.window <= 0) {
        l.window = 0;
        // switch_menu waits for this 0 before it takes up the requested menu, so a close has to
        // run to its end first.
        word = 0;
        l.menu_shown = 0;
      }
      break;
    default: break;
  }
  // This tests the word as the switch above left it, so the pass that ends a close also zeroes the
  // text. The text level may start below zero: a grid column change sets it to -24, and it then
  // passes through 0 while the window stays open.
  if (word == 1 || word == 2) l.text = std::min<std::int16_t>(static_cast<std::int16_t>(l.text + 24), kLevelTop);
  else if (word == 3) l.text = std::max<std::int16_t>(static_cast<std::int16_t>(l.text - 28), 0);
  else if (word == 0) l.text = 0;
}

// Blinks only in a ready encounter with the window closed and no menu up. The counter keeps its
// place while the blink is off, so the next one resumes mid-wave.
void step_blink(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuLevels& l = c.levels;
  if (frame.world.encounter == 1 && frame.world.encounter_countdown == 0 && c.window_state == 0 && no_menu_shown(c)) {
    l.blink_counter = static_cast<std::int16_t>(l.blink_counter + 1);
    if (l.blink_counter > 48) l.blink_counter = 0;
    // Each cycle holds two triangle waves. Counter 6 gives 48, 12 gives the peak 96 and 24 gives
    // 0; counter 25 folds back to k = 1 and rises again from 8.
    const std::int32_t k = l.blink_counter < 25 ? l.blink_counter : l.blink_counter - 24;
    l.blink = static_cast<std::int16_t>(k < 12 ? 8 * k : 192 - 8 * k);
  } else {
    l.blink = 0;
  }
}

// Eight tiles of the layer's cell over the 512 x 448 screen in the cover colour.
void draw_cover(FieldUiState& state) {
  MenuController& c = state.ctrl;
  SprList& layer = c.layers.plain[kCoverLayer];
  // The colour is clamped to 0 to 23 before it is used as an index, so a negative value cannot
  // wrap to a huge one.
  layer.set_sprite(state.font.colours, static_cast<std::size_t>(std::clamp<std::int32_t>(c.levels.cover_colour, 0, 23)));
  layer.pen.alpha = c.levels.cover;
  layer.pen.width = 128;
  layer.pen.height = 224;
  for (const float y : {0.0f, 224.0f}) {
    for (const float x : {0.0f, 128.0f, 256.0f, 384.0f}) {
      layer.pen.x = x;
      layer.pen.y = y;
      layer.push_sprite(0);
    }
  }
}

// The noise mode's requests; the world's own disturbance and its sound in mode 5.
void noise_mode(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const std::int32_t n = frame.frame_counter;
  // A request is both recorded for the frame and carried out at once. update_driver clears the
  // record at the start of the next frame.
  auto request = [&](DisplayRequest r) {
    c.display_requests.push_back(r);
    display_request(state, frame, r);
  };
  auto burst = [&] { request(noise_burst_request(c.random)); };
  auto general = [&] {
    // Riding allows bursts whatever else is open; otherwise the plain field must be showing, with
    // no menu ban and no event word.
    const bool bursts = frame.world.riding || (c.window_state == 0 && no_menu_shown(c) && c.menu_ban == 0 &&
                                               frame.world.event_word == 0);
    if (bursts) {
      // The frame test comes first, so the random source advances only on every 64th frame. One in
      // four of those gives a burst of equal strengths from 4 to 12.
      if (n % 64 == 0 && field_rand(c.random) % 4 == 0) {
        const std::int32_t v = std::int32_t(field_rand(c.random) % 9) + 4;
        request({0, v, v, v});
      }
    } else if (c.current != 62 && c.current != 66) {
      request({0, 0, 0, 0});
    }
  };
  const std::int16_t mode = c.noise;
  if (mode == 0) return;
  // Mode 2 is a single shot: it clears itself, so the next pass makes no request.
  if (mode == 2) {
    request({0, 12, 12, 12});
    c.noise = 0;
    return;
  }
  if (state.personal.volume != 0) {
    // Bit 6 flips every 64 frames. In mode 3, frame 0 always bursts, frame 64 does so on an odd
    // draw, and frame 128 always does again.
    const bool bit6 = (n & 64) != 0;
    if (mode == 3) {
      if (n % 64 == 0 && (!bit6 || field_rand(c.random) % 2 == 1)) burst();
    } else if (mode == 4) {
      if (n % 16 == 0) request({0, 255, 255, 255});
    } else if (mode == 5) {
      // In mode 5, frames 0 and 32 burst, while frames 64 and 96 take the full-strength request
      // three times in four. The world's disturbance goes out on all four.
      if (n % 32 == 0) {
        if (!bit6) {
          burst();
        } else if (field_rand(c.random) % 4 != 0) {
          request({0, 255, 255, 255});
        } else {
          burst();
        }
        frame.push({.kind = event_kind::kWorldNoise, .a = 2, .b = 1, .c = 30, .d = 2});
      }
      if (n % 8 == 0) frame.push({event_kind::kSound, 258});
    } else {
      general();
    }
    return;
  }
  // With the volume at 0, modes 4 and 5 have no branch of their own and fall through to general().
  if (mode == 3 && frame.world.town_number == 4 && frame.world.place_kind == 0) {
    if (n % 16 == 0) {
      const std::int32_t a = std::int32_t(field_rand(c.random) % 10) + 4;
      const std::int32_t b = std::int32_t(field_rand(c.random) % 10) + 4;
      request({0, a, 255, b});
    }
    return;
  }
  general();
}

}  // namespace

MenuLayers::MenuLayers() {
  for (std::size_t i = 0; i < kLayerCount; ++i) plain[i].pen.sheet = static_cast<std::uint32_t>(i);
  plain[kSpareLayer].pen.sheet = 19;
  // The low byte is always 12 and the next byte cycles through 0 to 3, so slot 6 gets 12 | 2 << 8
  // = 524.
  for (std::size_t i = 0; i < kFaceSlots; ++i) faces[i].pen.sheet = 12u | static_cast<std::uint32_t>(i % 4) << 8;
  for (SprList& p : panels) p.pen.sheet = 0;
}

void MenuLayers::reset_scales() {
  for (SprList& l : plain) l.reset_scale();
  for (SprList& l : faces) l.reset_scale();
  for (SprList& l : panels) l.reset_scale();
}

// Word 0 is off, 1 rising, 2 full and 3 falling; any other word leaves the level alone. The result
// is true only on the pass that ends a fall. With top 104, up 15 and down 28, a rise takes seven
// passes and a fall four (76, 48, 20, 0).
bool step_transition(std::int16_t& word, std::int16_t& level, std::int16_t top, std::int16_t up, std::int16_t down) {
  switch (word) {
    case 0: level = 0; return false;
    case 1:
      level = static_cast<std::int16_t>(level + up);
      if (level >= top) {
        level = top;
        word = 2;
      }
      return false;
    case 2: level = top; return false;
    case 3:
      level = static_cast<std::int16_t>(level - down);
      if (level <= 0) {
        level = 0;
        word = 0;
        return true;
      }
      return false;
    default: return false;
  }
}

// Moves one layer's records into the frame's draw list. An entry is added even when the layer is
// empty, and it then carries the pen's sheet.
void take_layer(FieldUiState& state, std::size_t layer, std::size_t index) {
  MenuLayers& l = state.ctrl.layers;
  DrawList& out = state.ctrl.batches;
  // An empty layer keeps its list; one with records takes a spare list in its place.
  auto move_records = [&l](SprList& list, DrawEntry& e) {
    if (list.records.empty()) return;
    std::vector<SprRecord> next;
    if (!l.spare.empty()) {
      next = std::move(l.spare.back());
      l.spare.pop_back();
    }
    e.records = std::exchange(list.records, std::move(next));
    // The first record's sheet replaces the pen's, which may have changed since that record was
    // pushed.
    e.sheet = std::int32_t(e.records.front().sheet);
    // Each record that leaves with a text buffer is matched by a spare one, so the layer can write
    // its next texts without allocating, as long as spares last.
    for (const SprRecord& r : e.records)
      if (r.text && !l.text_spare.empty()) {
        list.text_room.push_back(std::move(l.text_spare.back()));
        l.text_spare.pop_back();
      }
  };
  auto sprites = [&](SprList& list) {
    DrawEntry e{.kind = DrawKind::Sprites, .sheet = std::int32_t(list.pen.sheet)};
    move_records(list, e);
    out.push_back(std::move(e));
  };
  auto text = [&](SprList& list, const Bytes& bytes, std::uint32_t number, std::size_t layer_no, std::size_t slot) {
    DrawEntry e{.kind = DrawKind::Text, .sheet = std::int32_t(list.pen.sheet)};
    move_records(list, e);
    if (!l.text_spare.empty()) {
      e.text = std::move(l.text_spare.back());
      l.text_spare.pop_back();
    }
    e.text.assign(bytes.begin(), bytes.end());
    // The number fills the low 32 bits and the layer and slot the 16 above them. Face slot 2 of
    // layer 9 gives 9 + 512 = 0x209 there, so equal numbers in different slots keep distinct keys.
    e.key = std::uint64_t{number} | std::uint64_t((layer_no + 256 * slot) & 0xFFFF) << 32;
    out.push_back(std::move(e));
  };
  if (layer >= 5 && layer <= 8) return text(l.plain[layer], l.texts[layer], 0, layer, 0);
  if (layer == kFaceLayer) {
    if (index >= l.faces.size() || index >= l.face_texts.size())
      fatal(fmt::format("face slot {} past the layer's {} slots", index, l.faces.size()));
    return text(l.faces[index], l.face_texts[index], l.face_numbers[index], layer, index);
  }
  if (layer == kPanelLayer) {
    if (index >= l.panels.size()) fatal(fmt::format("panel slot {} past the layer's {} slots", index, l.panels.size()));
    return sprites(l.panels[index]);
  }
  sprites(l.plain[layer < kLayerCount ? layer : kSpareLayer]);
}

// The return path for take_layer's buffers: call it only when the list has been fully used, since
// it empties the entries.
void recycle_draw_list(DrawList& list, MenuLayers& layers) {
  const auto keep_text = [&layers](Bytes& text) {
    if (text.capacity() != 0 && layers.text_spare.size() < kMaxSpareTexts) layers.text_spare.push_back(std::move(text));
  };
  for (DrawEntry& e : list) {
    keep_text(e.text);
    // The texts must be taken out before the records are cleared below, because clearing destroys
    // them.
    for (SprRecord& r : e.records)
      if (r.text) keep_text(*r.text);
    if (e.kind == DrawKind::MessageBox && layers.message_room.capacity() < e.message.capacity())
      layers.message_room = std::move(e.message);
    if (e.records.capacity() == 0 || layers.spare.size() >= kMaxSpareLists) continue;
    e.records.clear();
    layers.spare.push_back(std::move(e.records));
  }
  list.clear();
}

// Levels are stepped before anything is drawn with them, and layers are filled before take_layer
// empties them. Both orders matter: a layer filled after its turn would show a frame late.
void fieldui_disp(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuLayers& layers = c.layers;
  // 1-2.
  layers.face_numbers.fill(0);
  if (c.lists.empty()) fatal("min > max. min = 0, max = -1");
  // 3.
  step_blink(state, frame);
  // 4. The focus view, kept for the whole pass.
  c.hud.focus = focus_of(state, frame);
  const std::optional<CharaView>& focus = c.hud.focus;
  // 5. The window, and the pen its frames and cursors draw with.
  step_window(c);
  SprPen& window_pen = layers.plain[kWindowLayer].pen;
  window_pen.alpha = c.levels.window;
  window_pen.width = 14, window_pen.height = 16;
  window_pen.cell_w = 14, window_pen.cell_h = 16, window_pen.page = 18;
  // 6-7.
  layers.reset_scales();
  // step_window has already run, so the pass that finishes a close no longer draws the menu.
  if (c.levels.menu_shown != 0) menu_draw_dispatch(state, frame);
  // 8.
  draw_list_window(state, frame, focus ? std::optional<std::uint32_t>(focus->condition) : std::nullopt);
  // 9. The cover.
  step_transition(c.cover_state, c.levels.cover, kCoverTop, 15, 28);
  if (c.levels.cover != 0) draw_cover(state);
  // 10. The dim level goes to the host every pass, 0 included.
  step_transition(c.dim_state, c.levels.dim, kLevelTop, 15, 28);
  frame.push({.kind = event_kind::kDim, .level = F::div(F::from_i32(c.levels.dim), 128.0f)});
  // 11.
  step_transition(c.gauge_state, c.levels.bracelet, kLevelTop, 15, 28);
  draw_bracelet(state, frame);
  // 12. The field texts' pens.
  for (const std::size_t n : {std::size_t{7}, std::size_t{8}}) {
    SprPen& p = layers.plain[n].pen;
    p.width = 128;
    p.cell_w = 128, p.cell_h = 16, p.page = 1;
  }
  field_texts_into(layers.texts[7], state, frame, focus);
  // Layer 8 repeats layer 7's texts and enters the draw list ahead of it, so the same words are
  // drawn twice, layer 7 last.
  layers.texts[8] = layers.texts[7];
  // 13.-15. The focus panel and markers, the members' panels and banners, the mail sign.
  draw_focus_hud(state, frame, focus);
  draw_member_hud(state, frame);
  draw_mail_sign(state, frame);
  // 16.
  layers.reset_scales();
  // 17. The own message window.
  {
    DrawEntry box{.kind = DrawKind::MessageBox};
    // The buffer is lent to the entry and comes back through recycle_draw_list.
    box.message = std::move(layers.message_room);
    c.box.update(box.message, frame.cursor_mode, state.font.colours);
    c.batches.push_back(std::move(box));
  }
  // 18.
  for (const demo::FadeDraw& d : c.fade.step())
    c.batches.push_back(
        {.kind = DrawKind::ScreenRect, .from = d.from, .to = d.to, .step = d.counter, .steps = d.length});
  // 19. The layers in their fixed order.
  for (const std::size_t n : {6, 8, 10, 1, 5, 7}) take_layer(state, n, 0);
  for (std::size_t i = 0; i < kFaceSlots; ++i) {
    std::uint8_t& shown = layers.face_shown[i];
    // Slot 0 goes out for any nonzero mark, the others only for exactly 1. The mark then returns
    // to 1, so hiding a face lasts one pass and must be asked for again.
    if (i == 0 ? shown != 0 : shown == 1) take_layer(state, kFaceLayer, i);
    shown = 1;
  }
  for (const std::size_t n : {14, 2}) take_layer(state, n, 0);
  // Slot 3 belongs to no party member and always goes out; testing it first also keeps it from
  // indexing the party.
  for (std::size_t i = 0; i < kPanelSlots; ++i)
    if (i == 3 || frame.world.party[i]) take_layer(state, kPanelLayer, i);
  for (const std::size_t n : {0, 4, 15, 13, 17, 16}) take_layer(state, n, 0);
  draw_chat_balloons(state, frame);
  for (const std::size_t n : {11, 18, 3}) take_layer(state, n, 0);
  // 20. The noise reads the picture drawn so far, so its items go last.
  noise_mode(state, frame);
  if (c.screen_noise) {
    auto items = c.screen_noise->draw();
    if (!items.empty())
      c.batches.push_back(
          {.kind = DrawKind::Prebuilt, .items = std::make_shared<std::vector<gs::GsItem>>(std::move(items))});
  }
}

}  // namespace tovel::fieldui
