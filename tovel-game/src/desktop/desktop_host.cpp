/*
 * Carries out what the desktop's event scripts ask for, on one of three surfaces: the set-up with
 * its message window, the running desktop, or the top page. The constructor used decides the
 * surface, and the methods tell which by testing the stored pointers. State that must outlast a
 * call, such as the name entry, the stream, the picked area and the trace lines, lives in the
 * shared DesktopCore. Sounds and mode changes are pushed as requests instead of being carried out
 * here. The script starts a task with one method and then polls another, such as busy,
 * message_check or name_entry_step, until it is done.
 */
#include "desktop_host.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "desktop_log.h"
#include "tovel/battle/ride.h"
#include "tovel/data/log.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/desktop/name_entry.h"
#include "tovel/game/announcement_texts.h"
#include "tovel/game/mode_request.h"
#include "tovel/toppage/top_page.h"

namespace tovel {
namespace {

using desktop_detail::kDesktopLog;

// Offsets of single bytes in the save image; the BGM byte is read as signed.
inline constexpr std::size_t kMoggleMailSent = 9128, kDesktopBgm = 8759, kCrisis = 26482;
inline constexpr std::int16_t kMoggleMail = 324;

// The running desktop's system-menu window as the event machine's message wait sees it.
class ScreensMessages final : public desktop::AreaMessages {
 public:
  // Holds a reference and no copy, so it must not outlive the desktop state; message_check builds
  // one for a single call.
  explicit ScreensMessages(desktop::DesktopState& screens) : screens_(screens) {}
  desktop::MessageBox& message_box() override { return screens_.menu.message; }
  std::vector<desktop::MenuCode>& codes() override { return screens_.codes; }
  const SaveData& save() const override { return *screens_.ctx.save; }

 private:
  desktop::DesktopState& screens_;
};

// These numbers drive message_open: 3 selects the teaching voice, 1 and 2 the window's look. The
// return after the switch covers a tag value outside the enumeration.
std::uint8_t mode_of(const event::MessageKind& kind) {
  switch (kind.tag) {
    case event::MessageKind::Tag::Speech: return 0;
    case event::MessageKind::Tag::Info: return 1;
    case event::MessageKind::Tag::InfoNow: return 2;
    case event::MessageKind::Tag::Teach: return 3;
  }
  return 0;
}

// A view without a copy: the string must stay alive and unchanged while the bytes are in use.
desktop::TextBytes bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Takes lines of any type that can be walked as characters, as trace messages come from both
// strings and raw bytes. Two lines "A" and "B" give "A / B".
template <class Line>
std::string joined(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    if (!out.empty()) out += " / ";
    out.append(line.begin(), line.end());
  }
  return out;
}

// The first number is the kind of announcement: 0 a member, 1 a gate address, 2 an item. std::get
// throws on any other alternative, so a new kind of target needs its own branch before it.
std::uint64_t announcement_of(const event::DesktopTarget& target) {
  using T = event::DesktopTarget;
  if (const auto* m = std::get_if<T::Member>(&target.value)) return announcement(0, m->pc);
  if (const auto* g = std::get_if<T::GateAddress>(&target.value)) return announcement(1, g->area);
  const auto& item = std::get<T::DesktopItem>(target.value);
  return announcement(2, item.ty, item.id);
}

}  // namespace

// Logs the oldest line first and leaves the queue empty, so that no line is logged twice.
void drain_trace_lines(DesktopCore& core, const log::Target& target) {
  while (!core.trace_lines.empty()) {
    target.debug("{}", core.trace_lines.front());
    core.trace_lines.pop_front();
  }
}

// The set-up's form. The window may be null, in which case messages go to the trace; the context
// must hold a save, as a reference to it is kept.
DesktopEventHost::DesktopEventHost(desktop::MessageSlot* window, desktop::SaveContext& context, DesktopCore& core)
    : save(*context.save), window_(window), setup_context_(&context), core_(core) {}

DesktopEventHost::DesktopEventHost(desktop::DesktopState& screens, DesktopCore& core)
    : save(*screens.ctx.save), screens_(&screens), core_(core) {}

DesktopEventHost::DesktopEventHost(toppage::TopPageScreen& page, DesktopCore& core)
    : save(*page.save.save), page_(&page), core_(core) {}

// Falls through to the set-up's context, so with neither a desktop nor a page that pointer must be
// set.
desktop::SaveContext& DesktopEventHost::context() {
  if (screens_) return screens_->ctx;
  if (page_) return page_->save;
  return *setup_context_;
}

// Sends the lines to the surface at hand and returns false when no window took them, which the
// callers use to write a trace line instead. The set-up's window is used only if setup_window
// allows it.
bool DesktopEventHost::open_lines(std::uint8_t window_mode, std::uint32_t speaker, const desktop::OptText& name,
                                  const std::vector<desktop::TextBytes>& lines, bool setup_window) {
  if (screens_) {
    desktop::open_desktop_message(*screens_, window_mode, speaker, name, lines, std::int32_t(lines.size()));
  } else if (page_) {
    page_->open_message(window_mode, speaker, name, lines);
  } else if (setup_window && window_) {
    window_->open(window_mode, speaker, name, lines);
  } else {
    return false;
  }
  return true;
}

void DesktopEventHost::sound_effect(std::int32_t n) { push(request::Se{n}); }

void DesktopEventHost::change_request(std::int32_t num, std::int32_t sf) { push(request::ChangeMode{num, sf}); }

// Joins the area last picked through area() with the six script values. The script must therefore
// call area() first, or an older pick goes along with the mode change.
void DesktopEventHost::change_scene(event::i16 a, event::i16 b, event::i16 c, event::i16 d, event::i16 e,
                                    event::i16 f) {
  core_.gate_pick = GatePick{static_cast<std::int32_t>(core_.story_pick.present[0]), core_.story_pick, {a, b, c, d, e, f}};
  push(request::ChangeMode{6, 7});
}

std::uint32_t DesktopEventHost::area(event::i16 n) {
  // A number without a story area goes in with three absent slots; the session then
  // reads it as an area number.
  core_.story_pick = StoryPick{static_cast<std::uint16_t>(n), {0, 0, 0}, {0, 0, 0}};
  if (const auto entry = story_area(n)) {
    for (std::size_t w = 0; w < 3; ++w) {
      // Presence is kept apart from the id because an absent word is stored as id 0: words 12,
      // none, 5 give present 1, 0, 1 and ids 12, 0, 5.
      core_.story_pick.present[w] = entry->words[w] ? 1 : 0;
      core_.story_pick.ids[w] = entry->words[w].value_or(0);
    }
  }
  return core_.story_pick.present[0];
}

// Asks for the voice first and then shows the text, so a message that has no window is still
// spoken.
void DesktopEventHost::message_open(const event::MessageRequest& request) {
  const std::uint8_t mode = mode_of(request.kind);
  // The voice options from the save go into the queue ahead of the voice they apply to.
  push(voice_options_request(save));
  // A teaching message is looked up under event 3, whatever event the script is running.
  push(request::Voice{mode == 3 ? 3 : std::int32_t{request.event}, request.msg});
  // Set for teaching messages alone; message_close reads it to decide whether the voice is cut off
  // with the window.
  core_.voice_playing = mode == 3;
  // Speech and teaching share window mode 0; the two information kinds keep 1 and 2.
  const std::uint8_t window_mode = mode == 1 ? 1 : mode == 2 ? 2 : 0;

  const event::ScriptMessage* message = request.message;
  // The lines and the name are views into the script's message, which must stay alive until
  // open_lines returns.
  std::vector<desktop::TextBytes> lines;
  desktop::OptText name;
  std::uint32_t speaker = 0;
  if (message) {
    for (const std::string& line : message->lines) lines.push_back(bytes_of(line));
    if (message->name) name = bytes_of(*message->name);
    speaker = message->mode;
  }
  // The screen window takes kind 1 on the desktop and the top page, the set-up's
  // window kind 0; the rest only leave a trace.
  const bool on_screen = (screens_ || page_) && request.place == event::MessagePlace::Desktop;
  const bool in_setup = setup_context_ && request.place == event::MessagePlace::Setup;
  // The place is tested first, so open_lines is not called for a message meant for another
  // surface. A message that finds no window leaves its text in the trace.
  if (!(on_screen || in_setup) || !open_lines(window_mode, speaker, name, lines, in_setup)) {
    core_.trace_lines.push_back(fmt::format("event {} message {} {}: {}", request.event, request.msg,
                                            message && message->name ? *message->name : std::string(),
                                            message ? joined(message->lines) : std::string()));
  }
}

void DesktopEventHost::message_close() {
  // The flag is cleared as the stop is pushed, so closing twice does not send a second stop.
  if (core_.voice_playing) {
    core_.voice_playing = false;
    push(request::VoiceStop{});
  }
  if (screens_) {
    screens_->menu.message.close();
  } else if (page_) {
    page_->menu.message.close();
  } else if (window_) {
    window_->close();
  }
}

void DesktopEventHost::announce(const event::DesktopTarget& target) {
  std::vector<AnnouncementTexts::Bytes> texts;
  // Without announcement texts the list stays empty, and a window that is available still opens,
  // with no lines.
  if (core_.announcement_texts) texts = core_.announcement_texts->lines(announcement_of(target), save);
  std::vector<desktop::TextBytes> lines;
  // The views point into texts, which has to live until the window call is over.
  for (const auto& line : texts) lines.emplace_back(line.data(), line.size());
  if (!open_lines(1, 0, std::nullopt, lines, true)) {
    core_.trace_lines.push_back(fmt::format("event announcement {}: {}", target, joined(texts)));
  }
}

// Works in the set-up alone. In each case where no screen is made, name_entry_step reports at once
// that it is done, and the script goes on with the default name.
void DesktopEventHost::name_entry_start() {
  if (core_.name_entry_off || !setup_context_ || !core_.archive) return;
  auto source = open_disc_source(core_.source_path);
  if (!source) {
    kDesktopLog.warn("name entry: {}; keeping the default name", source.error().display());
    return;
  }
  auto entry = desktop::NameEntryScreen::open(*source, *core_.archive);
  if (!entry) {
    kDesktopLog.warn("name entry: {}; keeping the default name", entry.error().display());
    return;
  }
  core_.name_entry = std::make_unique<desktop::NameEntryScreen>(std::move(*entry));
}

void DesktopEventHost::name_entry_end() {
  core_.name_entry.reset();
  core_.name_entry_frame.reset();
  // The name may have changed, so the window loads the names again from the context.
  if (setup_context_ && window_) window_->load_names(*setup_context_);
}

// Advances the screen by one frame and returns true once it is finished. No screen counts as
// finished, so that the script does not wait for one that failed to open.
bool DesktopEventHost::name_entry_step() {
  if (!setup_context_ || !core_.name_entry) return true;
  core_.name_entry_frame = core_.name_entry->step(core_.pad, *setup_context_);
  std::vector<desktop::MenuCode> sounds = std::move(core_.name_entry->sounds);
  // A moved-from vector has no promised content; clearing it makes sure the next step starts with
  // no sounds.
  core_.name_entry->sounds.clear();
  for (const desktop::MenuCode& code : sounds) {
    // Code 255 ends the list, and whatever follows it is ignored.
    if (code.code == 255) break;
    if (code.code == desktop::kCodeSound) push(request::Se{std::int32_t(code.a)});
  }
  return core_.name_entry->finished != 0;
}

void DesktopEventHost::stream(event::i16 n) {
  // The stream is started from a copy of the context, separate from the one the script goes on
  // changing.
  const desktop::SaveContext copy = context();
  std::expected<DesktopStreamBox, std::string> started =
      n < 0 ? std::unexpected(fmt::format("stream {}", n))
            : core_.stream_start(core_.source_path, core_.archive, copy, core_.game_mode, n, core_.requests);
  if (started) {
    core_.event_stream = std::move(*started);
  } else {
    kDesktopLog.warn("events: {}; counted as played", started.error());
  }
}

// Asking about a stream also moves it on by one step, so the question must be put once a frame.
// While it plays, each step leaves a picture in stream_frame; a step without a picture is the end.
bool DesktopEventHost::busy(event::HostTask task) {
  if (task == event::HostTask::StaffRoll) return screens_ && screens_->staff_roll.has_value();
  if (task != event::HostTask::Stream || !core_.event_stream) return false;
  if (auto picture = core_.event_stream->step(core_.pad, core_.requests)) {
    core_.stream_frame = std::move(*picture);
    return true;
  }
  // The stream's result is copied into the context before the stream is destroyed.
  context().words[1] = core_.event_stream->stream_word();
  core_.event_stream.reset();
  return false;
}

// Each request is traced, including the kinds that do nothing here.
void DesktopEventHost::sound(event::i16 kind, event::i16 a, event::i16 b, event::i16 c) {
  core_.trace_lines.push_back(fmt::format("event sound request {} ({}, {}, {})", kind, a, b, c));
  switch (kind) {
    case 0: push(request::SqPlay{a}); return;
    case 2: push(request::SqFade{a, static_cast<std::uint16_t>(b), c, 3}); return;
    case 4:
      // A b of -1 asks for the plain effect; any other value plays a note from its low byte, with
      // 0 or less giving note 0. So a 5 and b 300 give effect 5 at note 44.
      if (b == -1) {
        push(request::Se{a});
      } else if (a >= 0) {
        // The upper byte of b is dropped here, and the result is used just for a positive b.
        const auto low = static_cast<std::int8_t>(b & 0xFF);
        push(request::SeNote{static_cast<std::uint64_t>(a), b > 0 ? low : std::int8_t{0}});
      }
      return;
    case 7: push(request::VoiceStop{}); return;
    case 8:
      // A negative number is dropped, since the cast to unsigned would make it a huge port number.
      if (a >= 0) push(request::PortVolume{static_cast<std::uint64_t>(a), static_cast<std::uint16_t>(b)});
      return;
    case 10: push(request::HoldBgm{}); return;
    default: return;
  }
}

// Starts the staff roll, which the running desktop alone can show. busy then reports it for as
// long as the desktop holds one.
void DesktopEventHost::begin(event::HostTask task) {
  if (task != event::HostTask::StaffRoll || !screens_) return;
  if (auto failed = screens_->start_staff_roll()) {
    kDesktopLog.warn("the staff roll: {}", *failed);
    return;
  }
  // Set only after a successful start, so that a failed staff roll does not leave pausing blocked.
  core_.pause_block = 1;
}

void DesktopEventHost::desktop_message_done() {
  if (screens_) screens_->menu.released = 1;
  if (page_) page_->menu.released = 1;
}

void DesktopEventHost::desktop_menu_open() {
  if (screens_) screens_->menu.requested = 0;
  if (page_) page_->menu.requested = 0;
}

void DesktopEventHost::staff_roll_sleep() {
  if (screens_) screens_->staff_roll_flags = {1, 1};
}

void DesktopEventHost::staff_roll_done() {
  if (screens_) screens_->staff_roll_flags = {0, 0};
}

// Values below 2, negative ones included, mean a divisor of 1. It is kept in the core and also
// given to the desktop when that is the surface.
void DesktopEventHost::set_frame_rate(event::i16 n) {
  const std::uint32_t divisor = n >= 2 ? static_cast<std::uint32_t>(n) : 1;
  core_.frame_rate_override = divisor;
  if (screens_) screens_->frame_divisor = static_cast<std::int32_t>(divisor);
}

// Only this one overlay has an effect: block_a is zeroed, and so are the first four bytes of each
// character record, whose remaining bytes stay.
void DesktopEventHost::load_overlay(event::OverlayId id) {
  if (id != event::OverlayId::Gcmn) return;
  desktop::SaveContext& ctx = context();
  ctx.block_a.fill(0);
  for (auto& record : ctx.characters) std::fill_n(record.begin(), 4, std::uint8_t{0});
}

// Polls the open message with this frame's pad input. With no window at all there is nothing to
// wait on, and the answer is 1.
std::int32_t DesktopEventHost::message_check() {
  if (screens_) {
    ScreensMessages messages(*screens_);
    // The step takes the pad words by position, in the order held, pressed, released, repeat.
    const std::uint32_t words[4] = {core_.pad.held, core_.pad.pressed, core_.pad.released, core_.pad.repeat};
    return static_cast<std::int32_t>(desktop::message_step_for_event(messages, words));
  }
  if (page_) return static_cast<std::int32_t>(page_->message_check(core_.pad));
  if (!window_) return 1;
  return static_cast<std::int32_t>(window_->answer(core_.pad.pressed, core_.pad.repeat));
}

// True when no menu is open. Both fields must be -1, as a menu may have a target set while none is
// current. The set-up has no menu, so it is true there.
bool DesktopEventHost::desktop_menu() {
  if (screens_) return screens_->menu.current == -1 && screens_->menu.target == -1;
  if (page_) return page_->menu.current == -1 && page_->menu.target == -1;
  return true;
}

// One matching button is enough: mask 0x30 with 0x10 pressed is true.
bool DesktopEventHost::pad_pushed(std::uint32_t mask) { return (core_.pad.pressed & mask) != 0; }

// Puts the mail in once some party set from 1 to 4 has all three slots filled; a negative slot is
// an empty one. Returning at the first complete set keeps a second one from adding the mail again.
void DesktopEventHost::moggle_mail() {
  if (save.u8_at(kMoggleMailSent) != 0) return;
  for (std::uint32_t set = 1; set <= 4; ++set) {
    bool complete = true;
    for (std::int32_t slot = 0; slot < 3; ++slot) complete = complete && battle::save_party_slot(save, set, slot) >= 0;
    if (complete) {
      save.put_mail(kMoggleMail);
      return;
    }
  }
}

// Describes the desktop to the music control from the save's present bytes, so a change to them
// takes effect with the next call.
void DesktopEventHost::bgm_control() {
  BgmWorld world;
  world.town = 0;
  world.dt_bgm = save.i8_at(kDesktopBgm);
  world.scene_replaced = false;
  world.crisis = save.u8_at(kCrisis) != 0;
  push(request::BgmCtrl{world});
}

// Gives nothing without announcement texts or for an unknown code; area() then leaves its three
// slots absent.
std::optional<event::StoryAreaEntry> DesktopEventHost::story_area(event::i16 code) {
  if (!core_.announcement_texts) return std::nullopt;
  const SpecialAreaEntry* found = core_.announcement_texts->special_areas().find(code);
  if (!found) return std::nullopt;
  return story_area_entry(*found);
}

// Writes the same word that begin sets to 1 for the staff roll, so a false here lifts that block
// too.
void DesktopEventHost::pause_block(bool block) { core_.pause_block = block ? 1 : 0; }

}  // namespace tovel
