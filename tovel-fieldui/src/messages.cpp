// The message windows as the event host and the area host drive them, announcements,
// chat lines and what the world's notices post. Every text reaches the boxes through
// their openers, which drop what does not fit.
#include <algorithm>

#include "tovel/fieldui/messages.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

desktop::OptText opt_view(const std::optional<Bytes>& text) {
  return text ? desktop::OptText(desktop::TextBytes(*text)) : std::nullopt;
}

std::array<desktop::OptText, 3> views(const std::array<std::optional<Bytes>, 3>& pieces) {
  return {opt_view(pieces[0]), opt_view(pieces[1]), opt_view(pieces[2])};
}

// The slot takes its lines as a list; a missing piece is an empty line.
std::array<desktop::TextBytes, 3> slot_lines(const std::array<std::optional<Bytes>, 3>& pieces) {
  std::array<desktop::TextBytes, 3> lines;
  for (std::size_t i = 0; i < 3; ++i)
    if (pieces[i]) lines[i] = *pieces[i];
  return lines;
}

}  // namespace

void FieldUiState::message_open(const MessageRequest& request, const SaveData& save) {
  if (slot_mode) {
    slot.load_names(save);
    const std::uint32_t mode = slot_mode_word(request.mode);
    const std::array<desktop::TextBytes, 3> lines = slot_lines(request.pieces);
    slot.open(std::uint8_t(mode & 0xFF), request.word, opt_view(request.text), lines);
  } else {
    const desktop::PlayerNames names = desktop::PlayerNames::of(save);
    const std::array<desktop::OptText, 3> rest = views(request.pieces);
    switch (request.mode) {
      case 1:
      case 2:
        ctrl.box.say({rest[0], rest[1], rest[2], std::nullopt}, names);
        // Mode 2 shows its lines without waiting for the player.
        if (request.mode == 2) ctrl.box.answer_state = 0, ctrl.box.lockout = 0;
        break;
      case 0: ctrl.box.tell_keep(request.word, opt_view(request.text), rest, names); break;
      default: ctrl.box.tell(request.word, opt_view(request.text), rest, names); break;
    }
  }
  events.push_back({.kind = event_kind::kVoice, .a = request.event_a, .b = request.event_b});
}

std::uint32_t FieldUiState::message_check(const PadFrame& pad, const desktop::SaveContext& context) {
  std::uint32_t answer = 0;
  if (slot_mode) {
    answer = slot.answer(pad.pressed, pad.repeat);
    push_codes(slot.codes);
    slot.codes.clear();
  } else {
    std::vector<desktop::MenuCode> codes;
    const std::uint32_t confirm = context.save ? desktop::confirm_mask_of(*context.save) : 0;
    answer = ctrl.box.step(pad.pressed, pad.repeat, confirm, codes);
    push_codes(codes);
  }
  return answer;
}

void FieldUiState::message_close() {
  if (slot_mode)
    slot.close();
  else
    ctrl.box.close();
}

void FieldUiState::talk_ask(std::uint32_t talk_id, const desktop::SaveContext& context) {
  const TalkText record = talk_text(talk_pages, talk_id);
  const std::optional<Bytes> question = talk_question(talk_pages, talk_id);
  std::array<desktop::TextBytes, 3> choices;
  for (std::size_t i = 0; i < 3; ++i) choices[i] = record.lines[i];
  ctrl.box.ask(static_cast<std::uint32_t>(record.value), opt_view(question),
               std::span<const desktop::TextBytes>(choices.data(), std::size_t(record.count)),
               desktop::PlayerNames::from_save(context));
}

void FieldUiState::announce(std::span<const Bytes> pieces, std::size_t count, const desktop::PlayerNames& names) {
  std::array<desktop::OptText, 4> texts;
  for (std::size_t i = 0; i < std::min({count, pieces.size(), std::size_t{4}}); ++i) texts[i] = desktop::TextBytes(pieces[i]);
  ctrl.box.say(texts, names);
}

void FieldUiState::announce_text(std::uint32_t text_id, std::span<const std::uint8_t> text, const SaveData& save) {
  // A world text is framed by the announcement's prefix and suffix; an id with low bits
  // set names no world text and shows an empty announcement.
  Bytes framed;
  const bool shown = (text_id & 0xFFFF) == 0;
  if (shown) {
    framed = {'#', 'Y'};
    framed.insert(framed.end(), text.begin(), text.end());
    framed.insert(framed.end(), personal.announce_suffix.begin(), personal.announce_suffix.end());
  }
  if (slot_mode) {
    slot.load_names(save);
    std::array<desktop::TextBytes, 4> lines;
    if (shown) lines[0] = personal.announce_prefix, lines[1] = framed;
    slot.open(1, 0, std::nullopt, std::span<const desktop::TextBytes>(lines.data(), lines.size()));
  } else {
    std::array<desktop::OptText, 4> texts;
    if (shown) texts[0] = desktop::TextBytes(personal.announce_prefix), texts[1] = desktop::TextBytes(framed);
    ctrl.box.say(texts, desktop::PlayerNames::of(save));
  }
}

void FieldUiState::chat_line(std::int32_t speaker, std::span<const std::uint8_t> text,
                             const desktop::PlayerNames& names) {
  ctrl.chat.set(speaker, text, &font, names);
}

void FieldUiState::chat_table_line(std::int32_t speaker, std::int32_t index, const desktop::PlayerNames& names) {
  // The order texts frame a line of the order names: the frame table's sixth and seventh
  // entries around it, each only when the table has it.
  const TextList& frame = personal.order_actions;
  const TextList& lines = personal.order_names;
  Bytes text;
  const auto append = [&text](const Bytes& part) { text.insert(text.end(), part.begin(), part.end()); };
  if (frame.size() >= 6) append(frame[5]);
  if (index >= -1 && std::size_t(index + 1) < lines.size()) append(lines[std::size_t(index + 1)]);
  if (frame.size() >= 7) append(frame[6]);
  chat_line(speaker, text, names);
}

std::int32_t FieldUiState::add_spc_item(const HostInput& input, desktop::SaveContext& context, std::int32_t item,
                                        std::span<const std::int32_t, 3> numbers) {
  PadFrame pad;
  FieldUiFrame frame = FieldUiFrame::build(input);
  fill_context(frame, pad, context, 0);
  const SpecialItemAnswer answer = special_item_step(*this, frame, item, numbers);
  for (std::size_t i = 0; i < answer.grants.size(); ++i) {
    const SpecialItemGrant& g = answer.grants[i];
    // The first grant is one item; the second adds what its count word holds beyond one.
    if (i == 0) grant_special_item(context, g.row, g.column, 1);
    else if (g.count > 1) grant_special_item(context, g.row, g.column, g.count - 1);
  }
  return answer.answer;
}

SpecialItemAnswer special_item_step(FieldUiState&, FieldUiFrame&, std::int32_t, std::span<const std::int32_t, 3>) {
  // The talk module's special-item step lands with the talk menus; until then no item
  // is special and nothing is granted.
  return {};
}

void grant_special_item(desktop::SaveContext&, std::int32_t, std::int32_t, std::int32_t) {}

// The world's notices: lines into the chat balloons, marks into the first free timer,
// the rest kept as given.
void FieldUiState::post_line(std::uint32_t code, std::span<const std::uint8_t> text,
                             const desktop::PlayerNames& names) {
  // A balloon names its speaker by the character's code, as the frame's speaker list does.
  chat_line(static_cast<std::int32_t>(code), text, names);
}

void FieldUiState::post_message(std::uint32_t code) { notices.messages.push_back(code); }

void FieldUiState::clear_slot_words() { ++notices.slot_word_clears; }

bool FieldUiState::add_mark(std::uint32_t code, std::int32_t value) {
  auto free = std::ranges::find_if(notices.marks, [](const MarkTimer& m) { return m.frames <= 0; });
  if (free == notices.marks.end()) return false;
  *free = MarkTimer{.frames = kMarkFrames, .value = value, .code = code};
  return true;
}

void FieldUiState::draw_markers(SprList& markers) { notices.markers = markers.take(); }

}  // namespace tovel::fieldui
