// Menus 21, 23 and 47: phase machines on the controller's step word. Phase 0 opens the
// partner's line; phase 1 waits on the list or the talk. A talk ends by cancel, by the
// host's break-off, when the partner's record is gone or, in 23, when it is answered.
#include "tovel/fieldui/menus/talk.h"

#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace talk_menus {

namespace fm = field_menu;
using town_menu::Answer;
using town_menu::close_talk;
using town_menu::partner_id;

constexpr std::uint32_t kTalkMemberFlag = 0x4, kTalkTraderFlag = 0x8, kTalkBreederFlag = 0x08000000;
constexpr std::uint32_t kTalkFirstServerMask = 0x08001F00, kTalkLaterServerMask = 0x18001F00;
constexpr std::int32_t kTalkFirstTown = 66, kTalkLastTown = 79, kTalkFirstVoiced = 141;
constexpr std::int32_t kTalkMemberVoice = -31, kTalkNoVoice = -1;
constexpr std::size_t kTalkStoryBytes = 8716, kTalkLaterStoryBytes = 35254, kTalkOfferBytes = 7606, kTalkRaceByte = 9128;
constexpr std::size_t kTalkSharedCounter = 26730;
constexpr std::int32_t kTalkCounterCap = 99;
constexpr std::uint32_t kTalkRecordBytes = 12;

bool town_trader(std::int32_t c) { return c >= kTalkFirstTown && c <= kTalkLastTown; }

// The story byte of character c; 0 for a negative one or without a save.
std::uint32_t story_byte(const FieldUiFrame& frame, std::int32_t c) {
  if (c < 0) return 0;
  const std::size_t at = c < 18 ? kTalkStoryBytes + std::size_t(c) : kTalkLaterStoryBytes + std::size_t(c);
  return at < SaveData::kSize ? fm::save_byte(frame, at) : 0;
}

std::uint32_t word_at(const FieldUiState& state, std::uint32_t address) { return talk_word(state.talk_pages, address); }

// Back to the list the talk came from, at phase `phase`.
void back_to_parent(FieldUiState& state, std::int16_t phase) {
  MenuController& c = state.ctrl;
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = phase, c.sub_counter = 0;
  c.sub_lists = {};
}

bool break_off(const FieldUiFrame& frame) { return frame.world.break_off; }

std::optional<MenuStep> talk_menu_entry(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  frame.push({event_kind::kMenuOpen, 1});
  if (!frame.subject) return close_talk(state, frame, 0);
  c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
  if (c.host_open != 0) {
    const std::optional<PcCard> card = talk_partner_card(state, frame);
    if (card && card->c != 0) {
      push_event_21(frame, partner_id(frame), 14);
      const auto ch = static_cast<std::int16_t>(card->d);
      const std::uint32_t record = word_at(state, card->c + 4 * story_byte(frame, ch));
      open_talk(state, frame, record, card->name, kTalkMemberVoice, 2 * ch);
    }
    menu_list(c.lists, c.current).cursor_row = 0;
    if (SaveData* save = fm::frame_save(frame))
      raise_talk_counter(*save, std::uint8_t(state.personal.volume), card ? card->a : 0,
                         card ? static_cast<std::int16_t>(card->d) : 0);
  }
  c.talk_words.index = 1;
  c.step = 1;
  return std::nullopt;
}

std::optional<MenuStep> talk_menu_list(FieldUiState& state, FieldUiFrame& frame) {
  cursor_step_grid(state, 0, 0, false, frame);
  if (!frame.subject) return close_talk(state, frame, 1);
  if (break_off(frame)) {
    push_event_21(frame, partner_id(frame), 0);
    return close_talk(state, frame, 1);
  }
  switch (town_menu::pad_answer(frame)) {
    case Answer::Cancel:
      frame.push({event_kind::kConfirm});
      push_event_21(frame, partner_id(frame), 0);
      return close_talk(state, frame, 1);
    case Answer::Confirm: {
      frame.push({event_kind::kConfirm});
      // Row 0 (Talk) keeps the partner current; the others read it as the previous one.
      if (menu_list(state.ctrl.lists, state.ctrl.current).cursor_row != 0) set_partner_record(frame, std::nullopt);
      std::optional<MenuStep> opened = open_child_menu(state, frame);
      state.message_close();
      return opened;
    }
    case Answer::None: return std::nullopt;
  }
  return std::nullopt;
}

// The record a walking trader says: its first three talks cycle through the records at
// 12 + 4i, later ones always say the record at 4.
std::uint32_t trader_record(FieldUiState& state, const FieldUiFrame& frame, const PcCard& card) {
  TalkWords& t = state.ctrl.talk_words;
  std::uint32_t offset = 4;
  if (t.count < 3) {
    ++t.count;
    const std::int32_t i = t.index;
    offset = std::uint32_t(12 + 4 * (3 * std::int32_t(story_byte(frame, 0)) + i));
    t.index = static_cast<std::int16_t>(i >= 2 ? 0 : i + 1);
  }
  return word_at(state, card.c + offset);
}

void open_action_talk(FieldUiState& state, FieldUiFrame& frame, const PcCard& card) {
  const TalkWords& t = state.ctrl.talk_words;
  const auto ch = static_cast<std::int16_t>(card.d);
  const auto i = static_cast<std::uint32_t>(t.index);
  const bool later = state.personal.volume != 0;
  const std::uint32_t server_mask = later ? kTalkLaterServerMask : kTalkFirstServerMask;
  if (card.a & kTalkMemberFlag) {
    const std::uint32_t record = word_at(state, card.c + 4 * story_byte(frame, ch)) + kTalkRecordBytes * i;
    open_talk(state, frame, record, card.name, kTalkMemberVoice, 2 * ch + 1);
  } else if (card.a & kTalkTraderFlag) {
    if (town_trader(ch)) {
      tpc_offer_talk(state, frame, card);
      return;
    }
    open_talk(state, frame, trader_record(state, frame, card), card.name, kTalkNoVoice, kTalkNoVoice);
  } else if (card.a & server_mask) {
    const bool race_line = later && (card.a & kTalkBreederFlag) != 0 && t.race_step >= 3 &&
                           fm::save_byte(frame, kTalkRaceByte) >= 3;
    const auto server = static_cast<std::uint32_t>(frame.world.server);
    const std::uint32_t record = race_line ? state.personal.menu_texts.talk.race_talk
                                           : word_at(state, card.c + 4 * server) + kTalkRecordBytes * i;
    open_talk(state, frame, record, card.name, kTalkNoVoice, kTalkNoVoice);
  } else {
    const std::vector<std::int32_t>& groups = state.personal.menu_texts.talk.voice_groups;
    const std::int32_t v = ch - kTalkFirstVoiced;
    const std::int32_t voice = v >= 0 && std::size_t(v) < groups.size() ? groups[std::size_t(v)] : kTalkNoVoice;
    open_talk(state, frame, card.c + kTalkRecordBytes * i, card.name, voice, t.index);
  }
}

Bytes joined_bytes(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (std::span<const std::uint8_t> p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::optional<Bytes> line_or_none(Bytes line) {
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace talk_menus

std::optional<PcCard> talk_partner_card(const FieldUiState& state, const FieldUiFrame& frame) {
  if (!frame.subject) return std::nullopt;
  const PcSource& source = state.ctrl.talk_partner;
  if (source.kind == 2 || source.reference != frame.subject->reference) return std::nullopt;
  if (source.kind & 1) return pc_card(source, frame, frame.subject->reference, {});
  const auto& people = state.personal.menu_texts.trade.people;
  const HostInput& w = frame.world;
  const std::int32_t row = w.substitute && w.substitute_reference == source.reference ? w.substitute_index : source.index;
  if (row < 0 || std::size_t(row) >= people.size()) return std::nullopt;
  return people[std::size_t(row)];
}

void raise_talk_counter(SaveData& save, std::uint8_t volume, std::uint32_t flags, std::int16_t character) {
  using namespace talk_menus;
  const std::optional<std::size_t> at = trade_counter_offset(volume, flags, character);
  if (!at) return;
  const bool member = (flags & kTalkMemberFlag) != 0 && character >= 0;
  const bool trader = !member && (flags & 0x18) != 0 && character >= 30 && character <= 79;
  // On the first volume a character without a counter of its own shares one byte, which
  // counts every talk.
  const bool shared = volume == 0 && !member && !trader && *at == kTalkSharedCounter;
  const std::int32_t now = save.i8_at(*at);
  if (!shared && now >= 0) return;
  save.set_u8(*at, static_cast<std::uint8_t>(std::min(now + 1, kTalkCounterCap)));
}

std::int16_t next_offer(const SaveData& save, std::int16_t character, std::int16_t start) {
  using namespace talk_menus;
  if (!town_trader(character)) return -1;
  for (std::int32_t j = 1; j <= 3; ++j) {
    const std::int32_t k = ((start + j) % 3 + 3) % 3;
    if (save.u8_at(kTalkOfferBytes + 3 * std::size_t(character) + std::size_t(k)) != 0) return std::int16_t(k);
  }
  return -1;
}

Bytes offer_entry_text(std::span<const std::uint32_t, 4> list, std::size_t k, std::span<const std::uint8_t> mark,
                       std::span<const std::vector<ItemRecord>> items) {
  const std::uint32_t w = k < 4 ? list[k] : 0;
  Bytes out = number_text(std::int32_t(w >> 24));
  out.insert(out.end(), mark.begin(), mark.end());
  if ((w & 0x800000u) != 0) return out;
  const std::size_t kind = (w >> 16) & 0xFF, id = w & 0xFFFF;
  if (kind < items.size() && id < items[kind].size()) {
    const Bytes& name = items[kind][id].name;
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

void tpc_offer_talk(FieldUiState& state, FieldUiFrame& frame, const PcCard& card) {
  using namespace talk_menus;
  TalkWords& t = state.ctrl.talk_words;
  const TalkTexts& texts = state.personal.menu_texts.talk;
  const auto ch = static_cast<std::int16_t>(card.d);
  if (!t.keep_offer) {
    const SaveData* save = fm::frame_save(frame);
    t.index = save ? next_offer(*save, ch, t.index) : -1;
  }
  if (t.index < 0) {
    talk_tell(state, frame, 0, card.name,
              {line_or_none(texts.no_offer[0]), line_or_none(texts.no_offer[1]), line_or_none(texts.no_offer[2])});
    return;
  }
  t.keep_offer = false;
  std::array<std::uint32_t, 4> list{};
  const auto& towns = state.personal.menu_texts.trade.town_offers;
  const std::size_t row = std::size_t(ch - kTalkFirstTown);
  if (row < towns.size() && t.index < 3) list = towns[row][std::size_t(t.index)];
  std::int32_t n = 0;
  for (std::size_t k = 1; k < 4; ++k) n += (list[k] & 0x800000u) == 0;
  const auto entry = [&](std::size_t k) {
    return offer_entry_text(list, k, texts.count_mark, state.personal.item_records);
  };
  const Bytes line1 = joined_bytes({texts.offer_pieces[0], entry(0), texts.offer_pieces[1]});
  Bytes line2 = joined_bytes({entry(1), n == 1 ? texts.last_joiner : texts.first_joiner});
  if (n >= 2) line2 = joined_bytes({line2, entry(2), n == 2 ? texts.last_joiner : texts.line_end_joiner});
  const Bytes line3 = n == 3 ? joined_bytes({entry(3), texts.last_joiner}) : Bytes{};
  talk_tell(state, frame, 0, card.name, {line_or_none(line1), line_or_none(line2), line_or_none(line3)});
}

std::optional<MenuStep> talk_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  switch (state.ctrl.step) {
    case 0: return talk_menus::talk_menu_entry(state, frame);
    case 1: return talk_menus::talk_menu_list(state, frame);
    default: return std::nullopt;
  }
}

std::optional<MenuStep> talk_plain_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace talk_menus;
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    if (!frame.subject) return close_talk(state, frame, 3, -1);
    const std::optional<PcCard> card = talk_partner_card(state, frame);
    if (!card || card->c == 0) return close_talk(state, frame, 3, -1);
    push_event_21(frame, partner_id(frame), 15);
    open_talk(state, frame, card->c, card->name, kTalkNoVoice, kTalkNoVoice);
    c.step = 1;
    return std::nullopt;
  }
  if (c.step != 1) return std::nullopt;
  if (!frame.subject || break_off(frame)) return close_talk(state, frame, 1);
  if (talk_step(state, frame) != 0) return close_talk(state, frame, 0);
  return std::nullopt;
}

std::optional<MenuStep> talk_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace talk_menus;
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    if (!frame.subject) return close_talk(state, frame, 3, -1);
    const std::optional<PcCard> card = talk_partner_card(state, frame);
    if (!card || card->c == 0) {
      back_to_parent(state, 1);
      return std::nullopt;
    }
    push_event_21(frame, partner_id(frame), 15);
    open_action_talk(state, frame, *card);
    c.step = 1;
    return std::nullopt;
  }
  if (c.step != 1) return std::nullopt;
  if (!frame.subject) return close_talk(state, frame, 0);
  if (talk_step(state, frame) != 0) back_to_parent(state, 0);
  return std::nullopt;
}

void install_talk_menus(MenuHandlers& handlers) {
  handlers.slot(21).update = &talk_menu_update;
  handlers.slot(23).update = &talk_plain_update;
  handlers.slot(47).update = &talk_update;
}

}  // namespace tovel::fieldui
