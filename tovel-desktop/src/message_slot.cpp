/*
 * Keeps a message box together with the font, names and frame picture it is drawn with, and takes
 * it from opening to its last frame. `open` puts in a new box, `answer` steps it and starts a
 * countdown at the first nonzero result, and `message_frame` draws it while running that countdown
 * down. The box stays in the slot until `close` or the next `open`. Names and confirm mask come
 * from the save through `load_names`, which has to run before `open` measures text with those
 * names.
 */
#include "tovel/desktop/message_slot.h"

#include <utility>

#include "tovel/desktop/layers.h"

namespace tovel::desktop {

MessageSlot MessageSlot::make(KanjiFont font, std::optional<ClutTexture> picture) {
  MessageSlot slot{std::move(font), PlayerNames::make_default(), {}, std::nullopt, std::move(picture)};
  return slot;
}

DataResult<MessageSlot> MessageSlot::load(const DiscSource& disc, const Archive& archive,
                                          const SaveContext& context) {
  auto volume = disc.volume();
  if (!volume) return std::unexpected(volume.error());
  auto font = KanjiFont::load(volume->index(), archive);
  if (!font) return std::unexpected(font.error());
  auto picture = ClutTexture::window_frame(archive);
  // Only the volume and the font are required; a picture that fails to load leaves a slot that
  // shows text without a frame.
  MessageSlot slot = make(std::move(*font), picture ? std::optional(std::move(*picture)) : std::nullopt);
  slot.load_names(context);
  return slot;
}

void open_event_message(MessageBox& box, std::uint8_t kind, std::uint32_t flags, OptText text,
                        std::span<const TextBytes> lines, const PlayerNames& names) {
  if (kind == 1 || kind == 2) {
    // An empty line, or one past the list, is no line; a fourth is not shown.
    auto line = [&](std::size_t i) -> OptText {
      if (i >= lines.size() || lines[i].empty()) return std::nullopt;
      return lines[i];
    };
    box.say({line(0), line(1), line(2), std::nullopt}, names);
    // `say` has just begun to open the window. State 0 stops that fade, so `update` draws the text
    // alone.
    if (kind == 2) box.window_state = 0, box.window_level = 0;
  } else {
    // A row past the list is an empty row.
    auto row = [&](std::size_t i) -> OptText { return i < lines.size() ? OptText(lines[i]) : OptText(TextBytes{}); };
    box.tell_keep(flags, text, {row(0), row(1), row(2)}, names);
  }
}

void MessageSlot::open(std::uint8_t k, std::uint32_t flags, OptText text, std::span<const TextBytes> lines) {
  // The new box is filled before the old one is replaced, so text that still points into the old
  // box's lines is copied in time.
  MessageBox fresh;
  open_event_message(fresh, k, flags, text, lines, names);
  box = std::move(fresh);
  kind = k;
  closing = 0;
}

std::uint32_t MessageSlot::answer(std::uint32_t pressed, std::uint32_t repeat) {
  if (!box) return 1;
  const std::uint32_t result = box->step(pressed, repeat, confirm_mask, codes);
  // `step` goes on answering after the first answer, so the closing test keeps later calls from
  // restarting the timer. An empty slot counts as answered with 1.
  if (result == 0 || closing) return result;
  closing = 1;
  close_timer = kind == 0 ? 15 : 8;
  return result;
}

void MessageSlot::close() {
  box.reset();
  closing = 0;
}

std::uint32_t confirm_mask_of(const SaveData& save) {
  // The low byte comes first: bytes 0x00 and 0x40 give 0x4000.
  const auto b = save.bytes_at(SaveData::kConfirmMask, 2);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8;
}

std::uint32_t MessageSlot::load_names(const SaveContext& context) { return load_names(*context.save); }

std::uint32_t MessageSlot::load_names(const SaveData& save) {
  // A box already open keeps the lengths it measured with the earlier names.
  names = PlayerNames::of(save);
  confirm_mask = confirm_mask_of(save);
  return confirm_mask;
}

gs::GsFrame message_frame(MessageSlot& slot) {
  Layers layers;
  if (slot.box && !(slot.closing && slot.close_timer == 0)) {
    // Counted before drawing, so a timer of 8 gives exactly eight more frames; after that the
    // returned frame is empty.
    if (slot.closing) --slot.close_timer;
    const auto items = slot.box->update(1, slot.font.colours);
    const PlayerNames names = slot.names;
    MessageBox::draw(items, layers, slot.font, names, slot.picture ? &*slot.picture : nullptr);
  }
  return std::move(layers).into_frame();
}

void open_desktop_message(DesktopMessages& desktop, std::uint8_t kind, std::uint32_t flags, OptText line0,
                          std::span<const TextBytes> lines, std::int32_t count) {
  const PlayerNames names = PlayerNames::from_save(desktop.save_context());
  desktop.open_message(kind, flags, line0, lines, count, names);
}

std::uint32_t message_step_for_event(AreaMessages& host, std::span<const std::uint32_t> request) {
  // A word missing from a short request reads as 0, which means no key, but the step still counts
  // down the lockout and the delay.
  auto word = [&](std::size_t i) { return i < request.size() ? request[i] : 0u; };
  return host.message_box().step(word(1), word(3), confirm_mask_of(host.save()), host.codes());
}

}  // namespace tovel::desktop
