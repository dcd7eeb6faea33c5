// One field UI frame, the reset on the world's return to its field state, and the item
// use resumed with the commands the world produced.
#include <algorithm>

#include "tovel/battle/ride.h"
#include "tovel/desktop/posed_draw.h"
#include "tovel/fieldui/menus/murk.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

void FieldUiState::lend_in(const desktop::SaveContext& context, std::uint64_t value) {
  if (auto* plain = std::get_if<std::uint64_t>(&ctrl.random)) *plain = value;
  // A menu that draws advances the world's generator exactly as a direct draw would.
  // Copied over the generator's own words, which keep their room from frame to frame.
  if (ctrl.own_generator == 0) *ctrl.generator = context.rng;
}

void FieldUiState::lend_out(desktop::SaveContext& context, std::uint64_t& value) const {
  if (const auto* plain = std::get_if<std::uint64_t>(&ctrl.random)) value = *plain;
  if (ctrl.own_generator == 0) context.rng = *ctrl.generator;
}

void FieldUiState::fill_context(FieldUiFrame& frame, const PadFrame& pad, desktop::SaveContext& context,
                                std::int32_t frame_counter) {
  frame.pad = &pad;
  frame.context = &context;
  frame.personal = &personal;
  frame.font = &font;
  frame.events = &events;
  frame.frame_counter = frame_counter;
  frame.cursor_mode = 2;
}

namespace {

// A frame kept past its run holds nothing of the caller's: its context is refilled when
// the item use resumes.
void forget_context(FieldUiFrame& frame) {
  frame.pad = nullptr;
  frame.context = nullptr;
  frame.personal = nullptr;
  frame.font = nullptr;
  frame.events = nullptr;
}

}  // namespace

void FieldUiState::run(const PadFrame& pad, const HostInput& input, desktop::SaveContext& context,
                       std::uint64_t& value, std::int32_t frame_counter) {
  // 1. The record menu's card operation runs on its own once started.
  if (ctrl.card_busy == 1) ctrl.save_sys.update(*ctrl.card, *context.save);
  // The marks over characters age a frame; a timer at 0 is free for the next mark.
  for (MarkTimer& m : notices.marks) m.frames = std::max(m.frames - 1, 0);
  // 2. The world's random state in.
  lend_in(context, value);
  // 3. A fresh frame from the host's record, copied over the last one so that its lists
  // and names keep their room.
  FieldUiFrame& frame = frame_room;
  frame.world = input;
  frame.subject = input.subject;
  frame.previous_subject = input.previous_subject;
  fill_context(frame, pad, context, frame_counter);
  // 4. The controller's step; its batches replace the draw list.
  {
    DrawList items = update_driver(*this, frame);
    draw.swap(items);
    // The old list's room serves the next frame's batches, its record lists the layers.
    recycle_draw_list(items, ctrl.layers);
    ctrl.batches.swap(items);
  }
  // 5. The open book's step: a book its own step puts into the slot is dropped.
  if (ctrl.book) {
    std::unique_ptr<RecordBook> book = std::move(ctrl.book);
    DrawList pages = book->step(*this, frame);
    draw.insert(draw.end(), std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
    ctrl.book = std::move(book);
  }
  // 6. The random state back to the world.
  lend_out(context, value);
  // 7. A frame that ends with an item use waiting is kept for the use's resumption.
  saved.reset();
  if (std::holds_alternative<ItemUseMarker>(ctrl.queue)) {
    forget_context(frame);
    saved = std::move(frame);
  }
  // 8. The banner, drawn in front of everything else.
  if (banner) {
    if (banner_step(*banner, font.colours)) {
      if (!banner->list.records.empty()) {
        DrawEntry entry{.kind = DrawKind::Sprites, .sheet = std::int32_t(banner->list.records.front().sheet)};
        entry.records = banner->list.take();
        draw.insert(draw.begin(), std::move(entry));
      }
    } else {
      banner.reset();
    }
  }
}

void FieldUiState::run_and_render(const PadFrame& pad, const HostInput& input, desktop::SaveContext& context,
                                  std::uint64_t& value, std::int32_t frame_counter, desktop::Layers* layers) {
  run(pad, input, context, value, frame_counter);
  if (layers) render(*layers, desktop::PlayerNames::from_save(context));
}

void FieldUiState::render(desktop::Layers& layers, const desktop::PlayerNames& names) const {
  // The gate skill's scene goes under the menus, which keep to the sprite layer above.
  for (const MurkSceneDraw& scene : ctrl.scene_draws)
    draw_murk_scene(scene, layers, desktop::kPosedLayer, layers.view);
  render_draw_list(draw, {.textures = &textures, .font = &font, .names = &names, .faces = face_ids,
                          .scale = render_scale},
                   layers);
}

void FieldUiState::reset(desktop::SaveContext& context, std::uint64_t& value, std::span<const std::int32_t, 3> rows,
                         bool in_town, std::int32_t town_index) {
  // 1. The random source goes to the fresh record; a plain value is the world's own.
  RandomSource random = std::exchange(ctrl.random, std::uint64_t{1});
  const std::array<std::int32_t, 4> kept_rows = ctrl.party_rows;
  if (std::holds_alternative<std::uint64_t>(random)) random = value;
  // 2. The fresh record, with what the menus keep carried over.
  MenuController fresh = build_core(personal, std::move(random));
  reset_keep(fresh, ctrl);
  ctrl = std::move(fresh);
  // 3. The breeder counts the town's occupied pens (later volumes only).
  ctrl.occupied_pens = 0;
  if (in_town && personal.volume != 0) {
    for (std::int32_t pen = 0; pen < 3; ++pen)
      if (battle::save_party_slot(*context.save, static_cast<std::uint32_t>(town_index), pen) >= 0)
        ++ctrl.occupied_pens;
  }
  // 4.
  draw.clear();
  saved.reset();
  // 5.
  if (const auto* plain = std::get_if<std::uint64_t>(&ctrl.random)) value = *plain;
  // 6. A row 0 names the first character only while byte 26481 is set; else row 18.
  const bool keep_zero = party_row_flag(*context.save);
  ctrl.party_rows = kept_rows;
  for (std::size_t i = 0; i < 3; ++i) {
    if (rows[i] < 0) continue;
    ctrl.party_rows[i] = rows[i] == 0 && !keep_zero ? 18 : rows[i];
  }
}

void FieldUiState::resume_item_use(ControlCommands commands, const PadFrame& pad, desktop::SaveContext& context,
                                   std::uint64_t& value, std::int32_t frame_counter, desktop::Layers* layers) {
  // 1. Without a waiting frame the commands have no use to belong to.
  if (!saved) return;
  FieldUiFrame frame = std::move(*saved);
  saved.reset();
  // 2.
  if (std::holds_alternative<ItemUseMarker>(ctrl.queue))
    ctrl.queue = std::deque<ControlCommand>(std::make_move_iterator(commands.begin()),
                                            std::make_move_iterator(commands.end()));
  // 3. The saved frame keeps its two list window subjects.
  lend_in(context, value);
  fill_context(frame, pad, context, frame_counter);
  // 4.
  if (auto step = control_step(*this, frame)) ctrl.pending = step;
  if (ctrl.talk_request.kind == 2) display_pass(*this, frame);
  // 5.
  recycle_draw_list(draw, ctrl.layers);
  std::swap(draw, ctrl.batches);
  // 6.
  lend_out(context, value);
  // A sequence that starts a further use waits on this frame again.
  if (std::holds_alternative<ItemUseMarker>(ctrl.queue)) {
    forget_context(frame);
    saved = std::move(frame);
  }
  if (layers) render(*layers, desktop::PlayerNames::from_save(context));
}

}  // namespace tovel::fieldui
