// The drain and the scene step. Both run mostly as steps the update driver carries out
// frame after frame; the world acts on their events between the frames (the drain's side
// effect writes the drain record, the scene plays in the area), so every wait here is on
// a word the host writes or on a fade of a fixed length.
#include "tovel/fieldui/shared_steps.h"

#include <algorithm>

#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr MenuId kGetItemStep = 67;
constexpr std::size_t kErosion = 26478, kDrainClassWords = 33831;
constexpr std::uint32_t kDark = 0x80000000u, kWhite = 0x80FFFFFFu, kGiftFlash = 0x8000FFFFu;
// A step word with this pass does no work: the step only answers itself with another pass, which
// puts the work off to the next call.
constexpr std::uint8_t kSecondPass = 1;
// The drain's two outcomes hand on to its messages with these words.
constexpr std::uint64_t kDrainRefused = 131333, kDrainTaken = 721157;

// A drain word holds the sub-step in its low byte, the pass in the second and the selector in the
// third. The two outcome words read as 0x20105 and 0xB0105: both sub-step 5 on pass 1, with
// selectors 2 and 11.
std::uint8_t sub_of(std::uint64_t w) { return w & 0xFF; }
std::uint8_t pass_of(std::uint64_t w) { return (w >> 8) & 0xFF; }
std::uint8_t selector_of(std::uint64_t w) { return (w >> 16) & 0xFF; }
MenuStep drain_word(std::uint64_t w) { return MenuStep::make(12, w); }

// The volume counts from 0, as the volume + 1 given to drain_result shows, so this holds from the
// third on.
bool later_volume_three(const FieldUiState& state) { return state.personal.volume >= 2; }

// A fade layer that has run its length, or that is no longer there.
bool fade_done(const FieldUiState& state, std::int32_t layer) {
  // A layer number out of range counts as finished, so a wait on a fade that is gone ends instead
  // of hanging.
  if (layer < 0 || std::size_t(layer) >= state.ctrl.fade.layers.size()) return true;
  const demo::FadeLayer& l = state.ctrl.fade.layers[std::size_t(layer)];
  return l.flags == 0 || l.counter >= l.length;
}

// With the counter at 0, a layer still in use makes fade_done() false again until it has run its
// length once more.
void restart_fade(FieldUiState& state, std::int32_t layer) {
  if (layer >= 0 && std::size_t(layer) < state.ctrl.fade.layers.size())
    state.ctrl.fade.layers[std::size_t(layer)].counter = 0;
}

// The event goes out only when a hold was set, so a second call pushes nothing.
void release_hold(FieldUiState& state, const FieldUiFrame& frame) {
  if (state.ctrl.hold == 0) return;
  state.ctrl.hold = 0;
  frame.push({event_kind::kHold, 0});
}

void effect(FieldUiState& state, const FieldUiFrame& frame, std::int32_t kind, std::int32_t a, std::int32_t b = 0) {
  display_request(state, frame, {kind, a, b, 0});
}

std::int32_t draw(FieldUiState& state) { return std::int32_t(field_rand(state.ctrl.random)); }

// The flicker that runs while the drain's fade goes down: new blocks and a flash every
// sixth frame at noise level 10.
std::optional<MenuStep> flicker(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // The counter starts at 0, so the first call already makes a change. One draw serves both kinds
  // 1 and 2, which keeps them equal.
  if (c.sub_counter % 6 == 0) {
    const std::int32_t v = draw(state) % 3 + 3;
    effect(state, frame, 1, v);
    effect(state, frame, 2, v);
    effect(state, frame, 3, 10);
  }
  ++c.sub_counter;
  display_pass(state, frame);
  // Sub-step 0 of drain_step() calls this again until the fade is done.
  return drain_word(0);
}

// Whether the drain is refused: half the save's erosion below a draw of 0 to 99.
bool refused(FieldUiState& state, const FieldUiFrame& frame) {
  // An erosion of 60 halves to 30, so draws 31 to 99 refuse; from 198 on no draw does. Without a
  // save the erosion is 0 and only a draw of 0 gets through.
  const std::int32_t r = draw(state) % 100;
  const std::int32_t erosion = frame.context && frame.context->save ? frame.context->save->i16_at(kErosion) : 0;
  return erosion / 2 < r;
}

void to_get_item_step(FieldUiState& state, const FieldUiFrame& frame) {
  frame.push({event_kind::kMenuOpen, 0});
  goto_menu(state, kGetItemStep);
}

// The drain's end: the branded drain for the list window's subject and the selection,
// then both list windows go.
std::optional<MenuStep> finale(FieldUiState& state, FieldUiFrame& frame) {
  // The reference must be read before the subject is reset below, or event 36 would go out with 0.
  const std::int32_t reference = frame.subject ? frame.subject->reference : 0;
  frame.push({36, reference, state.ctrl.selection});
  frame.subject.reset();
  frame.previous_subject.reset();
  frame.push({44});
  // This pairs with the event {7, 1} that drain_menu_update() pushes in step 0 under the same
  // condition.
  if (later_volume_three(state)) frame.push({7, 0});
  return std::nullopt;
}

// The empty fallback is static because a reference is returned. opt_line() then turns it into no
// line at all.
const Bytes& warning(const FieldUiState& state, std::int32_t entry) {
  static const Bytes kEmpty;
  const TextList& list = state.personal.drain_warnings;
  return entry >= 0 && std::size_t(entry) < list.size() ? list[std::size_t(entry)] : kEmpty;
}

desktop::OptText opt_line(const Bytes& text) {
  return text.empty() ? std::nullopt : desktop::OptText(desktop::TextBytes(text));
}

// Sub-step 5's message: the refusal alone, or the result under the drain's first line.
void open_drain_message(FieldUiState& state, FieldUiFrame& frame, std::uint8_t selector) {
  MenuController& c = state.ctrl;
  const desktop::PlayerNames names = frame_names(frame);
  if (selector == 2) {
    c.box.say_hold({opt_line(warning(state, 0)), std::nullopt, std::nullopt, std::nullopt}, names);
    return;
  }
  const DrainRecord& d = c.drain;
  // A record with selector 2 counts as kind 0 whatever its kind says, and so shows warning 2.
  const std::int32_t kind = d.selector == 2 ? 0 : d.kind;
  // Kind 29 splits on the value: 0 or more shows warning 31 with a sound and a flash, a negative
  // one shows warning 33 and neither.
  if (kind == 29 && d.value >= 0) {
    // The item's name needs the item-name table, which the personal data does not hold
    // yet; the line keeps its ending.
    c.box.say({opt_line(warning(state, 1)), opt_line(warning(state, 31)), std::nullopt, std::nullopt}, names);
    push_se(frame, 79);
    c.fade.flash(6, kGiftFlash);
  } else if (kind == 29) {
    c.box.say({opt_line(warning(state, 1)), opt_line(warning(state, 33)), std::nullopt, std::nullopt}, names);
  } else {
    // The second line is the kind plus 2, held inside the list: kind 5 shows warning 7, kind 40
    // shows 33.
    const std::int32_t entry = std::clamp(kind + 2, 0, 33);
    c.box.say_hold({opt_line(warning(state, 1)), opt_line(warning(state, entry)), std::nullopt, std::nullopt}, names);
  }
}

// Kind 37's flag and message number for the list window's subject.
std::optional<std::pair<std::int32_t, std::int32_t>> save_message(const FieldUiState& state,
                                                                   const FieldUiFrame& frame) {
  const bool first = state.personal.volume == 0;
  if (!frame.subject) return std::pair{0, first ? 109 : 115};
  const CharaView& s = *frame.subject;
  // With none of the bits 0x60 and 0x80, the flag is 1 and the number is the reference without its
  // top byte: 0x01000005 gives 5.
  if ((s.kind_mask & 0x60) == 0 && (s.kind_mask & 0x80) == 0) return std::pair{1, s.reference & 0xFFFFFF};
  const bool marked = frame.context && frame.context->save && frame.context->save->u8_at(kDrainClassWords) != 0;
  // A subject with only 0x80, or a save whose class word is 0, gets no message, and drain_step()
  // then pushes no event 37.
  if ((s.kind_mask & 0x60) == 0 || !marked) return std::nullopt;
  // The cast to unsigned keeps the sign out of the shift. 0x03000010 gives 3 and so message 110,
  // or 116 after the first volume.
  switch (std::uint32_t(s.reference) >> 24) {
    case 1: return std::pair{0, first ? 111 : 117};
    case 3: return std::pair{0, first ? 110 : 116};
    case 4: return std::pair{0, first ? 109 : 115};
    default: return std::nullopt;
  }
}

std::optional<MenuStep> follow_drain(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return drain_step(state, frame, step.word());
}

std::optional<MenuStep> follow_scene(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  // Byte 1 of the payload is the sub-step and byte 2 the pass, as scene_word() stores them.
  return scene_wait_step(state, step.payload[1], step.payload[2], frame);
}

MenuStep scene_word(std::uint8_t sub, std::uint8_t pass) {
  MenuStep s = MenuStep::make(15, 0, sub);
  s.payload[2] = pass;
  return s;
}

}  // namespace

// With this handler the drain has no outcome, so step 20 goes straight to the get-item step.
std::optional<DrainOutcome> no_drain_result(SaveData&, std::int32_t) { return std::nullopt; }

// The controller's step keeps the place between calls, while returned drain words hand over to
// drain_step(). A refusal runs 2, 3, 20 and a drain that takes runs 10, 11, 12, 20; the moves from
// 2 to 3 and from 11 to 12 happen in sub-step 5 of drain_step().
std::optional<MenuStep> drain_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0:
      if (later_volume_three(state)) frame.push({7, 1});
      c.drain_fade = c.fade.fade_to(25, demo::without_alpha(kDark), kDark);
      // The record is cleared at the start so that an earlier drain's done flag or kind cannot be
      // taken for this one's.
      c.drain = DrainRecord{};
      c.sub_counter = 0;
      return flicker(state, frame);
    case 1:
      c.step = refused(state, frame) ? 2 : 10;
      c.sub_counter = 0;
      return std::nullopt;
    case 2:
      // The count goes up first, so 44 calls run the noise and the 45th hands on. Calls 8, 16, 24,
      // 32 and 40 draw a new value for kinds 1 and 2 instead.
      if (++c.sub_counter >= 45) return drain_word(kDrainRefused);
      if (c.sub_counter % 8 != 0) {
        effect(state, frame, 3, 10);
      } else {
        const std::int32_t v = draw(state) % 4 + 3;
        effect(state, frame, 1, v);
        effect(state, frame, 2, v);
      }
      return std::nullopt;
    case 3:
    case 12:
      if (step_own_box(state, frame) != 0) {
        // The step must be tested before it becomes 20 below, as it is what tells the taken drain
        // from the refused one.
        if (c.step == 12 && c.drain.done && c.drain.kind == 30) frame.push({45});
        c.box.close();
        c.step = 20;
      }
      return std::nullopt;
    case 10:
      frame.push({42});
      effect(state, frame, 3, 0);
      c.step = 11;
      c.sub_counter = 0;
      return std::nullopt;
    case 11: {
      // Step 10 set the counter to 0, so n is 1 on the first call. The tests are for exact
      // numbers, which makes each effect happen once.
      const std::int16_t n = ++c.sub_counter;
      if (n == 9 || n == 17 || n == 44) effect(state, frame, 0, 0, draw(state) % 5 + 5);
      if (n == 29) {
        effect(state, frame, 3, 3);
        if (c.drain.done) frame.push({43});
      }
      if (n >= 60) return drain_word(kDrainTaken);
      return std::nullopt;
    }
    case 20: {
      if (later_volume_three(state)) frame.push({7, 0});
      std::optional<DrainOutcome> outcome;
      if (frame.context && frame.context->save)
        outcome = state.handlers.drain_result(*frame.context->save, state.personal.volume + 1);
      if (!outcome) {
        to_get_item_step(state, frame);
        return std::nullopt;
      }
      c.drain.item = outcome->item;
      // Each kind owns four messages in a row: kind 1 starts at 0, kind 3 at 8. A kind below 1
      // counts as 1.
      c.drain.first_message = 4 * (std::max(outcome->kind, 1) - 1);
      // The first message is opened right here, so it is already counted; sub-step 6 opens the
      // other three.
      c.drain.shown = 1;
      if (frame.context) open_indexed_message(state, *frame.context, c.drain.first_message);
      push_se(frame, 74);
      c.drain.done = true;
      display_pass(state, frame);
      return drain_word(6);
    }
    default: return std::nullopt;
  }
}

// Sub-steps 0 to 3 wait for the fade, announce the drain, start it and wait for its result. 4
// counts passes before a new refusal draw, 5 opens the message and 6 goes through the outcome's
// four messages. Each call either answers the word for the next call or ends with nullopt.
std::optional<MenuStep> drain_step(FieldUiState& state, FieldUiFrame& frame, std::uint64_t w) {
  MenuController& c = state.ctrl;
  const bool first = pass_of(w) != kSecondPass;
  switch (sub_of(w)) {
    case 0:
      if (!fade_done(state, c.drain_fade)) return flicker(state, frame);
      release_hold(state, frame);
      frame.push({35, 1});
      return drain_word(0x101);
    case 1: {
      if (!first) return drain_word(1);
      restart_fade(state, c.drain_fade);
      if (frame.subject && (frame.subject->kind_mask & 0x80) != 0) push_event_21(frame, frame.subject->reference, 0);
      if (const auto message = save_message(state, frame)) frame.push({37, message->first, message->second});
      // The flag must be cleared before event 41 goes out in sub-step 2, or the wait in 3 would
      // end on an old result.
      c.drain.done = false;
      return drain_word(0x102);
    }
    case 2:
      if (!first) return drain_word(2);
      if (frame.subject && (frame.subject->kind_mask & 0x60) != 0) frame.push({41, frame.subject->reference});
      [[fallthrough]];
    case 3:
      // Nothing here sets the flag during this wait; it comes from the host between frames, and
      // until then the step repeats itself.
      if (c.drain.done) return finale(state, frame);
      return drain_word(3);
    case 4: {
      const std::uint8_t passes = pass_of(w);
      // Passes 0, 1 and 2 only draw the display; the fourth call makes the decision.
      if (passes < 3) {
        display_pass(state, frame);
        return drain_word(4 | std::uint64_t(passes + 1) << 8);
      }
      c.step = refused(state, frame) ? 2 : 10;
      c.sub_counter = 0;
      return std::nullopt;
    }
    case 5:
      if (!first) {
        display_pass(state, frame);
        // The selector goes on with the step: it tells the refusal from the result.
        return drain_word(0x205 | std::uint64_t(selector_of(w)) << 16);
      }
      open_drain_message(state, frame, selector_of(w));
      c.cover_state = 1;
      pause_field(state, frame);
      // One increment serves both ways in: step 2 becomes 3 and step 11 becomes 12, the steps that
      // wait for the box to close.
      ++c.step;
      return std::nullopt;
    case 6:
      if (step_own_box(state, frame) != 0) {
        // shown counts the messages opened so far, so the offsets 1, 2 and 3 follow here. Once it
        // is 4, the next closing ends the drain.
        if (c.drain.shown < 4) {
          if (frame.context) open_indexed_message(state, *frame.context, c.drain.first_message + c.drain.shown);
          ++c.drain.shown;
        } else {
          c.box.close();
          c.drain = DrainRecord{};
          to_get_item_step(state, frame);
          return std::nullopt;
        }
      }
      display_pass(state, frame);
      return drain_word(6);
    default: return std::nullopt;
  }
}

std::optional<MenuStep> scene_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  restart_fade(state, c.scene_fade);
  // This flag leaves out the fade and enters sub-step 1 directly, with the same two events that
  // sub-step 0 pushes once its fade is done.
  if (c.scene_flags & 0x100) {
    release_hold(state, frame);
    frame.push({35, 1});
    return scene_word(1, kSecondPass);
  }
  const bool white = (c.scene_flags & 0x200) != 0;
  const std::uint32_t colour = white ? kWhite : kDark;
  // White takes a length of 1 and dark one of 12. The layer number is kept because the wait step
  // tests and restarts this same fade.
  c.scene_fade = c.fade.fade_to(white ? 1 : 12, demo::without_alpha(colour), colour);
  display_pass(state, frame);
  return scene_word(0, 0);
}

// Sub-step 0 waits for the fade, 1 starts the scene, 2 restarts the fade, and 3 and 4 wait for it
// and close the menus. Passing kSecondPass on between them holds each one back by a call.
std::optional<MenuStep> scene_wait_step(FieldUiState& state, std::uint8_t b1, std::uint8_t b2, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const bool first = b2 != kSecondPass;
  switch (b1) {
    case 0:
      if (!fade_done(state, c.scene_fade)) {
        display_pass(state, frame);
        return scene_word(0, 0);
      }
      release_hold(state, frame);
      frame.push({35, 1});
      return scene_word(1, kSecondPass);
    case 1:
      if (!first) return scene_word(1, 0);
      frame.push({38, c.scene_number});
      return scene_word(2, kSecondPass);
    case 2:
      if (!first) return scene_word(2, 0);
      restart_fade(state, c.scene_fade);
      return scene_word(3, kSecondPass);
    default:
      if (!first) return scene_word(b1, 0);
      // Only sub-step 3 pushes this event. While the fade runs the answer is sub-step 4, so the
      // event is not repeated on each waiting frame.
      if (b1 == 3 && (c.scene_flags & 7) != 0) frame.push({40, std::int32_t(c.scene_flags)});
      // The picture comes back over the restarted fade; the menus close once it has.
      if (!fade_done(state, c.scene_fade)) {
        display_pass(state, frame);
        return scene_word(4, 0);
      }
      // This takes back the {35, 1} pushed before the scene, and comes only after the fade has run
      // its length.
      frame.push({35, 0});
      frame.push({event_kind::kResume});
      c.requested = kNoMenu;
      c.window_state = 3;
      c.cover_state = 3;
      c.window_offset = -24;
      frame.push({event_kind::kMenuOpen, 0});
      c.host_open = 0;
      return std::nullopt;
  }
}

// Both halves of each step are needed: the slot's update starts it, and the continuation carries
// on the words it returns. Entries already in these places are replaced.
void install_shared_steps(MenuHandlers& handlers) {
  handlers.slot(66).update = &drain_menu_update;
  handlers.slot(74).update = &scene_menu_update;
  handlers.at(Continuation::Drain) = &follow_drain;
  handlers.at(Continuation::SceneWait) = &follow_scene;
}

}  // namespace tovel::fieldui
